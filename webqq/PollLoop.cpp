// The poll chains. Each successful Login2 starts five chains on the session it published;
// each chain is one thread that long-polls in a loop and hands the events of every reply to
// the handlers. Starting new chains retires the older ones: their request in flight gets a
// short grace, so that an answer already on its way (the kick notice that explains the other
// chains' 121) is still read, and is abandoned after it; then they end, so a run of
// reconnects never piles up chains. A finished chain's thread is joined by the next
// StartPolling or by Stop, which abandons every request at once.
//
// A reply is judged by the online flag when it arrives: after a Logout, a change to offline
// or a lost session nothing in it reaches the handlers. The first 121 of the newest session
// claims its loss, and the session's other chains stop polling; the handler hears it once,
// and only after the session's other polls have been handled (at most a second later), so
// that a kick notice on another chain comes first. The online flag drops when the handler is
// told, unless the user went off line meanwhile: then nobody is told.
//
// Pacing: while online the next poll follows at once. A cycle that ends within a second
// without an event (refused connection, an error answer) waits 1 s, then 2, 4 ... up to 30 s,
// until a reply with retcode 0 or 102 comes. While offline a chain checks every 500 ms.
#include <algorithm>
#include <chrono>

#include "webqq/RequestForm.h"
#include "webqq/WebQQClient.h"
#include "webqq/transport/HttpTransport.h"
#include "webqq/transport/TextCodec.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/ThreadGuard.h"

namespace {

constexpr int kChainsPerSession = 5;
constexpr int kPollTimeoutSeconds = 65;
constexpr int64_t kOnlineCheckMilliseconds = 500;
constexpr int64_t kQuickCycleMilliseconds = 1000;
constexpr int64_t kFirstBackoffMilliseconds = 1000;
constexpr int64_t kLongestBackoffMilliseconds = 30000;
constexpr int64_t kRetiredPollGraceMilliseconds = 2000;
constexpr int64_t kKickNoticeWaitMilliseconds = 1000;

std::string PollBody(const LoginTokens& tokens) {
  return RForm()
      .Text("clientid", tokens.clientid)
      .Text("psessionid", tokens.psessionid)
      .Value("key", "0")
      .Value("ids", UrlEncode("[]"))
      .Body(tokens.clientid, tokens.psessionid);
}

}  // namespace

// What every chain of one session polls with, fixed when the chains start.
struct WebQQClient::PollGeneration {
  uint64_t id = 0;
  HttpRequest request;
  std::shared_ptr<HttpCancellation> cancellation;
};

struct WebQQClient::ChainThread {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> finished;
  std::shared_ptr<HttpCancellation> cancellation;  // its generation's
};

struct WebQQClient::CycleOutcome {
  bool resetBackoff = false;  // retcode 0 or 102: the service is answering normally
  bool delivered = false;     // an event reached the handlers
};

WebQQClient::WebQQClient(const ServiceAddresses& addresses)
    : addresses_(addresses),
      session_(std::make_shared<const ClientSession>()),
      handlers_(std::make_shared<const EventHandlers>()) {}

WebQQClient::~WebQQClient() { Stop(); }

void WebQQClient::StartPolling() {
  const std::shared_ptr<const ClientSession> session = CurrentSession();
  auto generation = std::make_shared<PollGeneration>();
  generation->request.url = addresses_.channel + "/channel/poll2";
  generation->request.method = "POST";
  generation->request.bodyText = PollBody(session->tokens);
  generation->request.cookie = BuildCookieStringB(session->jar);
  generation->request.timeoutSeconds = kPollTimeoutSeconds;
  generation->cancellation = std::make_shared<HttpCancellation>();
  generation->request.cancellation = generation->cancellation.get();

  MutexLock lock(chainsMutex_);
  if (stopped_) return;
  ReapFinishedChains();
  if (pollCancellation_) pollCancellation_->CancelAfter(kRetiredPollGraceMilliseconds);
  pollCancellation_ = generation->cancellation;
  {
    MutexLock wake(wakeMutex_);
    generation->id = ++generation_;
    pollsUnhandled_ = 0;
    sessionLost_ = false;
    online_ = true;  // together with the new generation: see MarkSessionOffline
  }
  wakeChains_.notify_all();
  std::shared_ptr<const PollGeneration> fixed = generation;
  for (int i = 0; i < kChainsPerSession; ++i) {
    ChainThread chain;
    chain.finished = std::make_shared<std::atomic<bool>>(false);
    chain.cancellation = generation->cancellation;
    chain.thread = std::thread([this, fixed, finished = chain.finished] {
      RunGuarded("poll", [&] { RunPollChain(fixed); });
      *finished = true;
    });
    chains_.push_back(std::move(chain));
  }
}

void WebQQClient::Stop() {
  std::vector<ChainThread> chains;
  {
    MutexLock lock(chainsMutex_);
    {
      MutexLock wake(wakeMutex_);
      stopped_ = true;
    }
    stopCancellation_.Cancel();
    chains.swap(chains_);
    for (ChainThread& chain : chains) chain.cancellation->Cancel();  // retired ones too
  }
  wakeChains_.notify_all();
  {
    // A Reconnect on a chain may be waiting for the user's captcha.
    MutexLock lock(promptMutex_);
    if (promptsPending_ > 0 && captchaPrompt_) captchaPrompt_->Cancel();
  }
  for (ChainThread& chain : chains) {
    // Only a handler that stops its own client gets here with its own thread.
    if (chain.thread.get_id() == std::this_thread::get_id()) chain.thread.detach();
    else chain.thread.join();
  }
}

size_t WebQQClient::RunningPollChains() {
  MutexLock lock(chainsMutex_);
  size_t running = 0;
  for (const ChainThread& chain : chains_) running += !*chain.finished;
  return running;
}

