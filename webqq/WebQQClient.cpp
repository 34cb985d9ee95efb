// The client's shared state: the published session, the profile and the handlers, each a
// snapshot swapped whole under a small lock so that readers stay cheap; and the captcha
// prompt, which Stop may have to end from another thread.
#include "webqq/WebQQClient.h"

#include "webqq/transport/CookieJar.h"

void WebQQClient::SetCaptchaPrompt(CaptchaPrompt* prompt) {
  MutexLock lock(promptMutex_);
  captchaPrompt_ = prompt;
}

CaptchaPrompt* WebQQClient::BeginPrompt() const {
  MutexLock lock(promptMutex_);
  if (!captchaPrompt_ || stopped_) return nullptr;
  ++promptsPending_;
  return captchaPrompt_;
}

void WebQQClient::EndPrompt() const {
  MutexLock lock(promptMutex_);
  --promptsPending_;
}

void WebQQClient::SetEventHandlers(EventHandlers handlers) {
  auto next = std::make_shared<const EventHandlers>(std::move(handlers));
  MutexLock lock(handlersMutex_);
  handlers_ = std::move(next);
}

std::shared_ptr<const EventHandlers> WebQQClient::CurrentHandlers() const {
  MutexLock lock(handlersMutex_);
  return handlers_;
}

std::shared_ptr<const ClientSession> WebQQClient::CurrentSession() const {
  MutexLock lock(sessionMutex_);
  return session_;
}

void WebQQClient::PublishSession(std::shared_ptr<const ClientSession> session) {
  MutexLock lock(sessionMutex_);
  session_ = std::move(session);
}

std::string WebQQClient::CookieStringB() const { return BuildCookieStringB(CurrentSession()->jar); }
