// The cloud print channel with the service's own intervals against peers
// that misbehave for a minute: ones that accept, send one frame and close,
// and one that accepts and then goes quiet. Each test takes about a minute; CTest
// runs them as separate entries so they can run side by side.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "EventLoopDispatcher.h"
#include "RecordingSpooler.h"
#include "TestSupport.h"
#include "WebSocketScriptedServer.h"
#include "WebSocketTestUi.h"
#include "uCommon.h"
#include "uRuzadOridova.h"
#include "uTexts.h"

namespace pavix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::ScriptedPeer;
using test::ScriptedServer;

class RuzadOridovaRealTimingTest : public ::testing::Test {
 protected:
  RuzadOridovaRealTimingTest() {
    NameValueList settings;
    settings.Add("ESN", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    settings.Add("PrinterName", "Receipt");
    EXPECT_TRUE(WriteSettings(settings));
    channel_ = MakeStarted<TRuzadOridova>([this](const std::string& line) { log_.push_back(line); }, ui_, spooler_);
    channel_->Running = true;
    channel_->StartChannel();
  }

  ~RuzadOridovaRealTimingTest() override {
    channel_->Running = false;
    channel_->StopChannel();
    channel_.reset();
  }

  test::FreshSettingsStore store_;
  platform::RecordingSpooler spooler_{{"Receipt"}};
  ScriptedServer server_;
  test::ScopedEnv host_{"PAVIX_CLOUD_HOST", "127.0.0.1"};
  test::ScopedEnv port_{"PAVIX_CLOUD_PORT", std::to_string(server_.Port())};
  platform::EventLoopDispatcher ui_;
  std::vector<std::string> log_;
  std::unique_ptr<TRuzadOridova> channel_;
};

// Peers that accept, send one frame and close. Only a job that printed
// proves the link works; after it the next attempt still waits the first
// delay, so even a peer that prints and closes every time is dialled about
// once a second.
struct FlappingPeer {
  const char* name;
  std::string frame;
  int atMost;   // connections in the minute
  int atLeast;  // at least this many, so that the bound means something
};

class FlappingPeerTest : public RuzadOridovaRealTimingTest, public ::testing::WithParamInterface<FlappingPeer> {};

TEST_P(FlappingPeerTest, SeesAtMostAboutOneConnectionASecond) {
  const FlappingPeer& c = GetParam();
  int connections = 0;
  platform::RunServingUi(ui_, [&] {
    const auto end = Clock::now() + 60s;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
      auto peer = server_.Accept(std::chrono::duration_cast<std::chrono::milliseconds>(end - now));
      if (!peer) break;
      ++connections;
      peer->AcceptHandshake();
      peer->Send(test::ServerFrame(0x1, c.frame));
    }  // each peer closes as the next is awaited
  });
  std::cout << c.name << ": connections in 60 s: " << connections << "\n";
  RecordProperty("connections", connections);
  EXPECT_GE(connections, c.atLeast);
  EXPECT_LE(connections, c.atMost);
  std::vector<std::string> outages;
  const std::string lost = texts::ToSystemCodePage(texts::kCloudLinkLost);
  const std::string back = texts::ToSystemCodePage(texts::kCloudLinkRestored);
  for (const auto& line : log_) {
    if (line == lost || line == back) outages.push_back(line);
  }
  ASSERT_FALSE(outages.empty());
  EXPECT_EQ(outages[0], lost);
  if (c.atMost <= 10) {
    EXPECT_EQ(outages, std::vector<std::string>{lost});
  }
}

// Delays of 1, 2, 4, 8, 16 and 32 s (each a fifth either way) leave room
// for about six attempts in a minute.
INSTANTIATE_TEST_SUITE_P(Peers, FlappingPeerTest,
                         ::testing::Values(FlappingPeer{"o", "o", 10, 2},
                                           FlappingPeer{"NotAJob", R"({"Model":2,"Data":"[[1]]","MN":1})", 10, 2},
                                           FlappingPeer{"PrintedJob", R"({"Model":1,"Data":"[[1]]","MN":1})", 66, 30}),
                         [](const ::testing::TestParamInfo<FlappingPeer>& info) { return info.param.name; });

TEST_F(RuzadOridovaRealTimingTest, AServiceThatGoesQuietIsRedialledWithinAMinute) {
  std::unique_ptr<ScriptedPeer> quiet;
  std::unique_ptr<ScriptedPeer> next;
  Clock::time_point quietSince;
  platform::RunServingUi(ui_, [&] {
    quiet = server_.Accept(10s);
    if (!quiet) return;
    quiet->AcceptHandshake();
    quietSince = Clock::now();
    next = server_.Accept(90s);
  });
  ASSERT_TRUE(quiet);
  ASSERT_TRUE(next);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - quietSince);
  std::cout << "redialled after " << took.count() << " ms of silence\n";
  RecordProperty("redialled_after_ms", static_cast<int>(took.count()));
  EXPECT_LT(took, 60s);
  EXPECT_EQ(log_, std::vector<std::string>{texts::ToSystemCodePage(texts::kCloudErrorPrefix) +
                                           "HeartBeat Timeout exceeded."});
}

}  // namespace
}  // namespace pavix
