/*
 * Routes the client's chat, friend-request and status events to the plug-in hooks, the message log
 * and the robot's reply logic, and runs the worker cycle that sends what was queued. A chat event
 * is always passed to plug-ins and logged, but is answered only while robotRunning is set:
 * auto-recording or the thesauri pick a reply, and QueueReply strips the shake keyword, applies
 * the blocking rules and splits long text into queue items. RunSendCycle, looped by the worker
 * that ToggleRobot starts, sends the queue head with a freshly chosen font, logs what went through
 * and then either removes the head or counts a failed attempt. SharedRobotSettings lets the poll
 * threads and the worker share one settings record under its mutex.
 */
#include "engine/RobotEngine.h"

#include "engine/LongText.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/Text.h"

// Returns a copy, so a caller works on one consistent snapshot while the worker may change the
// stored font.
RobotSettings SharedRobotSettings::Get() const {
  MutexLock lock(mutex_);
  return settings_;
}

void SharedRobotSettings::Set(const RobotSettings& settings) {
  MutexLock lock(mutex_);
  settings_ = settings;
}

// The colour is written into the stored settings as well as the returned copy, so a later Get
// shows the colour last used.
ChatFont SharedRobotSettings::FontForNextText() {
  MutexLock lock(mutex_);
  if (settings_.randomColor) settings_.font.color = int32_t(RandomBetween(0, 0xFFFFFF));
  return settings_.font;
}

void SharedRobotSettings::KeepFontDefaults(const ChatFont& sentFont) {
  MutexLock lock(mutex_);
  if (settings_.font.name.empty()) settings_.font.name = sentFont.name;
  if (settings_.font.size == 0) settings_.font.size = sentFont.size;
}

RobotEngine::RobotEngine(std::string runDirectoryIn, RobotClient& clientIn, MessageLog& logIn,
                         RobotHooks hooksIn, SendPacing pacingIn)
    : runDirectory(std::move(runDirectoryIn)),
      client(clientIn),
      log(logIn),
      hooks(std::move(hooksIn)),
      pacing(pacingIn),
      friendListRefresher(hooks.refreshFriendList) {}

// Taking toggleMutex keeps a concurrent ToggleRobot from restarting the worker, and stopping it
// here, in the body, ends the cycle in progress before any member it uses is destroyed.
RobotEngine::~RobotEngine() {
  MutexLock lock(toggleMutex);
  worker.Stop();
}

namespace {

// The stored-list search itself, so an empty item finds the ";;" of an empty list.
bool ListTextHasItem(std::string_view list, std::string_view item) {
  // For example, the list ";123;456;" and the item "456" give the search text ";456;", which is
  // found.
  return list.find(";" + std::string(item) + ";") != std::string_view::npos;
}

// Two lookups: the group id to its group code, then that code to the group's number.
std::string GroupNumberOf(ContactLookup& contacts, const std::string& gid) {
  return contacts.LookupQQNumber(kNumberOfGroupCode, contacts.FindGroupCode(gid));
}

// Empty for kinds outside 0-3, which get no line.
std::string ReceivedLine(ContactLookup& contacts, int kind, const std::string& source,
                         const std::string& sender, const std::string& content) {
  // For a temporary session `source` is the group and `sender` the member, so both appear in the
  // line.
  switch (kind) {
    case kKindFriend:
      return "接收至：" + contacts.LookupQQNumber(kNumberOfUin, sender) + "：内容：" + content;
    case kKindGroup:
      return "接收至群：" + GroupNumberOf(contacts, source) + "：成员：" +
             contacts.LookupQQNumber(kNumberOfUin, sender) + "：内容：" + content;
    case kKindTemporary:
      return "接收至群：" + GroupNumberOf(contacts, source) + "：成员：" +
             contacts.LookupQQNumber(kNumberOfUin, sender) + "：临时会话：内容：" + content;
    case kKindDiscussion:
      return "接收至讨论组：" + contacts.FindDiscussionName(source) + "：成员：" +
             contacts.LookupQQNumber(kNumberOfUin, sender) + "：内容：" + content;
    default:
      return std::string();
  }
}

// Friend and temporary items reuse the displayId resolved when they were built; group numbers are
// looked up again from target or sessionGroup.
std::string SentLine(ContactLookup& contacts, const OutgoingMessage& item) {
  switch (item.kind) {
    case kKindFriend:
      return "发送至：" + item.displayId + "：内容：" + item.content;
    case kKindGroup:
      return "发送至群：" + GroupNumberOf(contacts, item.target) + "：内容：" + item.content;
    case kKindTemporary:
      return "发送至群：" + GroupNumberOf(contacts, item.sessionGroup) + "：成员：" + item.displayId +
             "：临时会话：内容：" + item.content;
    case kKindDiscussion:
      return "发送至讨论组：" + contacts.FindDiscussionName(item.target) + "：内容：" + item.content;
    default:
      return std::string();
  }
}

void AddMessageLine(MessageLog& log, const std::string& line) {
  // Unknown kinds yield an empty line, which is skipped here rather than logged.
  if (!line.empty()) log.AddLogLine("消息", line);
}

// Shake keyword, blocking, queueing: the same for robot replies and plug-in messages.
void QueueReply(RobotEngine& robot, const RobotSettings& settings, OutgoingMessage item,
                const std::string& reply) {
  TakeOutShakeKeyword(reply, &item);
  if (IsBlocked(settings, item.kind, item.displayId)) return;
  // A reply of just "[sk]" leaves empty content with shake set, so it still goes on as a
  // shake-only item; an empty reply without the keyword queues nothing.
  if (item.content.empty() && !item.shake) return;
  // A text too long for one message becomes several items; the shake goes with the first.
  std::vector<OutgoingMessage> parts;
  for (std::string& text : SplitLongText(item.content)) {
    OutgoingMessage part = item;
    part.content = std::move(text);
    // parts is empty only while the first piece is being built, so only that piece carries the
    // shake.
    part.shake = parts.empty() && item.shake;
    parts.push_back(std::move(part));
  }
  // One AppendAll keeps the pieces adjacent, so an item queued by another thread cannot land
  // between them.
  robot.queue.AppendAll(std::move(parts));
}

std::string RobotReply(RobotEngine& robot, const RobotSettings& settings, int kind,
                       const std::string& source, const std::string& sender,
                       const std::string& content) {
  AutoRecordResult recorded = TryAutoRecord(robot.runDirectory, &robot.autoRecordFile,
                                            &robot.thesauri, settings, content, kind);
  // When auto-recording took the message, its reply is used and the thesauri are not consulted.
  if (recorded.recorded) return recorded.reply;
  TemplateSources templates{settings.nickname, &robot.client};
  return ChooseThesaurusReply(robot.runDirectory, robot.thesauri, &robot.thesaurusCache, templates, content, source,
                              sender);
}

}  // namespace

