// Receipts beside peers that send slowly, against the real server over
// loopback: the slowest sender gives way at the connection cap, and a
// receipt posted every second is answered in time while a large body
// trickles in or while tricklers hold every connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "HttpTestClient.h"
#include "RecordingServer.h"

namespace pavix::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

std::string Post(const std::string& body) {
  return "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Head(std::int64_t contentLength) {
  return "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(contentLength) + "\r\n\r\n";
}

bool Answered200(const std::string& response) { return response.rfind("HTTP/1.1 200 OK\r\n", 0) == 0; }

bool WaitFor(const std::function<bool()>& condition, milliseconds patience) {
  const auto giveUp = Clock::now() + patience;
  while (!condition()) {
    if (Clock::now() > giveUp) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return true;
}

struct ReceiptFigures {
  int served = 0;
  int refused = 0;  // any answer but 200, or none
  milliseconds worst{0};
};

// A receipt of a few kilobytes posted every second, `count` times; the
// figures are printed for the record.
ReceiptFigures PostReceiptsEverySecond(std::uint16_t port, int count, const char* beside) {
  std::string body = "[";
  for (int i = 0; i < 600; ++i) body += "27,64,";
  body += "10]";
  const std::string receipt = Post(body);
  ReceiptFigures figures;
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_until(start + seconds(i));
    const auto posted = Clock::now();
    std::string response;
    try {
      response = Exchange(port, receipt);
    } catch (const net::SocketError&) {
    }
    const auto latency = std::chrono::duration_cast<milliseconds>(Clock::now() - posted);
    figures.worst = std::max(figures.worst, latency);
    if (Answered200(response)) {
      ++figures.served;
    } else {
      ++figures.refused;
      ADD_FAILURE() << "receipt " << i << " after " << latency.count() << " ms: " << response.substr(0, 40);
    }
  }
  std::printf("receipts beside %s: %d served, %d refused, worst %lld ms\n", beside, figures.served, figures.refused,
              static_cast<long long>(figures.worst.count()));
  return figures;
}

// Every slot is held by a peer that has sent its head and is sending its
// body: the newcomer takes the place of the slowest, never of a steady one.
TEST(SlowSenders, TheSlowestBodySenderGivesWayAtTheConnectionCap) {
  RecordingServer server;
  server.server.MaxConnections = 4;
  server.server.Limits.slowSenderGrace = milliseconds(300);
  server.server.Limits.slowSenderBytesPerSecond = 1000;
  server.Start();
  const std::string steadyBody(4000, '5');
  net::Socket steady = ConnectTo(server.Port());
  SendAll(steady, Head(static_cast<std::int64_t>(steadyBody.size())));
  // Three tricklers: the oldest has sent 30 bytes of body, the others one
  // each.
  std::vector<net::Socket> tricklers;
  for (const std::string& sent : {std::string(30, '1'), std::string("1"), std::string("1")}) {
    tricklers.push_back(ConnectTo(server.Port()));
    SendAll(tricklers.back(), Head(1000) + sent);
  }
  ASSERT_TRUE(WaitFor([&] { return server.server.OpenConnections() == 4; }, seconds(5)));
  // Some 4000 bytes a second from the steady sender, past the grace.
  std::size_t sent = 0;
  for (; sent < 2400; sent += 100) {
    SendAll(steady, steadyBody.substr(sent, 100));
    std::this_thread::sleep_for(milliseconds(25));
  }
  EXPECT_TRUE(Answered200(Exchange(server.Port(), Post("[[27,64]]"))));
  // The receipt closed the slowest, with the fewest bytes for its age: not
  // the oldest, nor the steady sender.
  EXPECT_TRUE(ServerClosed(tricklers[1]));
  EXPECT_FALSE(ClosedByServer(tricklers[0]));
  EXPECT_FALSE(ClosedByServer(tricklers[2]));
  SendAll(steady, steadyBody.substr(sent));
  EXPECT_TRUE(Answered200(ReadToEnd(steady)));
  const auto seen = server.Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen.back().body, steadyBody);
}

