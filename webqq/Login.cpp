// The login handshake: login page signature, check, captcha, password hash, the login and
// its redirect, then the channel login that yields the session tokens. The next session is
// built aside and published whole, so poll, send and API calls on other threads keep using
// a consistent one until the new login is complete.
#include <cmath>
#include <cstdlib>

#include "webqq/RequestForm.h"
#include "webqq/WebQQClient.h"
#include "webqq/transport/HttpTransport.h"
#include "webqq/transport/Md5.h"
#include "webqq/transport/PasswordScramble.h"
#include "webqq/transport/TextCodec.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/Text.h"

namespace {

// Login returns this exact text on success, and callers compare against it by value.
const char kLoginSucceeded[] = "登录成功!";
// A marker that BuildLoginAddress returns when the user abandons the captcha, so it can be told
// apart from "" for a failed check.
const char kCancelled[] = "取消";

// Status codes from 0 to kStatusOffline index this table in this order.
const char* const kStatusNames[] = {"online", "callme", "away", "busy", "silent", "hidden", "offline"};

// Skips any non-digit, so "12a3" gives 123. A value too large for 64 bits wraps, since the
// arithmetic is unsigned.
uint64_t NumberValue(std::string_view digits) {
  uint64_t value = 0;
  for (char c : digits) {
    if (c >= '0' && c <= '9') value = value * 10 + uint64_t(c - '0');
  }
  return value;
}

std::string Get(const std::string& url, const std::string& cookie, HttpCancellation* cancellation,
                std::string* receivedCookies = nullptr, bool noRedirect = false) {
  HttpRequest request;
  request.url = url;
  request.cookie = cookie;
  request.noRedirect = noRedirect;
  request.cancellation = cancellation;
  return PerformHttpRequest(request, receivedCookies);
}

}  // namespace

const char* StatusName(int32_t code) {
  // A code outside the table's range is sent as "online".
  return code >= 0 && code <= kStatusOffline ? kStatusNames[code] : kStatusNames[kStatusOnline];
}

// Hashes in two rounds. First, MD5 of (MD5 of the password bytes + the QQ number as 8 big-endian
// bytes), in uppercase hex. Second, MD5 of that hex + the uppercased verify code, in uppercase
// hex.
std::string PasswordHash(std::string_view qq, std::string_view password, std::string_view code) {
  std::string passwordBytes;
  // Each UTF-16 unit of the GBK password keeps only its low byte.
  for (char16_t unit : GbkToUtf16(password)) passwordBytes.push_back(char(unit & 0xFF));
  std::string numberBytes(8, '\0');
  const uint64_t number = NumberValue(qq);
  // For qq "10001" (0x2711) the number bytes are 00 00 00 00 00 00 27 11.
  for (int i = 0; i < 8; ++i) numberBytes[size_t(7 - i)] = char((number >> (8 * i)) & 0xFF);
  const std::string h2 = ToHexUpper(Md5(Md5(passwordBytes) + numberBytes));
  return ToHexUpper(Md5(h2 + GbkUpperAscii(code)));
}

std::string ActionValue() {
  return std::to_string(RandomBetween(1, 8)) + "-" + std::to_string(RandomBetween(1, 20)) + "-" +
         std::to_string(RandomBetween(10000, 30000));
}

std::string BuildLogin2Body(int32_t status, std::string_view ptwebqq, std::string_view clientid) {
  return RForm()
      .Text("status", StatusName(status))
      .Text("ptwebqq", ptwebqq)
      .Text("passwd_sig", "")
      .Text("clientid", clientid)
      .Value("psessionid", "null")
      .Body(clientid, "null");
}

void AddPgvPvidCookie(CookieJar& jar) {
  // A random 16-digit fraction is parsed as a float, which keeps only about 7 significant digits.
  // It is then scaled to 0..2147483647, multiplied by a random factor up to 999, and reduced
  // modulo 10^10. For example, 0.5 gives 1073741824, and a factor of 3 gives 3221225472.
  const float fraction = std::strtof(("0." + RandomDigits(16)).c_str(), nullptr);
  const int64_t scaled = std::llround(double(fraction) * 2147483647.0);
  const int64_t value = (scaled * RandomBetween(0, 999)) % 10000000000LL;
  jar.pairs.push_back({" pgv_pvid", std::to_string(value)});
}

