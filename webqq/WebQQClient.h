// The WebQQ client: login handshake, channel session, status and the long-poll chains that
// hand events to the robot engine. One object for the running program.
//
// Threads: Login, Login2, Logout, ChangeStatus and Reconnect may be called from any thread
// (the window thread or its worker, or a poll thread inside the status handler). Login2,
// Logout, ChangeStatus and the end of a Login (publishing its session) run one at a time,
// each waiting at most for another one's network requests: no lock is held while a captcha
// prompt waits for its user, so none of them waits for a prompt that a Login or Reconnect on
// another thread shows. Stop cancels a pending prompt. CurrentSession, GetStatus, IsOnline
// and GetAccountProfile are cheap and safe from any thread. Handlers run on poll threads with
// no lock of the client held.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "webqq/ChatFont.h"
#include "webqq/ContactLists.h"
#include "webqq/Events.h"
#include "webqq/PollDecoder.h"
#include "webqq/transport/CookieJar.h"
#include "webqq/transport/ServiceAddresses.h"
#include "zuvo/platform/Http.h"
#include "zuvo/platform/ThreadAnnotations.h"

struct AccountProfile {
  std::string qq;        // as typed
  std::string password;  // scrambled (ScramblePassword)
  std::string avatar;    // picture bytes as served
  std::string nick;
  std::string longNick;
};

struct LoginTokens {
  std::string loginCookie;        // the Cookie value of the login request
  std::string loginReplyCookies;  // cookies set by the login reply
  std::string redirectCookies;    // cookies set by its redirect
  std::string clientid;           // 7 or 8 digits, new at every Login2
  std::string psessionid;
  std::string vfwebqq;
};

// Tokens and cookies of one login, never changed once published: a login builds the next one
// aside and swaps it in whole, so readers on other threads always see a matching pair.
struct ClientSession {
  LoginTokens tokens;
  CookieJar jar;
};

// The protocol name of a status code; any unknown code is "online".
const char* StatusName(int32_t code);

using ChatHandler = std::function<void(const ChatEvent&)>;
using StatusHandler = std::function<void(const StatusNotice&)>;
using SystemHandler = std::function<void(const SystemNotice&)>;

struct EventHandlers {
  ChatHandler onChat;      // each may be empty: its events are then dropped
  StatusHandler onStatus;
  SystemHandler onSystem;
};

// What the user did with a captcha picture.
struct CaptchaAnswer {
  enum class Kind { Code, NewPicture, Cancel };
  Kind kind = Kind::Cancel;
  std::string code;  // Kind::Code; empty counts as cancelled
};

// The captcha entry window (or console, or a test fake).
//
// Ask runs on the thread that called Login or Reconnect: the login window's worker, or a
// poll thread when the status handler reconnects after the service dropped the session. A
// window prompt asked from another thread shows itself through the window thread and waits
// there for the answer. The client holds none of its locks while Ask waits, so a status
// change or Logout from the window thread goes on meanwhile (see WebQQClient). Two logins at
// once may ask at once.
class CaptchaPrompt {
 public:
  virtual ~CaptchaPrompt() = default;
  virtual CaptchaAnswer Ask(const std::string& qq, const std::string& picture) = 0;
  // Called by WebQQClient::Stop from another thread: the Ask in progress, or one about to
  // start, and every later one return Cancel at once. A prompt that always returns on its
  // own (a scripted fake) may ignore it.
  virtual void Cancel() {}
};

// Login steps without state, public for their tests.
// 32 upper-case hex digits: MD5(upper-hex MD5(MD5(password) + qq as 8 bytes big-endian) +
// code upper-cased); the password taken one byte per UTF-16 code unit, as the web client does.
std::string PasswordHash(std::string_view qq, std::string_view password, std::string_view code);
// Three random numbers "1..8-1..20-10000..30000".
std::string ActionValue();
std::string BuildLogin2Body(int32_t status, std::string_view ptwebqq, std::string_view clientid);
// Appends the pair " pgv_pvid" = a random number below 10^10.
void AddPgvPvidCookie(CookieJar& jar);

// The fields of a login reply (ptuiCB(...) converted to GBK).
struct LoginReply {
  bool succeeded = false;        // it says "登录成功"
  std::string message;           // the failure text; "登录成功!" on success
  std::string nick;              // success: the last field
  std::string redirectAddress;   // success: the third field, empty when the reply has none
};
LoginReply ParseLoginReply(std::string_view reply);

class WebQQClient {
 public:
  explicit WebQQClient(const ServiceAddresses& addresses);
  ~WebQQClient();  // runs Stop
  WebQQClient(const WebQQClient&) = delete;
  WebQQClient& operator=(const WebQQClient&) = delete;

  // Not owned; must outlive every Login and Stop. Without a prompt a captcha counts as
  // cancelled.
  void SetCaptchaPrompt(CaptchaPrompt* prompt);
  void SetEventHandlers(EventHandlers handlers);

