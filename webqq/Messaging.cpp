// Sending messages and window shakes, and the temporary-session signature they need.
#include "webqq/MessageText.h"
#include "webqq/WebQQClient.h"
#include "webqq/transport/HttpTransport.h"
#include "webqq/transport/TextCodec.h"

namespace {

// Any occurrence of the quoted word "ok" anywhere in the reply counts as accepted.
bool Accepted(const std::string& reply) { return reply.find("\"ok\"") != std::string::npos; }

}  // namespace

std::string WebQQClient::ChannelCall(const std::string& pathAndQuery, const std::string& body, int timeoutSeconds,
                                     const std::string& base) const {
  // Holding the session pointer keeps the cookie jar alive for the whole request.
  const std::shared_ptr<const ClientSession> session = CurrentSession();
  HttpRequest request;
  // An empty base means the channel address configured for this client.
  request.url = (base.empty() ? addresses_.channel : base) + pathAndQuery;
  // A body makes the call a POST; without one the request keeps the method HttpRequest starts
  // with.
  if (!body.empty()) {
    request.method = "POST";
    request.bodyText = body;
  }
  request.cookie = BuildCookieStringB(session->jar);
  request.timeoutSeconds = timeoutSeconds;
  request.cancellation = StopCancellation();
  return PerformHttpRequest(request);
}

bool WebQQClient::SendMessage(int32_t kind, const std::string& target, const std::string& text, ChatFont& font,
                              const std::string& groupId) {
  // Out-of-range kinds are refused before the caller's font is changed or any request is sent.
  if (kind < kKindFriend || kind > kKindDiscussion) return false;
  ApplyFontDefaults(&font);
  const std::shared_ptr<const ClientSession> session = CurrentSession();
  // Only a temporary session needs the signature, fetched with a separate request first. groupId
  // names the group the session comes through.
  const std::string signature = kind == kKindTemporary ? GetSessionSignature(groupId, target) : std::string();
  std::string path, body;
  SendTokens tokens{session->tokens.clientid, session->tokens.psessionid};
  if (!BuildSendRequest(kind, target, text, font, signature, tokens, &path, &body)) return false;
  return Accepted(ChannelCall(path, body));
}

std::string WebQQClient::GetSessionSignature(const std::string& groupId, const std::string& toUin) const {
  const std::shared_ptr<const ClientSession> session = CurrentSession();  // keeps the tokens alive
  const LoginTokens& tokens = session->tokens;
  const std::string reply = ChannelCall("/channel/get_c2cmsg_sig2?id=" + groupId + "&to_uin=" + toUin +
                                        "&service_type=0&clientid=" + tokens.clientid +
                                        "&psessionid=" + tokens.psessionid + "&t=" + TimeStamp());
  // The signature is the text between "value":" and the next quote.
  return TextBetween(reply, "\"value\":\"", "\"");
}

bool WebQQClient::Shake(const std::string& uin) {
  const std::shared_ptr<const ClientSession> session = CurrentSession();  // keeps the tokens alive
  const LoginTokens& tokens = session->tokens;
  // No body is passed, so this is not a POST; the reply is judged the same way as a send.
  return Accepted(ChannelCall("/channel/shake2?to_uin=" + uin + "&clientid=" + tokens.clientid +
                              "&psessionid=" + tokens.psessionid + "&t=" + TimeStamp()));
}