// One peer declares the largest body allowed and sends it at 20 KB a
// second; receipts beside it are answered at once, and it is not closed.
TEST(SlowSenders, ReceiptsAreServedBesideALargeBodySentSlowly) {
  RecordingServer server;
  server.Start();
  const std::int64_t declared = server.server.Limits.maxBodySize;
  net::Socket large = ConnectTo(server.Port());
  SendAll(large, Head(declared));
  std::jthread sender([&large, declared](std::stop_token stop) {
    const std::string piece(2000, '0');
    std::int64_t sent = 0;
    const auto start = Clock::now();
    for (int tick = 1; !stop.stop_requested() && sent + 2000 < declared; ++tick) {
      SendAll(large, piece);
      sent += 2000;
      std::this_thread::sleep_until(start + milliseconds(100) * tick);
    }
  });
  const ReceiptFigures figures = PostReceiptsEverySecond(server.Port(), 16, "a 4 MiB body at 20 KB/s");
  EXPECT_FALSE(ClosedByServer(large));
  sender.request_stop();
  sender.join();
  EXPECT_EQ(figures.served, 16);
  EXPECT_LT(figures.worst, seconds(1));
}

// 300 peers that send their heads and then a byte every 20 s, each
// reconnecting as soon as the server closes it: more than the connection
// cap, so they keep taking each other's places. Receipts still get theirs.
TEST(SlowSenders, ReceiptsAreServedWhileTricklersHoldEveryConnection) {
  RecordingServer server;
  server.Start();
  const std::uint16_t port = server.Port();
  constexpr std::size_t kTricklers = 300;
  constexpr int kOpenedPerTick = 10;
  std::atomic<int> connects{0};
  std::jthread driver([port, &connects](std::stop_token stop) {
    struct Trickler {
      net::Socket socket;
      Clock::time_point lastByte;
    };
    std::vector<Trickler> peers(kTricklers);
    net::StopSignal stopped;
    const std::stop_callback raise(stop, [&stopped] { stopped.Raise(); });
    const std::string head = Head(1000);
    while (!stop.stop_requested()) {
      const auto now = Clock::now();
      int newThisTick = 0;
      for (Trickler& peer : peers) {
        if (stop.stop_requested()) break;
        try {
          if (peer.socket.IsOpen() && ClosedByServer(peer.socket)) peer.socket.Close();
          if (!peer.socket.IsOpen()) {
            // At most kOpenedPerTick new connections a tick, 200 a second.
            if (++newThisTick > kOpenedPerTick) continue;
            peer.socket = net::Socket::Connect("127.0.0.1", port, seconds(2), stopped);
            ++connects;
            SendAll(peer.socket, head + "1");
            peer.lastByte = now;
          } else if (now - peer.lastByte >= seconds(20) && peer.socket.Send("1", 1) == 1) {
            peer.lastByte = now;
          }
        } catch (const net::SocketError&) {
          peer.socket.Close();
        }
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
  });
  const bool full =
      WaitFor([&] { return server.server.OpenConnections() == server.server.MaxConnections; }, seconds(10));
  ASSERT_TRUE(full) << server.server.OpenConnections() << " open after " << connects.load() << " connects";
  ASSERT_TRUE(WaitFor([&] { return connects.load() >= static_cast<int>(kTricklers); }, seconds(10)));
  const int connectsBefore = connects.load();
  const ReceiptFigures figures = PostReceiptsEverySecond(port, 16, "300 tricklers");
  const int reconnects = connects.load() - connectsBefore;
  driver.request_stop();
  driver.join();
  std::printf("tricklers reconnected %d times while the receipts were posted\n", reconnects);
  EXPECT_GT(reconnects, 0);  // they were closed and came back: the load was there
  EXPECT_EQ(figures.served, 16);
  EXPECT_LT(figures.worst, seconds(1));
}

}  // namespace
}  // namespace pavix::test