  // "登录成功!"; "取消" when the captcha was cancelled (also by Stop); else the service's
  // failure text, or "" when no usable reply came. A failed login leaves the previous session
  // in place. The handshake, captcha included, runs without the client's operation lock.
  std::string Login(const std::string& qq, const std::string& password);
  // Channel login with that status: true when both tokens came; polling then runs (five
  // chains of this session; the chains of earlier sessions end).
  bool Login2(int32_t status);
  void Logout();
  // While online: the service is told, 6 clears the online flag. While not: Login2.
  void ChangeStatus(int32_t status);
  // Back online after the service dropped the login: Login2 with `status`, else a full Login
  // and Login2 with it. The Login may prompt for a captcha; a Logout, ChangeStatus or Login2
  // that runs meanwhile is the later word, and the reconnect then does not log in to the
  // channel. Returns the status field; while online nothing is sent.
  int32_t Reconnect(std::string* message, int32_t status);
  int32_t GetStatus() const { return status_; }
  bool IsOnline() const { return online_; }
  AccountProfile GetAccountProfile() const;

  // Ends every poll chain within about a second and joins its thread: no handler runs after
  // it returns. Requests of other operations still in flight fail, and a pending captcha
  // prompt is cancelled (CaptchaPrompt::Cancel). Final: polling does not start again. Not to
  // be called from a handler.
  void Stop();

  // The published tokens and cookies; never null.
  std::shared_ptr<const ClientSession> CurrentSession() const;
  std::string CookieStringB() const;
  const ServiceAddresses& Addresses() const { return addresses_; }

  // Login steps.
  std::string FetchLoginSig() const;
  std::string BuildCheckAddress(const std::string& qq) const;
  // The verify code or captcha key; appends ("VerifyFlag", the check's cookies) to `jar`.
  std::string Check(const std::string& qq, CookieJar& jar) const;
  // The login address, "取消" when the captcha was cancelled, "" without a code. Fills the
  // captcha cookies ("VerifyPic") into `pending.jar` and `pending.tokens.loginCookie`.
  std::string BuildLoginAddress(const std::string& qq, const std::string& password,
                                ClientSession& pending) const;
  // The user's captcha code and the picture's cookies; an empty code means cancelled.
  std::string AskCaptcha(const std::string& qq, const std::string& key, std::string* cookies) const;

  // Own profile (Profile.cpp), with the published session.
  std::string FetchOwnAvatar() const;
  std::string GetOwnLongNick() const;
  void SetOwnLongNick(const std::string& text);

  // Sending (Messaging.cpp). True when the service answered "ok". `kind` is a MessageKind:
  // kKindFriend (target a uin), kKindGroup (its gid), kKindTemporary (the person's uin; groupId
  // the group it came through), kKindDiscussion (its did). It stays a plain number because
  // plug-ins hand any number over: any other kind sends nothing. An empty font name and size 0
  // become "宋体" and 9 in the caller's record.
  bool SendMessage(int32_t kind, const std::string& target, const std::string& text, ChatFont& font,
                   const std::string& groupId);
  bool Shake(const std::string& uin);
  // The group_sig of a temporary session, fetched afresh for every message.
  std::string GetSessionSignature(const std::string& groupId, const std::string& toUin) const;

  // Contact lists and lookups (Contacts.cpp). A load that gets no reply returns false and
  // leaves the lists as they were.
  bool LoadFriends(std::vector<FriendEntry>* friends, std::vector<FriendCategory>* categories);
  bool LoadGroups(std::vector<GroupEntry>* groups);
  bool LoadDiscussions(std::vector<DiscussionEntry>* discussions);
  // Kind 0: the QQ number of a uin; 1 and 2: the group number of a group code; any other
  // kind: the id itself. Answers come from UinBook when it knows the id, else from the
  // service, and are remembered there ("" when the service gave none).
  std::string LookupQQNumber(int32_t kind, const std::string& id);
  // Kind 0: the nick; 1: country, province and city run together; else the whole reply.
  std::string GetStrangerInfo(int32_t kind, const std::string& uin);

  // Friend requests (FriendRequests.cpp): 1 accept and add to `category` under `remark`,
  // 2 accept, 3 refuse with `reason`. The reply text; "" for another action, nothing sent.
  std::string ReplyFriendRequest(int32_t action, const std::string& account, const std::string& remark,
                                 int32_t category, const std::string& reason);

  // Starts the five chains of the published session; called by Login2.
  void StartPolling();
  // Chains whose thread has not ended yet (those of the newest session, and retired ones
  // still finishing their last request).
  size_t RunningPollChains();
  // Poll requests that have ended and whose reply was handled or dropped, over every chain;
  // lets a test wait until replies it caused have been dealt with.
  uint64_t PollRepliesHandled() const { return pollRepliesHandled_; }

 private:
  struct PollGeneration;
  struct ChainThread;
  struct CycleOutcome;

