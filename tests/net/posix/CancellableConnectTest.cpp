// The client connect that resolves names: it must give up on time and end
// at once when its owner closes, also while the peer never answers. A
// listener whose queue is full drops the handshakes that come after (Linux
// and other BSD-socket systems; Winsock refuses them instead).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Socket.h"

namespace pavix::test {
namespace {

using namespace std::chrono;
using Clock = steady_clock;

// Connections that fill `listener`'s queue until one no longer gets through
// within `patience`; false when every one got through.
bool FillQueue(const net::Socket& listener, std::vector<net::Socket>& held, milliseconds patience) {
  net::StopSignal never;
  for (int i = 0; i < 16; ++i) {
    try {
      held.push_back(net::Socket::Connect("127.0.0.1", listener.LocalPort(), patience, never));
    } catch (const net::SocketError& error) {
      EXPECT_EQ(std::string(error.what()), "connect timed out");
      return true;
    }
  }
  return false;
}

TEST(CancellableConnect, ResolvesANameAndReportsARefusal) {
  net::StopSignal never;
  std::uint16_t port = 0;
  {
    net::Socket listener = net::Socket::Listen(net::IpFamily::V4, 0, 4);
    port = listener.LocalPort();
    net::Socket client = net::Socket::Connect("localhost", port, seconds(5), never);
    EXPECT_TRUE(client.IsOpen());
    EXPECT_TRUE(listener.Accept(seconds(5), never).has_value());
  }
  try {
    net::Socket::Connect("127.0.0.1", port, seconds(5), never);
    ADD_FAILURE() << "connected to a closed port";
  } catch (const net::SocketError& error) {
    EXPECT_EQ(std::string(error.what()).rfind("connect failed (socket error ", 0), 0u) << error.what();
  }
}

TEST(CancellableConnect, AConnectThatGetsNoAnswerEndsAtOnceWhenStopped) {
  net::Socket listener = net::Socket::Listen(net::IpFamily::V4, 0, 0);
  std::vector<net::Socket> held;
  ASSERT_TRUE(FillQueue(listener, held, milliseconds(300))) << "the listener's queue never filled";

  net::StopSignal stop;
  std::thread closer([&] {
    std::this_thread::sleep_for(milliseconds(200));
    stop.Raise();
  });
  const auto started = Clock::now();
  std::string failure;
  try {
    net::Socket::Connect("127.0.0.1", listener.LocalPort(), net::kNoTimeLimit, stop);
  } catch (const net::SocketError& error) {
    failure = error.what();
  }
  const auto took = Clock::now() - started;
  closer.join();
  EXPECT_EQ(failure, "connect cancelled");
  EXPECT_LT(took, seconds(2));
}

}  // namespace
}  // namespace pavix::test
