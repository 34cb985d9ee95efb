/*
 * Decides friend requests and runs friend-list refreshes on a background thread. Request marks
 * work pending and starts a thread only when none runs. Run loops until it finds nothing pending
 * under the lock, so requests made during a refresh cost one extra pass, not one thread each.
 * HandleFriendVerification logs the request, fills the remark and refusal-reason templates, picks
 * the action, passes it to the replier, logs the decision, and asks for a refresh after
 * accept-and-add.
 */
#include "engine/FriendVerification.h"

#include "zuvo/platform/ThreadGuard.h"

FriendListRefresher::~FriendListRefresher() {
  // Waits until Run has cleared running_, then joins outside the lock, so the thread is not left
  // blocked on mutex_.
  std::thread finished;
  {
    MutexLock lock(mutex_);
    while (running_) idle_.wait(mutex_);
    finished.swap(thread_);
  }
  if (finished.joinable()) finished.join();
}

void FriendListRefresher::Request() {
  std::thread finished;
  {
    MutexLock lock(mutex_);
    pending_ = true;
    if (running_) return;  // the running refresh picks the request up when it ends
    running_ = true;
    finished.swap(thread_);  // a refresh that has ended; joined below, outside the lock
    // running_ was false, so any earlier thread has already passed its last use of mutex_ and the
    // join below cannot wait on this lock.
    thread_ = std::thread([this] { Run(); });
  }
  if (finished.joinable()) finished.join();
}

void FriendListRefresher::WaitIdle() {
  MutexLock lock(mutex_);
  while (running_ || pending_) idle_.wait(mutex_);
}

void FriendListRefresher::Run() {
  for (;;) {
    {
      MutexLock lock(mutex_);
      // Checking pending_ and clearing running_ under one lock means a later Request sees running_
      // false and starts a thread, so no request is lost.
      if (!pending_) {
        running_ = false;
        idle_.notify_all();
        return;
      }
      // Cleared before the refresh, so a Request made during it sets pending_ again and the loop
      // runs once more.
      pending_ = false;
    }
    if (refresh_) RunGuarded("friend list refresh", refresh_);
  }
}

namespace {

enum : int { kIgnoreAll = 0, kAcceptAndAdd = 1, kAccept = 2, kRefuse = 3 };

// The log line for each action sent: before + account + after.
struct DecisionLine {
  int action;
  const char* before;
  const char* after;
};
constexpr DecisionLine kDecisionLines[] = {
    {kAcceptAndAdd, "已添加", "为好友。"},
    {kAccept, "已同意", "的添加。"},
    {kRefuse, "已拒绝", "的添加。"},
};

void Log(const VerificationServices& services, const std::string& content) {
  if (services.log) services.log->AddLogLine("验证", content);
}

// An empty account is never a member: the stored empty list ";;" must not accept or refuse
// a request whose number could not be read.
int ChooseAction(const RobotSettings& settings, const std::string& account) {
  // The white list is checked first, so an account on both lists is accepted and added.
  if (IsInSemicolonList(settings.verifyWhiteList, account)) return kAcceptAndAdd;
  if (IsInSemicolonList(settings.verifyBlackList, account)) return kRefuse;
  return settings.verifyMode;
}

}  // namespace

void HandleFriendVerification(const VerificationServices& services, const RobotSettings& settings,
                              const std::string& account, const std::string& fromUin,
                              const std::string& message) {
  std::string request = account + "添加您为好友";
  if (!message.empty()) request += "。附加信息：" + message;
  Log(services, request);
  // Returns before filling templates or calling the replier, so nothing is sent for ignored
  // requests.
  if (settings.verifyMode == kIgnoreAll) {
    Log(services, "已忽略" + account + "的添加。");
    return;
  }
  std::string remark = FillReplyTemplates(services.templates, settings.verifyRemark, message, fromUin, &account);
  std::string reason =
      FillReplyTemplates(services.templates, settings.verifyRefuseReason, message, fromUin, &account);
  int action = ChooseAction(settings, account);
  if (services.replier) {
    services.replier->ReplyFriendRequest(action, account, remark, settings.verifyCategory, reason);
  }
  // Only actions 1 to 3 have a line, so a verifyMode outside them is passed to the replier but
  // logs no decision.
  for (const DecisionLine& line : kDecisionLines) {
    if (line.action != action) continue;
    if (action == kAcceptAndAdd && services.refresher) services.refresher->Request();
    Log(services, line.before + account + line.after);
  }
}