LoginReply ParseLoginReply(std::string_view reply) {
  LoginReply parsed;
  // The message is read before the success test, so a failed login returns the service's own text.
  parsed.message = TextBetween(reply, "'0','','0','", "',");
  if (FindText(reply, "登录成功") < 0) return parsed;
  parsed.succeeded = true;
  parsed.message = kLoginSucceeded;
  // The nick sits between "', '" and "')" in the reply text.
  parsed.nick = TextBetween(reply, "', '", "')");
  const std::vector<std::string_view> parts = GbkSplit(reply, "','");
  // Only a real address: a short reply's third field may be the text itself.
  if (parts.size() >= 3 && (parts[2].rfind("http://", 0) == 0 || parts[2].rfind("https://", 0) == 0)) {
    parsed.redirectAddress = std::string(parts[2]);
  }
  return parsed;
}

std::string WebQQClient::FetchLoginSig() const {
  const std::string url = addresses_.loginPage +
      "/cgi-bin/login?daid=164&target=self&style=5&mibao_css=m_webqq&appid=1003903&enable_qlogin=0"
      "&no_verifyimg=1&s_url=" + UrlEncode(kLoginProxyPage) +
      "&f_url=loginerroralert&strong_login=1&login_state=10&t=20140612002";
  // Each call fetches the login page again, so the check and the login address each carry a newly
  // fetched signature.
  const std::string page = Get(url, "", StopCancellation());
  return TextBetween(page, "var g_login_sig=encodeURIComponent(\"", "\");");
}

std::string WebQQClient::BuildCheckAddress(const std::string& qq) const {
  return addresses_.login + "/check?uin=" + qq + "&appid=1003903&js_ver=10082&js_type=0&login_sig=" +
         FetchLoginSig() + "&u1=" + UrlEncode(kLoginProxyPage) + "&r=0." + RandomDigits(16);
}

std::string WebQQClient::Check(const std::string& qq, CookieJar& jar) const {
  std::string cookies;
  const std::string reply = Get(BuildCheckAddress(qq), "", StopCancellation(), &cookies);
  // The second argument of ptui_checkVC, without its quotes, is either the verify code or a
  // captcha key. If there are fewer than two arguments, the result is "".
  const std::string arguments = TextBetween(reply, "ptui_checkVC(", ");");
  const std::vector<std::string_view> items = GbkSplit(arguments, ",");
  if (items.size() < 2) return "";
  // The check's received cookies are kept whole under VerifyFlag for the login cookie.
  jar.pairs.push_back({"VerifyFlag", cookies});
  return TextBetween(items[1], "'", "'");
}

// The same address, random part included, serves every new picture the user asks for.
std::string WebQQClient::AskCaptcha(const std::string& qq, const std::string& key,
                                    std::string* cookies) const {
  const std::string address = addresses_.captcha + "/getimage?&uin=" + qq + "&aid=1002101&0." +
                              RandomDigits(16) + "&cap_cd=" + key;
  CaptchaAnswer answer;
  // Each new picture gets its own prompt. The cookies are cleared first, so only the last
  // picture's cookies are returned.
  do {
    CaptchaPrompt* prompt = BeginPrompt();
    // With no prompt available, the captcha counts as abandoned.
    if (!prompt) return "";
    cookies->clear();
    const std::string picture = Get(address, "", StopCancellation(), cookies);
    answer = prompt->Ask(qq, picture);
    EndPrompt();
  } while (answer.kind == CaptchaAnswer::Kind::NewPicture);
  // Any answer other than a typed code, such as a cancel, gives "".
  if (answer.kind != CaptchaAnswer::Kind::Code) return "";
  std::string code;
  for (char c : answer.code) {
    if (c != ' ') code.push_back(c);  // the entry box swallows blanks
  }
  return code;
}

