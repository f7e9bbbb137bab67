/*
 * Helpers for tests that send raw bytes to a server over a net::Socket and collect the reply.
 * ConnectTo and SendAll open a connection and push a request. The readers differ in how long they
 * wait: ReadToEnd and ServerClosed wait up to kClientPatience in all, ReadSome waits only for the
 * first bytes, and ClosedByServer does not wait. WithoutDate masks the Date value so responses can
 * be compared.
 */
#include "HttpTestClient.h"

#include <gtest/gtest.h>

#include <regex>

namespace pavix::test {

net::Socket ConnectTo(std::uint16_t port, const std::string& host) { return net::Socket::Connect(host, port); }

void SendAll(net::Socket& socket, const std::string& bytes) {
  // Any result other than Ready, such as kClientPatience running out, becomes a SocketError, so
  // the test fails at the send.
  if (socket.SendAll(bytes.data(), bytes.size(), kClientPatience, nullptr) != net::WaitResult::Ready) {
    throw net::SocketError("the server does not take the request");
  }
}

std::string ReadSome(net::Socket& socket, std::chrono::milliseconds patience) {
  std::string received;
  char buffer[4096];
  if (socket.WaitReadable(patience, nullptr) != net::WaitResult::Ready) return received;
  // Drains only what has already arrived. The loop stops when Receive returns no value, or returns
  // 0 at the end of the stream, so bytes still in flight are not waited for.
  while (auto got = socket.Receive(buffer, sizeof buffer)) {
    if (*got == 0) break;
    received.append(buffer, *got);
  }
  return received;
}

std::string ReadToEnd(net::Socket& socket) {
  std::string received;
  char buffer[4096];
  // One deadline covers the whole read, so a server that trickles bytes cannot stretch the wait
  // past kClientPatience.
  const auto deadline = std::chrono::steady_clock::now() + kClientPatience;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || socket.WaitReadable(left, nullptr) != net::WaitResult::Ready) return received + "<no end>";
    std::optional<std::size_t> got;
    try {
      got = socket.Receive(buffer, sizeof buffer);
    } catch (const net::SocketError&) {
      return received;  // reset: the end as well
    }
    if (!got) continue;
    if (*got == 0) return received;
    received.append(buffer, *got);
  }
}

bool ServerClosed(net::Socket& socket) {
  const std::string rest = ReadToEnd(socket);
  return rest.find("<no end>") == std::string::npos;
}

std::string Exchange(std::uint16_t port, const std::string& request) {
  net::Socket socket = ConnectTo(port);
  SendAll(socket, request);
  return ReadToEnd(socket);
}

std::string WithoutDate(const std::string& response) {
  static const std::regex date("\r\nDate: ([^\r]*)\r\n");
  static const std::regex rfc1123(
      "(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} "
      "\\d\\d:\\d\\d:\\d\\d GMT");
  std::smatch match;
  if (!std::regex_search(response, match, date)) return response;
  // A malformed value adds a test failure but is still masked. Only the first Date header is
  // replaced.
  EXPECT_TRUE(std::regex_match(match[1].str(), rfc1123)) << match[1].str();
  return match.prefix().str() + "\r\nDate: *\r\n" + match.suffix().str();
}

bool ClosedByServer(net::Socket& socket) {
  // With a zero wait, a connection that has nothing to read counts as still open.
  if (socket.WaitReadable(std::chrono::milliseconds(0), nullptr) != net::WaitResult::Ready) return false;
  char byte = 0;
  try {
    const auto got = socket.Receive(&byte, 1);
    return got && *got == 0;
  } catch (const net::SocketError&) {
    return true;  // reset
  }
}

}  // namespace pavix::test