// For unknown kinds, target is the source and displayId stays empty.
OutgoingMessage BuildOutgoingMessage(ContactLookup& contacts, int kind, const std::string& source,
                                     const std::string& sender) {
  OutgoingMessage item;
  item.kind = kind;
  item.target = source;
  switch (kind) {
    case kKindFriend: item.displayId = contacts.LookupQQNumber(kNumberOfUin, source); break;
    case kKindGroup: item.displayId = GroupNumberOf(contacts, source); break;
    case kKindTemporary:
      // A temporary message goes to the member, so the sender becomes the target and the group is
      // kept in sessionGroup for the send.
      item.target = sender;
      item.sessionGroup = source;
      item.displayId = contacts.LookupQQNumber(kNumberOfUin, sender);
      break;
    case kKindDiscussion: item.displayId = contacts.FindDiscussionName(source); break;
    default: break;
  }
  return item;
}

void TakeOutShakeKeyword(const std::string& reply, OutgoingMessage* item) {
  item->content = reply;
  // The return value of GbkReplaceAll is taken as the number of replacements, so any removed
  // "[sk]" turns the shake on.
  item->shake = GbkReplaceAll(&item->content, "[sk]", "") > 0;
}

bool IsBlocked(const RobotSettings& settings, int kind, const std::string& displayId) {
  // An unresolved number is empty and so matches the ";;" of an empty stored list: nothing is
  // sent to a peer the robot cannot name.
  switch (kind) {
    case kKindFriend: return !settings.friendEnabled || ListTextHasItem(settings.ignoredQQ, displayId);
    case kKindGroup: return !settings.groupEnabled || ListTextHasItem(settings.ignoredGroups, displayId);
    // Temporary sessions and discussions have no ignore list; only their on/off switch is checked.
    case kKindTemporary: return !settings.tempEnabled;
    case kKindDiscussion: return !settings.discussionEnabled;
    default: return false;
  }
}

void HandleChatEvent(RobotEngine& robot, int kind, const std::string& source,
                     const std::string& sender, const std::string& content) {
  // Read once, so plug-ins, logging and the reply all see the same state even if ToggleRobot runs
  // meanwhile.
  bool running = robot.robotRunning.load();
  // Plug-ins hear every event, also while the robot is stopped, together with the running flag.
  if (robot.hooks.notifyPluginsMessage) robot.hooks.notifyPluginsMessage(kind, source, sender, content, running);
  AddMessageLine(robot.log, ReceivedLine(robot.client, kind, source, sender, content));
  if (!running) return;
  // One snapshot serves both the reply choice and the blocking check.
  RobotSettings settings = robot.settings.Get();
  OutgoingMessage item = BuildOutgoingMessage(robot.client, kind, source, sender);
  std::string reply = RobotReply(robot, settings, kind, source, sender, content);
  QueueReply(robot, settings, std::move(item), reply);
}

