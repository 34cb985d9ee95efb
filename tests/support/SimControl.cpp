/*
 * Drives the test simulator over HTTP. Every call's URL is the ZUVO_SIM_URL base plus a control
 * path. POST answers come back as raw text, and GET answers are parsed as JSON. The higher helpers
 * reset the simulator, point every client service role at it, and hand it an update package,
 * either as a path it reads itself or inline as base64. GBK text bound for a JSON body goes
 * through SimJsonText, which converts it to UTF-8 and escapes it first.
 */
#include "SimControl.h"

#include <cstdio>
#include <cstdlib>

#include "zuvo/platform/Http.h"
#include "zuvo/platform/Text.h"

std::string SimBaseUrl() {
  const char* url = std::getenv("ZUVO_SIM_URL");
  // getenv gives null when the variable is unset; that becomes "", so every URL is then just the
  // path.
  return url ? url : "";
}

std::string SimPost(const std::string& path, const std::string& jsonBody) {
  RawHttpRequest request;
  request.method = "POST";
  request.url = SimBaseUrl() + path;
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = jsonBody;
  request.timeoutMilliseconds = 10000;
  RawHttpResponse response;
  // A failed request and an empty answer body both come back as "".
  return PerformRawHttpRequest(request, &response) ? response.body : "";
}

nlohmann::json SimGet(const std::string& path) {
  RawHttpRequest request;
  request.url = SimBaseUrl() + path;
  request.timeoutMilliseconds = 10000;
  RawHttpResponse response;
  if (!PerformRawHttpRequest(request, &response)) return nullptr;
  // With exceptions off, a malformed body yields a discarded value instead of throwing, and that
  // is turned into null.
  nlohmann::json value = nlohmann::json::parse(response.body, nullptr, false);
  return value.is_discarded() ? nullptr : value;
}

ServiceAddresses SimServiceAddresses() {
  ServiceAddresses addresses;
  const std::string base = SimBaseUrl();
  // All roles get the same base, so one simulator address serves every service.
  for (std::string* role : {&addresses.loginPage, &addresses.login, &addresses.captcha, &addresses.channel,
                            &addresses.api, &addresses.avatar, &addresses.encyclopedia, &addresses.update}) {
    *role = base;
  }
  return addresses;
}

std::string SimJsonText(const std::string& gbk) {
  std::string out = "\"";
  for (char c : GbkToUtf8(gbk)) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (uint8_t(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(uint8_t(c)));
      out.append(escape);
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

void SimResetWithTesterAccount() {
  SimPost("/__sim/reset", "{}");
  SimPost("/__sim/poll_hold", R"({"seconds":1})");
  SimPost("/__sim/accounts", R"({"qq":"10001","password":"pw","nick":"Tester","lnick":""})");
}

bool SimServePackageFile(const std::string& path) {
  std::string simulatorPath = path;
  // A Windows test's "Z:\pkg\a.zip" becomes "/pkg/a.zip" after the drive is cut and the
  // backslashes are turned.
  if (simulatorPath.compare(0, 2, "Z:") == 0) simulatorPath.erase(0, 2);
  for (char& c : simulatorPath) c = c == '\\' ? '/' : c;
  // Success is judged only by the text "ok" in quotes appearing anywhere in the answer.
  return SimPost("/__sim/update", R"({"package_file":)" + SimJsonText(simulatorPath) + "}").find("\"ok\"") !=
         std::string::npos;
}

bool SimServePackage(const std::string& bytes, int rate) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  // Each group of three bytes gives four characters, and a short last group is padded with '='.
  // For example, 4 bytes give 8 characters, the last group of one byte ending in "==".
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) group |= uint32_t(uint8_t(bytes[i + 2]));
    base64.push_back(kDigits[(group >> 18) & 63]);
    base64.push_back(kDigits[(group >> 12) & 63]);
    base64.push_back(i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=');
    base64.push_back(i + 2 < bytes.size() ? kDigits[group & 63] : '=');
  }
  const std::string body = R"({"package_base64":")" + base64 + R"(","rate":)" + std::to_string(rate) + "}";
  return SimPost("/__sim/update", body).find("\"ok\"") != std::string::npos;
}