  // Check, captcha, login request and redirect, into `pending`; "登录成功!" and the nick, or
  // the failure result of Login.
  std::string LoginHandshake(const std::string& qq, const std::string& password, ClientSession& pending,
                             std::string* nick) const;
  void PublishLogin(const std::string& qq, const std::string& password, std::shared_ptr<ClientSession> pending,
                    const std::string& nick) ZUVO_REQUIRES(operationMutex_);
  bool Login2Locked(int32_t status) ZUVO_REQUIRES(operationMutex_);
  void PublishSession(std::shared_ptr<const ClientSession> session);
  HttpCancellation* StopCancellation() const { return &stopCancellation_; }
  // The prompt to ask, counted as pending; null when there is none or the client stopped.
  CaptchaPrompt* BeginPrompt() const;
  void EndPrompt() const;

  void RunPollChain(std::shared_ptr<const PollGeneration> generation);
  // `counted`: whether this chain's poll still counts as unhandled; a 121 stops counting it.
  CycleOutcome ProcessPollReply(const PollGeneration& generation, const std::string& reply, bool* counted);
  // Adds `change` to the newest session's unhandled polls when `generation` is the newest;
  // true when the poll now counts.
  bool CountPoll(const PollGeneration& generation, int change);
  // Waits, at most a second, until every other poll of `generation` has been handled.
  void AwaitOtherPolls(const PollGeneration& generation);
  // The first 121 of the newest session claims its loss; false for any later one and for a
  // session already replaced.
  bool ClaimSessionLost(const PollGeneration& generation);
  // Takes the claimed session off line; false when it is no longer the newest or the user
  // went off line meanwhile.
  bool MarkSessionOffline(const PollGeneration& generation);
  // While online and the session not lost, its chains poll; otherwise they wait.
  bool ChainMayPoll(const PollGeneration& generation) const ZUVO_REQUIRES(wakeMutex_);
  void DeliverEvent(const PollEvent& event, const EventHandlers& handlers);
  bool ChainShouldRun(const PollGeneration& generation) const;
  // Sleeps up to `milliseconds`, or until the chain has to end or, with `untilPolling`, it
  // may poll again.
  void ChainWait(const PollGeneration& generation, int64_t milliseconds, bool untilPolling);
  void ReapFinishedChains() ZUVO_REQUIRES(chainsMutex_);
  std::shared_ptr<const EventHandlers> CurrentHandlers() const;

  // One request to the channel server (or `base`) with cookie string B: a GET, or a POST
  // when `body` is not empty.
  std::string ChannelCall(const std::string& pathAndQuery, const std::string& body = "", int timeoutSeconds = 0,
                          const std::string& base = "") const;
  std::string ApiCall(const std::string& pathAndQuery, const std::string& body = "", int timeoutSeconds = 0) const;
  std::string ListHash() const;
  NumberLookup Lookup();

  const ServiceAddresses addresses_;

  mutable Mutex promptMutex_;
  CaptchaPrompt* captchaPrompt_ ZUVO_GUARDED_BY(promptMutex_) = nullptr;
  mutable int promptsPending_ ZUVO_GUARDED_BY(promptMutex_) = 0;

  mutable Mutex sessionMutex_;
  std::shared_ptr<const ClientSession> session_ ZUVO_GUARDED_BY(sessionMutex_);

  mutable Mutex profileMutex_;
  AccountProfile profile_ ZUVO_GUARDED_BY(profileMutex_);

  mutable Mutex handlersMutex_;
  std::shared_ptr<const EventHandlers> handlers_ ZUVO_GUARDED_BY(handlersMutex_);

  Mutex operationMutex_;  // one channel login, status change, logout or login's publication at a time
  uint64_t statusChanges_ ZUVO_GUARDED_BY(operationMutex_) = 0;  // Login2, Logout, ChangeStatus so far
  std::atomic<bool> online_{false};
  std::atomic<int32_t> status_{kStatusOnline};

  mutable HttpCancellation stopCancellation_;
  std::atomic<bool> stopped_{false};     // set with wakeMutex_ held
  std::atomic<uint64_t> generation_{0};  // the newest session's chains; set with wakeMutex_ held
  Mutex chainsMutex_;
  std::vector<ChainThread> chains_ ZUVO_GUARDED_BY(chainsMutex_);
  std::shared_ptr<HttpCancellation> pollCancellation_ ZUVO_GUARDED_BY(chainsMutex_);  // of the newest chains
  Mutex wakeMutex_;
  std::condition_variable_any wakeChains_;
  int pollsUnhandled_ ZUVO_GUARDED_BY(wakeMutex_) = 0;  // of the newest session: sent, reply not yet handled
  bool sessionLost_ ZUVO_GUARDED_BY(wakeMutex_) = false;  // the newest session answered 121
  std::atomic<uint64_t> pollRepliesHandled_{0};
  RecentMessages recentMessages_;
};