void HandleFriendRequest(RobotEngine& robot, const std::string& account, const std::string& fromUin,
                         const std::string& message) {
  if (robot.hooks.notifyPluginsFriendRequest) {
    robot.hooks.notifyPluginsFriendRequest(account, fromUin, message, robot.robotRunning.load());
  }
  RobotSettings settings = robot.settings.Get();
  VerificationServices services{{settings.nickname, &robot.client}, &robot.client, &robot.log,
                                &robot.friendListRefresher};
  // Friend verification runs whether or not the robot is running; only the plug-in notice carries
  // the flag.
  HandleFriendVerification(services, settings, account, fromUin, message);
}

void HandleStatusEvent(RobotEngine& robot, int code, const std::string& text) {
  if (robot.hooks.notifyPluginsStatus) robot.hooks.notifyPluginsStatus(code, text, robot.robotRunning.load());
}

bool QueueMessage(RobotEngine& robot, int kind, const std::string& target, const std::string& member,
                  const std::string& content) {
  if (!robot.robotRunning.load()) return false;
  OutgoingMessage item = BuildOutgoingMessage(robot.client, kind, target, member);
  // Plug-in text takes the same shake, blocking and splitting path as robot replies, without the
  // thesaurus lookup.
  QueueReply(robot, robot.settings.Get(), std::move(item), content);
  return true;
}

void RunSendCycle(RobotEngine& robot, SendWorker& worker) {
  OutgoingMessage head;
  // The head is copied and left in place, so an item whose send is cut off by a stop is still
  // queued.
  if (!robot.queue.CopyHead(&head)) {
    // With nothing queued, it waits idlePollMs (10 ms by default) and returns, so the worker loop
    // can check for a stop.
    worker.Wait(robot.pacing.idlePollMs);
    return;
  }
  bool sent = false, shaken = false;
  // A shake-only item skips both the text delay and the send.
  if (!head.content.empty()) {
    // The font is taken on each try, so with randomColor every retry draws a new colour.
    ChatFont font = robot.settings.FontForNextText();
    if (!worker.Wait(robot.pacing.textDelayMs)) return;  // stopped: the head stays untried
    sent = robot.client.SendMessage(head.kind, head.target, head.content, font, head.sessionGroup);
    robot.settings.KeepFontDefaults(font);
  }
  // The shake is tried even when the text failed, and a shaken item counts as done.
  if (head.shake) shaken = robot.client.Shake(head.target);
  if (sent) AddMessageLine(robot.log, SentLine(robot.client, head));
  if (shaken) robot.log.AddLogLine("消息", "发送窗口抖动：" + head.displayId);
  // Seven tries in all: the count of earlier failures reaches 6 before the last one.
  constexpr int32_t kLastRetriedAttempts = 5;
  const bool failed = !sent && !shaken;
  // Trace: tries see attempts 0 through 5 and are counted on failure; the try that sees 6 is the
  // seventh, and its failure removes the item.
  const bool givenUp = failed && head.attempts > kLastRetriedAttempts;
  if (failed && !givenUp) {
    // The item stays at the head, so the next cycle tries it again.
    robot.queue.CountFailedAttempt();
  } else {
    robot.queue.RemoveHead();
  }
  if (failed && robot.hooks.reportSendFailure) {
    // attempts + 1 is the number of tries made so far, this one included.
    robot.hooks.reportSendFailure(head.displayId, head.attempts + 1, givenUp);
  }
}

void ToggleRobot(RobotEngine& robot) {
  MutexLock lock(robot.toggleMutex);
  bool start = !robot.robotRunning.load();
  // Set before the worker starts, so new items are accepted at once; cleared before Stop, so
  // events stop queueing while the last cycle finishes.
  robot.robotRunning = start;
  if (robot.hooks.setStartCaption) robot.hooks.setStartCaption(start ? "停止" : "启动");
  if (start) {
    // The lambda holds robot by reference; the destructor's Stop keeps the thread from outliving
    // it.
    robot.worker.Start([&robot](SendWorker& worker) { RunSendCycle(robot, worker); });
    robot.log.AddLogLine("系统", "机器人已启动，开始工作。");
  } else {
    robot.worker.Stop();
    robot.log.AddLogLine("系统", "机器人已停止，暂停工作。");
  }
}
