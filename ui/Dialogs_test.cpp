// Message boxes and the input box, answered by a helper thread as a user would.
#include <gtest/gtest.h>

#include "uitesting/WindowTestKit.h"
#include "ui/Dialogs.h"
#include "ui/Window.h"

namespace {

// The static that holds a message box's text.
const int kMessageBoxTextId = 65535;

// The flag values the program's boxes are known by.
TEST(MessageBoxes, StylesMapToTheSystemsFlags) {
  using I = MessageBoxIcon;
  using B = MessageBoxButtons;
  // Each flags value is the icon flag plus the button flag, e.g. 33 = MB_ICONQUESTION (32) +
  // MB_OKCANCEL (1), and 16 is MB_ICONERROR with MB_OK (0).
  struct Case { MessageBoxStyle style; UINT flags; };
  const Case cases[] = {
      {{I::kNone, B::kOk}, 0},           {{I::kError, B::kOk}, 16},
      {{I::kQuestion, B::kOkCancel}, 33}, {{I::kQuestion, B::kYesNo}, 36},
      {{I::kExclamation, B::kOk}, 48},    {{I::kExclamation, B::kOkCancel}, 49},
      {{I::kInformation, B::kOk}, 64},    {{I::kQuestion, B::kYesNoCancel}, 35},
  };
  // The expected flags are streamed so a failing case can be told apart.
  for (const Case& c : cases) EXPECT_EQ(MessageBoxFlags(c.style), c.flags) << c.flags;
}

TEST(MessageBoxes, ShowsGbkTitleAndTextAndReturnsTheButtonClicked) {
  struct Case {
    const char* title;
    const char* shownTitle;
    const char* text;
    UINT flags;
    int click;
  };
  // shownTitle checks the text each title constant shows once converted, apart from the constant's
  // own name.
  const Case cases[] = {
      {kInfoTitle, "提示", "词库已保存。", MB_OK | MB_ICONINFORMATION, IDOK},
      {kQuestionTitle, "询问", "确定要删除插件“查询”吗？", MB_YESNO | MB_ICONQUESTION, IDNO},
      {kErrorTitle, "错误", "登录失败：密码错误", MB_OK | MB_ICONERROR, IDOK},
      {kWarningTitle, "警告", "组件创建失败。", MB_OKCANCEL | MB_ICONWARNING, IDCANCEL},
  };
  for (const Case& c : cases) {
    // The answerer is made before the box opens, since ShowMessageBox blocks until a button is
    // clicked.
    DialogAnswerer answerer(c.click);
    EXPECT_EQ(ShowMessageBox(nullptr, c.title, c.text, c.flags), c.click) << c.text;
    ASSERT_TRUE(answerer.Found()) << c.text;
    EXPECT_EQ(answerer.Title(), c.shownTitle);
    EXPECT_EQ(answerer.ControlText(kMessageBoxTextId), c.text);
  }
}

void TypeInto(HWND dialog, const wchar_t* text) {
  SendMessageW(GetDlgItem(dialog, kInputBoxEditId), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

TEST(InputBox, ConfirmedReturnsTheTypedText) {
  WindowBase owner;
  ASSERT_TRUE(owner.Create(nullptr, "词库编辑器", WS_OVERLAPPEDWINDOW, 300, 200));
  std::string name = "旧词库";
  // The edit's expected text below is the initial "旧词库", while `name` ends as the typed "新的词库".
  DialogAnswerer answerer(IDOK, [](HWND dialog) { TypeInto(dialog, L"新的词库"); });
  EXPECT_TRUE(ShowInputBox(owner.Handle(), "词库重命名", "请输入要修改的文件名", &name));
  ASSERT_TRUE(answerer.Found());
  EXPECT_EQ(answerer.Title(), "词库重命名");
  EXPECT_EQ(answerer.ControlText(kInputBoxPromptId), "请输入要修改的文件名");
  EXPECT_EQ(answerer.ControlText(kInputBoxEditId), "旧词库");
  EXPECT_EQ(answerer.ControlText(IDOK), "确定");
  EXPECT_EQ(answerer.ControlText(IDCANCEL), "取消");
  EXPECT_EQ(name, "新的词库");
  // A modal dialog disables its owner while it runs; this checks the owner is enabled again
  // afterwards.
  EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
}

TEST(InputBox, CancelledLeavesTheTextAsItWas) {
  std::string name = "初始";
  // Text is typed before Cancel, yet `name` must come back unchanged.
  DialogAnswerer answerer(IDCANCEL, [](HWND dialog) { TypeInto(dialog, L"不要"); });
  EXPECT_FALSE(ShowInputBox(nullptr, "新建词库", "请输入要新建的词库文件名", &name));
  ASSERT_TRUE(answerer.Found());
  EXPECT_EQ(name, "初始");
}

}  // namespace