std::string WebQQClient::BuildLoginAddress(const std::string& qq, const std::string& password,
                                           ClientSession& pending) const {
  std::string code = Check(qq, pending.jar);
  // A check answer longer than 4 characters is treated as a captcha key, and the user is asked to
  // type the code.
  if (code.size() > 4) {  // a captcha key rather than the code itself
    std::string pictureCookies;
    const std::string typed = AskCaptcha(qq, code, &pictureCookies);
    SetCookie(pending.jar, "VerifyPic", pictureCookies);
    // The picture cookies are stored before this test, so they are in the jar even when the user
    // cancels.
    if (typed.empty()) return kCancelled;
    code = typed;
  }
  // An empty code means the check failed, and "" goes back to the caller.
  if (code.empty()) return "";
  const std::string hash = PasswordHash(qq, password, code);
  const std::string sig = UrlEncode(FetchLoginSig());
  std::string& loginCookie = pending.tokens.loginCookie;
  // Joins the VerifyFlag and VerifyPic cookie texts and drops the final character of the result.
  loginCookie = GetCookie(pending.jar, "VerifyFlag") + GetCookie(pending.jar, "VerifyPic");
  if (!loginCookie.empty()) loginCookie.pop_back();
  return addresses_.login + "/login?u=" + qq + "&p=" + hash + "&verifycode=" + code +
         "&webqq_type=10&remember_uin=1&login2qq=1&aid=1003903&u1=" +
         UrlEncode(std::string(kLoginProxyPage) + "?login2qq=1&webqq_type=10") +
         "&h=1&ptredirect=0&ptlang=2052&daid=164&from_ui=1&pttype=1&dumy=&fp=loginerroralert"
         "&action=" + ActionValue() + "&mibao_css=m_webqq&t=1&g=1&js_type=0&js_ver=10083"
         "&login_sig=" + sig + "&pt_uistyle=5";
}

// The handshake builds the next session aside without the operation lock, so that a
// captcha prompt waiting for its user holds up no status change or logout; only publishing
// the result takes the lock.
std::string WebQQClient::Login(const std::string& qq, const std::string& password) {
  // The handshake fills this fresh session; the current one stays in use until PublishLogin.
  auto pending = std::make_shared<ClientSession>();
  std::string nick;
  const std::string result = LoginHandshake(qq, password, *pending, &nick);
  // A failure message, "" or kCancelled goes back to the caller unchanged, and nothing is
  // published.
  if (result != kLoginSucceeded) return result;
  MutexLock lock(operationMutex_);
  PublishLogin(qq, password, std::move(pending), nick);
  return kLoginSucceeded;
}

std::string WebQQClient::LoginHandshake(const std::string& qq, const std::string& password,
                                        ClientSession& pending, std::string* nick) const {
  LoginTokens& tokens = pending.tokens;
  const std::string address = BuildLoginAddress(qq, password, pending);
  if (address == kCancelled || address.empty()) return address;

  // Sends the joined verify cookies and keeps the cookies the login reply sets.
  const std::string body = Get(address, tokens.loginCookie, StopCancellation(), &tokens.loginReplyCookies);
  // Converted to GBK, because ParseLoginReply matches GBK text.
  const LoginReply reply = ParseLoginReply(Utf8ToLocal(body));
  if (!reply.succeeded) return reply.message;
  // Without the redirect there are no channel cookies: not a login that could go on.
  if (reply.redirectAddress.empty()) return "";

  // Cookies from the login reply go into the jar before the redirect is requested, so the redirect
  // request carries them.
  ParseCookieText(pending.jar, tokens.loginReplyCookies);
  // noRedirect is set so that the redirect page's own cookies are captured in redirectCookies.
  Get(reply.redirectAddress, BuildCookieStringA(pending.jar), StopCancellation(), &tokens.redirectCookies,
      true);
  ParseCookieText(pending.jar, tokens.redirectCookies);
  // pgv_pvid is added last, after the cookies from the service.
  AddPgvPvidCookie(pending.jar);
  *nick = reply.nick;
  return kLoginSucceeded;
}

// The channel tokens are copied from the current session, so API calls made with the new session
// reuse them until Login2Locked replaces them.
void WebQQClient::PublishLogin(const std::string& qq, const std::string& password,
                               std::shared_ptr<ClientSession> pending, const std::string& nick) {
  {
    // The channel tokens stay until the next Login2.
    const std::shared_ptr<const ClientSession> current = CurrentSession();
    pending->tokens.clientid = current->tokens.clientid;
    pending->tokens.psessionid = current->tokens.psessionid;
    pending->tokens.vfwebqq = current->tokens.vfwebqq;
  }
  // The profile is set twice. The first store makes the new QQ number and nick visible before the
  // avatar and long-nick requests, which run without profileMutex_ held. The second store adds
  // their results. The password is stored scrambled.
  PublishSession(std::move(pending));

  AccountProfile profile;
  profile.qq = qq;
  profile.password = ScramblePassword(password);
  profile.nick = nick;
  {
    MutexLock profileLock(profileMutex_);
    profile_ = profile;
  }
  profile.avatar = FetchOwnAvatar();
  profile.longNick = GetOwnLongNick();
  MutexLock profileLock(profileMutex_);
  profile_ = profile;
}