void WebQQClient::ReapFinishedChains() {
  const std::thread::id self = std::this_thread::get_id();
  auto finished = [self](ChainThread& chain) {
    if (!*chain.finished || chain.thread.get_id() == self) return false;
    chain.thread.join();
    return true;
  };
  chains_.erase(std::remove_if(chains_.begin(), chains_.end(), finished), chains_.end());
}

bool WebQQClient::ChainShouldRun(const PollGeneration& generation) const {
  return !stopped_ && generation.id == generation_;
}

bool WebQQClient::ChainMayPoll(const PollGeneration& generation) const {
  return online_ && !(sessionLost_ && generation.id == generation_);
}

void WebQQClient::ChainWait(const PollGeneration& generation, int64_t milliseconds, bool untilPolling) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  MutexLock lock(wakeMutex_);
  while (ChainShouldRun(generation) && !(untilPolling && ChainMayPoll(generation))) {
    if (wakeChains_.wait_until(wakeMutex_, deadline) == std::cv_status::timeout) break;
  }
}

void WebQQClient::RunPollChain(std::shared_ptr<const PollGeneration> generation) {
  int64_t backoff = 0;
  while (ChainShouldRun(*generation)) {
    const int64_t started = SteadyMilliseconds();
    bool counted = CountPoll(*generation, +1);
    const std::string reply = PerformHttpRequest(generation->request);
    if (stopped_) break;
    CycleOutcome outcome;
    if (!reply.empty() && online_) outcome = ProcessPollReply(*generation, reply, &counted);  // else dropped
    if (counted) CountPoll(*generation, -1);
    ++pollRepliesHandled_;
    bool mayPoll;
    {
      MutexLock wake(wakeMutex_);
      mayPoll = ChainMayPoll(*generation);
    }
    if (!mayPoll) {
      // Only a new session brings the flag back, and it retires this chain.
      while (!mayPoll && ChainShouldRun(*generation)) {
        ChainWait(*generation, kOnlineCheckMilliseconds, true);
        MutexLock wake(wakeMutex_);
        mayPoll = ChainMayPoll(*generation);
      }
      continue;
    }
    if (outcome.resetBackoff) {
      backoff = 0;
    } else if (!outcome.delivered && SteadyMilliseconds() - started < kQuickCycleMilliseconds) {
      backoff = backoff == 0 ? kFirstBackoffMilliseconds : std::min(backoff * 2, kLongestBackoffMilliseconds);
      ChainWait(*generation, backoff, false);
    }
  }
}

bool WebQQClient::CountPoll(const PollGeneration& generation, int change) {
  {
    MutexLock wake(wakeMutex_);
    // Only the newest session's polls are waited for.
    if (generation.id != generation_) return false;
    pollsUnhandled_ += change;
  }
  if (change < 0) wakeChains_.notify_all();
  return change > 0;
}

void WebQQClient::AwaitOtherPolls(const PollGeneration& generation) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kKickNoticeWaitMilliseconds);
  MutexLock lock(wakeMutex_);
  while (pollsUnhandled_ > 0 && ChainShouldRun(generation)) {
    if (wakeChains_.wait_until(wakeMutex_, deadline) == std::cv_status::timeout) break;
  }
}

bool WebQQClient::ClaimSessionLost(const PollGeneration& generation) {
  MutexLock wake(wakeMutex_);
  if (generation.id != generation_ || sessionLost_) return false;
  sessionLost_ = true;
  return true;
}

bool WebQQClient::MarkSessionOffline(const PollGeneration& generation) {
  {
    MutexLock wake(wakeMutex_);
    if (generation.id != generation_ || !online_) return false;
    online_ = false;
  }
  wakeChains_.notify_all();
  return true;
}

WebQQClient::CycleOutcome WebQQClient::ProcessPollReply(const PollGeneration& generation, const std::string& reply,
                                                        bool* counted) {
  const PollReply decoded = DecodePollReply(reply);
  const std::shared_ptr<const EventHandlers> handlers = CurrentHandlers();
  CycleOutcome outcome;
  outcome.resetBackoff = decoded.retcode == "0" || decoded.retcode == "102";
  if (decoded.retcode == "121") {
    // One notice per lost session. A late 121 of a session already replaced says nothing
    // about the new one; logging in again for it would replace the new session and abandon
    // its polls with their events.
    if (!ClaimSessionLost(generation)) return outcome;
    // The kick notice that explains a 121 comes on another chain, often a moment later;
    // the handler must hear it first, or its reconnect would take the account back from
    // the login that pushed this one out.
    *counted = CountPoll(generation, -1);
    wakeChains_.notify_all();  // the session's other chains stop polling
    AwaitOtherPolls(generation);
    if (stopped_ || !MarkSessionOffline(generation)) return outcome;
    if (handlers->onStatus) handlers->onStatus(StatusNotice{121, reply});
    outcome.delivered = true;
    return outcome;
  }
  for (const PollEvent& event : decoded.events) {
    if (stopped_ || !online_) break;
    if (!recentMessages_.RememberIfNew(event)) continue;
    DeliverEvent(event, *handlers);
    outcome.delivered = true;
  }
  return outcome;
}

void WebQQClient::DeliverEvent(const PollEvent& event, const EventHandlers& handlers) {
  switch (event.type) {
    case PollEventType::Chat:
      if (handlers.onChat) handlers.onChat(event.chat);
      break;
    case PollEventType::System:
      if (handlers.onSystem) handlers.onSystem(event.system);
      break;
    case PollEventType::Kick:
      if (handlers.onStatus) handlers.onStatus(StatusNotice{0, event.kickReason});
      break;
  }
}
