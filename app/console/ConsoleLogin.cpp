/*
 * The login window's parts on the terminal. The captcha prompt writes the picture to a file, names
 * it on standard error and reads the answer from InputLines, so the client's Cancel can end the
 * wait. The login view writes message boxes and non-empty progress texts to standard error, and a
 * kick notification writes the text of the window it would open.
 */
#include "app/console/ConsoleLogin.h"

#include "zuvo/platform/File.h"

namespace {

const char kForcedOfflineText[] =
    "您的账号在另一地点登录，您被迫下线。\r\n\r\n如果这不是您本人的操作，那么您的密码很可\r\n"
    "能已泄露。建议您修改密码或紧急冻结QQ。\r\n\r\n如有疑问，请点击这里。";

}  // namespace

CaptchaAnswer ConsoleCaptchaPrompt::Ask(const std::string& qq, const std::string& picture) {
  // One file per QQ number in the run directory, overwritten on each ask.
  const std::string path = runDirectory_ + "\\captcha_" + qq + ".png";
  CaptchaAnswer answer;
  // A cancelled prompt, a failed write, input that ended or stopped, and an empty line all return
  // the default-constructed answer.
  if (cancelled_) return answer;
  if (!ReplaceWholeFile(path, picture)) {
    WriteErrorLine("验证码图片无法写入：" + DisplayPath(path));
    return answer;
  }
  WriteErrorLine("验证码图片：" + DisplayPath(path));
  WriteErrorLine("请输入验证码（空行取消，r 换一张）：");
  std::string line;
  // Passing cancelled_ lets Cancel end this wait at Next's next look, within 200 ms.
  if (input_.Next(&line, &cancelled_) != LineWait::kLine || line.empty()) return answer;
  // Both cases of "r" ask for a new picture; any other non-empty line is taken as the code.
  if (line == "r" || line == "R") {
    answer.kind = CaptchaAnswer::Kind::NewPicture;
    return answer;
  }
  answer.kind = CaptchaAnswer::Kind::Code;
  answer.code = line;
  return answer;
}

void WriteForcedOfflineWindow() { WriteMessageBox("被迫下线", std::string("下线通知\r\n") + kForcedOfflineText); }

void WriteAccountProtectionWindow() { WriteMessageBox("QQ账号保护模式", "立即恢复使用"); }

void ConsoleLoginView::ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle) {
  WriteMessageBox(title, text);
}

void ConsoleLoginView::ShowProgress(const std::string& text) {
  if (!text.empty()) WriteErrorLine(text);
}

void ConsoleLoginView::SendKickNotification(int value) {
  // Any value other than 0 writes the account protection text.
  if (value == 0) {
    WriteForcedOfflineWindow();
  } else {
    WriteAccountProtectionWindow();
  }
}