bool WebQQClient::Login2(int32_t status) {
  MutexLock lock(operationMutex_);
  return Login2Locked(status);
}

// Asks for a new channel login with a fresh random clientid and the jar's ptwebqq cookie. If the
// reply lacks vfwebqq or psessionid, it returns false and changes no session or status.
bool WebQQClient::Login2Locked(int32_t status) {
  const std::shared_ptr<const ClientSession> current = CurrentSession();
  const std::string clientid = RandomDigits(7, 8);
  HttpRequest request;
  request.url = addresses_.channel + "/channel/login2";
  request.method = "POST";
  request.bodyText = BuildLogin2Body(status, GetCookie(current->jar, " ptwebqq"), clientid);
  request.cookie = BuildCookieStringB(current->jar);
  request.cancellation = StopCancellation();
  const std::string reply = PerformHttpRequest(request);
  const std::string vfwebqq = TextBetween(reply, "\"vfwebqq\":\"", "\"");
  const std::string psessionid = TextBetween(reply, "\"psessionid\":\"", "\"");
  if (vfwebqq.empty() || psessionid.empty()) return false;

  // The next session copies the current one, so the jar and login tokens carry over, and only the
  // three channel tokens change.
  auto next = std::make_shared<ClientSession>(*current);
  next->tokens.clientid = clientid;
  next->tokens.vfwebqq = vfwebqq;
  next->tokens.psessionid = psessionid;
  PublishSession(next);
  status_ = status;
  // Reconnect compares this counter to notice any later status change.
  ++statusChanges_;
  StartPolling();  // also marks the session online
  return true;
}

// The client is marked offline and the counter bumped before the logout request is sent.
void WebQQClient::Logout() {
  MutexLock lock(operationMutex_);
  ++statusChanges_;
  online_ = false;
  status_ = kStatusOffline;
  const std::shared_ptr<const ClientSession> session = CurrentSession();
  Get(addresses_.channel + "/channel/logout2?clientid=" + session->tokens.clientid +
          "&psessionid=" + session->tokens.psessionid + "&t" + TimeStamp(),
      BuildCookieStringB(session->jar), StopCancellation());
}

void WebQQClient::ChangeStatus(int32_t status) {
  MutexLock lock(operationMutex_);
  ++statusChanges_;
  // When offline, a status change becomes a channel login with that status; a failed channel login
  // is not reported.
  if (!online_) {
    Login2Locked(status);
    return;
  }
  const std::shared_ptr<const ClientSession> session = CurrentSession();
  Get(addresses_.channel + "/channel/change_status2?newstatus=" + StatusName(status) +
          "&clientid=" + session->tokens.clientid + "&psessionid=" + session->tokens.psessionid +
          "&t=" + TimeStamp(),
      BuildCookieStringB(session->jar), StopCancellation());
  // Only an offline status clears online_; any other status keeps the session marked online.
  if (status == kStatusOffline) online_ = false;
  status_ = status;
}

int32_t WebQQClient::Reconnect(std::string* message, int32_t status) {
  std::string text = kLoginSucceeded;
  uint64_t changesBefore = 0;
  {
    MutexLock lock(operationMutex_);
    // If the client is already online or a channel login succeeds, no password login is needed.
    if (online_ || Login2Locked(status)) {
      if (message) *message = text;
      return status_;
    }
    changesBefore = statusChanges_;
  }
  // The login may wait for a captcha: no lock is held meanwhile (see Login).
  const AccountProfile profile = GetAccountProfile();
  // Runs without the lock, because Login may wait on a captcha. The message reports whatever Login
  // returned.
  text = Login(profile.qq, UnscramblePassword(profile.password));
  {
    MutexLock lock(operationMutex_);
    // A status change, logout or channel login while the user answered is the later word.
    if (statusChanges_ == changesBefore) Login2Locked(status);
  }
  if (message) *message = text;
  return status_;
}

// Returns a copy taken under profileMutex_, so the caller never sees a profile halfway through an
// update.
AccountProfile WebQQClient::GetAccountProfile() const {
  MutexLock lock(profileMutex_);
  return profile_;
}
