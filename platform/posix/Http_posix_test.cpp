#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "zuvo/platform/Http.h"

namespace {

constexpr int kHungTestMilliseconds = 30000;

// The protocol names a TLS ClientHello record offers through ALPN, in its order.
std::vector<std::string> OfferedAlpnProtocols(const std::string& record) {
  auto byte = [&](size_t at) -> size_t { return at < record.size() ? uint8_t(record[at]) : 0; };
  auto word = [&](size_t at) { return byte(at) << 8 | byte(at + 1); };
  size_t at = 5 + 4 + 2 + 32;  // record header, handshake header, version, random
  at += 1 + byte(at);          // session id
  at += 2 + word(at);          // cipher suites
  at += 1 + byte(at);          // compression methods
  const size_t extensionsEnd = at + 2 + word(at);
  std::vector<std::string> protocols;
  for (at += 2; at + 4 <= extensionsEnd && at + 4 <= record.size(); at += 4 + word(at + 2)) {
    if (word(at) != 16) continue;  // application_layer_protocol_negotiation
    const size_t listEnd = at + 6 + word(at + 4);
    for (size_t name = at + 6; name < listEnd && name < record.size(); name += 1 + byte(name))
      protocols.push_back(record.substr(name + 1, byte(name)));
  }
  return protocols;
}

bool ReadExactly(int socket, size_t count, std::string* into) {
  while (count > 0) {
    pollfd ready{socket, POLLIN, 0};
    if (poll(&ready, 1, kHungTestMilliseconds) != 1) return false;
    char buffer[4096];
    const ssize_t got = read(socket, buffer, count < sizeof buffer ? count : sizeof buffer);
    if (got <= 0) return false;
    into->append(buffer, size_t(got));
    count -= size_t(got);
  }
  return true;
}

// Listens on a free local port, reads the first TLS record of one connection and hangs up:
// the offer is all the test needs, so no certificate is involved.
class ClientHelloCatcher {
 public:
  ClientHelloCatcher() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Catch(); });
  }
  ~ClientHelloCatcher() {
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  int port() const { return port_; }
  // Waits for the connection; the record's bytes, empty when none came.
  std::string Record() {
    if (thread_.joinable()) thread_.join();
    return record_;
  }

 private:
  void Catch() {
    pollfd ready{listener_, POLLIN, 0};
    if (poll(&ready, 1, kHungTestMilliseconds) != 1) return;
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    std::string header;
    if (ReadExactly(connection, 5, &header) && header[0] == 22) {
      const size_t length = size_t(uint8_t(header[3])) << 8 | uint8_t(header[4]);
      std::string body;
      if (ReadExactly(connection, length, &body)) record_ = header + body;
    }
    close(connection);
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string record_;
};

TEST(HttpPosix, HttpsOffersOnlyHttp11) {
  ClientHelloCatcher server;
  ASSERT_NE(server.port(), 0);
  RawHttpRequest request;
  request.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/login";
  request.timeoutMilliseconds = kHungTestMilliseconds;
  RawHttpResponse response;
  EXPECT_FALSE(PerformRawHttpRequest(request, &response));  // the server hangs up after the hello
  const std::string record = server.Record();
  ASSERT_FALSE(record.empty()) << "no TLS ClientHello arrived";
  EXPECT_EQ(OfferedAlpnProtocols(record), std::vector<std::string>{"http/1.1"});
}

}  // namespace
