// The cloud print channel with the service's own intervals against peers
// that misbehave for a minute: one that accepts, says "o" and closes, and one
// that accepts and then goes quiet. Each test takes about a minute; CTest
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
    channel = MakeStarted<TRuzadOridova>([this](const std::string& line) { log.push_back(line); }, ui);
    channel->Running = true;
    channel->StartChannel();
  }

  ~RuzadOridovaRealTimingTest() override {
    channel->Running = false;
    channel->StopChannel();
    channel.reset();
  }

  test::FreshSettingsStore store;
  platform::RecordingSpooler spooler{{"Receipt"}};
  platform::ScopedSpoolerOverride useSpooler{spooler};
  ScriptedServer server;
  test::ScopedEnv host{"PAVIX_CLOUD_HOST", "127.0.0.1"};
  test::ScopedEnv port{"PAVIX_CLOUD_PORT", std::to_string(server.Port())};
  platform::EventLoopDispatcher ui;
  std::vector<std::string> log;
  std::unique_ptr<TRuzadOridova> channel;
};

TEST_F(RuzadOridovaRealTimingTest, AFlappingServiceSeesAtMostAboutOneConnectionASecond) {
  int connections = 0;
  platform::RunServingUi(ui, [&] {
    const auto end = Clock::now() + 60s;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
      auto peer = server.Accept(std::chrono::duration_cast<std::chrono::milliseconds>(end - now));
      if (!peer) break;
      ++connections;
      peer->AcceptHandshake();
      peer->Send(test::ServerFrame(0x1, "o"));
    }  // each peer closes as the next is awaited
  });
  std::cout << "connections in 60 s: " << connections << "\n";
  RecordProperty("connections", connections);
  EXPECT_GE(connections, 2);
  EXPECT_LE(connections, 60);
  EXPECT_EQ(log, std::vector<std::string>{texts::ToSystemCodePage(texts::kCloudLinkLost)});
}

TEST_F(RuzadOridovaRealTimingTest, AServiceThatGoesQuietIsRedialledWithinAMinute) {
  std::unique_ptr<ScriptedPeer> quiet;
  std::unique_ptr<ScriptedPeer> next;
  Clock::time_point quietSince;
  platform::RunServingUi(ui, [&] {
    quiet = server.Accept(10s);
    if (!quiet) return;
    quiet->AcceptHandshake();
    quietSince = Clock::now();
    next = server.Accept(90s);
  });
  ASSERT_TRUE(quiet);
  ASSERT_TRUE(next);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - quietSince);
  std::cout << "redialled after " << took.count() << " ms of silence\n";
  RecordProperty("redialled_after_ms", static_cast<int>(took.count()));
  EXPECT_LT(took, 60s);
  EXPECT_EQ(
      log, std::vector<std::string>{texts::ToSystemCodePage(texts::kCloudErrorPrefix) + "HeartBeat Timeout exceeded."});
}

}  // namespace
}  // namespace pavix
