// The cloud print channel against a real WebSocket server standing in for
// the cloud print service: it records the identity, pushes a job, goes away
// and comes back.
#include <gtest/gtest.h>

#include "EventLoopDispatcher.h"
#include "RecordingSpooler.h"
#include "TestSupport.h"
#include "WebSocketPythonServer.h"
#include "WebSocketTestUi.h"
#include "uCommon.h"
#include "uRuzadOridova.h"

namespace pavix {
namespace {

using namespace std::chrono_literals;
using test::PythonWebSocketServer;

// Stored as ESN. The channel puts it in the connect query and sends it as the payload of each
// keep-alive text frame, as checked below.
constexpr const char* kEsn = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

TEST(RuzadOridovaRealServerTest, PrintsPushedJobsAndComesBackWhenTheServerDoes) {
  test::FreshSettingsStore store;
  NameValueList settings;
  settings.Add("ESN", kEsn);
  settings.Add("PrinterName", "Receipt");
  ASSERT_TRUE(WriteSettings(settings));
  platform::RecordingSpooler spooler{{"Receipt"}};
  platform::EventLoopDispatcher ui;

  auto server = std::make_unique<PythonWebSocketServer>();
  PAVIX_NEED_PYTHON_SERVER(*server);
  const std::uint16_t port = server->Port();
  test::ScopedEnv host("PAVIX_CLOUD_HOST", "127.0.0.1");
  test::ScopedEnv portSetting("PAVIX_CLOUD_PORT", std::to_string(port));
  TRuzadOridova::Timing timing;
  // Short intervals, so that two keep-alives and the redial after the restart fit within the
  // test's waits.
  timing.keepAlive = 200ms;
  timing.retryFirst = 100ms;
  timing.retryMax = 400ms;
  std::vector<std::string> log;
  auto channel = MakeStarted<TRuzadOridova>([&](const std::string& line) { log.push_back(line); }, ui, spooler, timing);
  // Running is set before StartChannel, mirroring how it is cleared before StopChannel at the end.
  channel->Running = true;
  channel->StartChannel();
  // Waits for the server's next line that starts with prefix, while the UI dispatcher keeps
  // handling the channel's events. Gives "(none)" when Next returns nothing.
  const auto report = [&](PythonWebSocketServer& on, const std::string& prefix) {
    std::optional<std::string> line;
    platform::RunServingUi(ui, [&] { line = on.Next(prefix); });
    return line.value_or("(none)");
  };

  EXPECT_EQ(report(*server, "connect "),
            std::string("connect /web/ruzadoridova/RuzadOridovaSocket?guid=") + kEsn + "&printerver=V1.0");
  EXPECT_EQ(report(*server, "text "), "text " + PythonWebSocketServer::Hex(kEsn));
  // A second identical frame shows the identity is sent every keep-alive interval, not only after
  // connecting.
  EXPECT_EQ(report(*server, "text "), "text " + PythonWebSocketServer::Hex(kEsn));

  // The job's MN of 2 yields two documents. The "o" frame after it adds none, as the exact count
  // below checks.
  server->Command("send " + PythonWebSocketServer::Hex(R"({"Model":1,"Data":"[[27,64]]","MN":2})"));
  server->Command("send " + PythonWebSocketServer::Hex("o"));
  EXPECT_TRUE(test::ServeUntil(ui, [&] { return spooler.Documents().size() >= 2; }));
  EXPECT_EQ(spooler.Documents().size(), 2u);

  server.reset();                                          // the cloud goes away ...
  // The new server must take the same port, because the channel keeps dialling the port it read
  // from PAVIX_CLOUD_PORT.
  server = std::make_unique<PythonWebSocketServer>(port);  // ... and comes back
  ASSERT_EQ(server->Port(), port) << server->Problem();
  // After the redial, only the path's start is compared.
  EXPECT_EQ(report(*server, "connect ").rfind("connect /web/ruzadoridova/", 0), 0u);
  EXPECT_EQ(report(*server, "text "), "text " + PythonWebSocketServer::Hex(kEsn));

  // Running is cleared first, so the ending link is not treated as a failure to redial.
  channel->Running = false;
  channel->StopChannel();
  EXPECT_EQ(report(*server, "closed "), "closed 1006");  // closed without a close frame
  channel.reset();
}

}  // namespace
}  // namespace pavix
