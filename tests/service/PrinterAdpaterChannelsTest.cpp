// The service controller with the real channels: a local start listens and
// prints what is posted, a taken port fails the start, and a cloud start
// connects to a scripted cloud service on loopback and prints what it pushes.
// The test thread is the UI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "EventLoopDispatcher.h"
#include "HttpTestClient.h"
#include "RecordingSpooler.h"
#include "Socket.h"
#include "TestSupport.h"
#include "WebSocketScriptedServer.h"
#include "WebSocketTestUi.h"
#include "uCommon.h"
#include "uLocalPrinter.h"
#include "uPrinter.h"
#include "uRuzadOridova.h"
#include "uTexts.h"

namespace pavix {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Stored as ESN in the settings; the cloud channel sends it as the guid in its request line.
constexpr const char* kEsn = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

// Log lines arrive in the system code page, so the expected texts are converted the same way.
std::string Line(std::string_view text) { return texts::ToSystemCodePage(text); }

class PrinterAdpaterChannelsTest : public ::testing::Test {
 protected:
  // The settings are written before any start, so StartService reads this printer, port and ESN.
  PrinterAdpaterChannelsTest() {
    NameValueList settings;
    settings.Add("PrinterName", "receipt");
    settings.Add("LocalPort", "0");  // a free port
    settings.Add("ESN", kEsn);
    EXPECT_TRUE(WriteSettings(settings));
    controller_.LogCallback = [this](const std::string& line) { log_.push_back(line); };
  }

  // Writes only LocalPort, and it takes effect at the next StartService. The ASSERT leaves just
  // this helper when it fails.
  static void StorePort(std::uint16_t port) {
    NameValueList settings;
    settings.Add("LocalPort", std::to_string(port));
    ASSERT_TRUE(WriteSettings(settings));
  }

  // A loopback port nothing listens on now.
  static std::uint16_t FreePort() { return net::Socket::Listen(net::IpFamily::V4, 0, 1).LocalPort(); }

  static void SetMode(const std::string& printerType) {
    NameValueList settings;
    settings.Add("PrinterType", printerType);
    ASSERT_TRUE(WriteSettings(settings));
  }

  // Posts from another thread while this, the UI thread, serves the log.
  std::string Exchange(std::uint16_t port, const std::string& request) {
    std::string response;
    std::atomic<bool> done{false};
    // The client blocks on its socket, so it runs on its own thread while this thread serves the
    // UI queue the controller works on.
    std::thread client([&] {
      response = test::Exchange(port, request);
      done = true;
      // Queues an empty task after done is set, so the serving loop processes one more task and
      // sees done as true.
      ui_.Post([] {});
    });
    ui_.ServeUntil([&] { return done.load(); });
    // Joined only after done, so response is fully written before it is read.
    client.join();
    return response;
  }

  std::vector<std::vector<Bytes>> Documents() const {
    std::vector<std::vector<Bytes>> writes;
    for (const auto& document : spooler_.Documents()) writes.push_back(document.writes);
    return writes;
  }

  // store_ is declared first so the settings store exists before the controller. controller_ is
  // declared last, so it is destroyed before the ui_ and spooler_ it refers to.
  test::FreshSettingsStore store_;
  platform::RecordingSpooler spooler_{{"Receipt"}};
  platform::EventLoopDispatcher ui_;
  std::vector<std::string> log_;
  TPrinterAdpater controller_{ui_, spooler_};
};

TEST_F(PrinterAdpaterChannelsTest, ALocalStartListensAndPrintsWhatIsPosted) {
  // "2" selects the local channel; only "1" selects the cloud.
  SetMode("2");
  controller_.StartService();
  auto* local = dynamic_cast<TLocalPrinter*>(controller_.CurrentChannel());
  ASSERT_NE(local, nullptr);
  // The stored port is 0, so the real port is read from the listening channel.
  const std::uint16_t port = local->ListeningPort();
  const std::string body = "[[27,64]]";
  const std::string response = Exchange(port,
                                        "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                        "Content-Length: " +
                                            std::to_string(body.size()) + "\r\n\r\n" + body);
  // The body after the blank line that ends the headers is the local success text.
  EXPECT_EQ(response.substr(response.find("\r\n\r\n") + 4), LocalPrintSuccessText());
  EXPECT_EQ(Documents(), (std::vector<std::vector<Bytes>>{{{27, 64}}}));
  controller_.StopService();
  // After the stop nothing listens on that port any more.
  EXPECT_THROW(test::ConnectTo(port), net::SocketError);
  EXPECT_EQ(log_, (std::vector<std::string>{Line(texts::kServiceStarted), Line(texts::kLocalJobReceived),
                                            Line(texts::kLocalJobSent), Line(texts::kServiceStopped)}));
}

TEST_F(PrinterAdpaterChannelsTest, ATakenPortLogsTheBindErrorAndServesOnceThePortIsFree) {
  SetMode("2");
  controller_.StartService();
  // The first controller holds this port, and the second is set up to ask for the same one.
  const std::uint16_t taken = dynamic_cast<TLocalPrinter&>(*controller_.CurrentChannel()).ListeningPort();
  StorePort(taken);

  // The third argument is the retry interval, kept short so the retry comes quickly.
  TPrinterAdpater second(ui_, spooler_, 50ms);
  std::vector<std::string> secondLog;
  second.LogCallback = [&](const std::string& line) { secondLog.push_back(line); };
  second.StartService();
  ASSERT_NE(second.CurrentChannel(), nullptr);
  // The channel is made and kept current but is not running, and the controller keeps retrying.
  EXPECT_FALSE(second.CurrentChannel()->Running);
  EXPECT_EQ(second.State(), TPrinterAdpater::ServiceState::Retrying);
  const std::vector<std::string> failed{
      Line(texts::kServiceStartFailedPrefix) + "Could not bind socket. Address and port are already in use.",
      Line(texts::kServiceWillRetry)};
  EXPECT_EQ(secondLog, failed);
  // Once the port is free the same channel serves, by itself.
  TPrinterbase* const channel = second.CurrentChannel();
  // Stopping the first controller frees the port, and the retry on the UI queue then binds it.
  controller_.StopService();
  ASSERT_TRUE(test::ServeUntil(ui_, [&] { return second.State() == TPrinterAdpater::ServiceState::Serving; }));
  EXPECT_EQ(second.CurrentChannel(), channel);
  std::vector<std::string> served = failed;
  served.push_back(Line(texts::kServiceStarted));
  EXPECT_EQ(secondLog, served);
  EXPECT_EQ(Exchange(taken, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").substr(0, 15), "HTTP/1.1 200 OK");
}

// What the settings dialog's save and restart does with a new port.
TEST_F(PrinterAdpaterChannelsTest, ARestartAfterANewPortServesTheNewPortAndNotTheOld) {
  SetMode("2");
  controller_.StartService();
  const std::uint16_t old = dynamic_cast<TLocalPrinter&>(*controller_.CurrentChannel()).ListeningPort();
  controller_.StopService();
  // A port that was bound and then released; it must differ from the old one for the check to mean
  // anything.
  const std::uint16_t fresh = FreePort();
  ASSERT_NE(fresh, old);
  StorePort(fresh);
  controller_.StartService();
  EXPECT_EQ(dynamic_cast<TLocalPrinter&>(*controller_.CurrentChannel()).ListeningPort(), fresh);
  EXPECT_EQ(Exchange(fresh, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").substr(0, 15), "HTTP/1.1 200 OK");
  // The old port is closed after the restart.
  EXPECT_THROW(test::ConnectTo(old), net::SocketError);
}

TEST_F(PrinterAdpaterChannelsTest, ACloudStartConnectsAndPrintsWhatTheCloudPushes) {
  test::ScriptedServer server;
  // These variables point the cloud channel at the scripted server on loopback.
  test::ScopedEnv host{"PAVIX_CLOUD_HOST", "127.0.0.1"};
  test::ScopedEnv port{"PAVIX_CLOUD_PORT", std::to_string(server.Port())};
  SetMode("1");
  controller_.StartService();
  ASSERT_NE(dynamic_cast<TRuzadOridova*>(controller_.CurrentChannel()), nullptr);
  std::unique_ptr<test::ScriptedPeer> peer;
  std::string request;
  // Accepts, reads the request and answers it while the UI thread keeps serving the channel.
  platform::RunServingUi(ui_, [&] {
    peer = server.Accept(10s);
    if (!peer) return;
    request = peer->ReadRequest();
    peer->Send(test::ScriptedPeer::AnswerFor(request));
  });
  ASSERT_TRUE(peer);
  EXPECT_EQ(request.substr(0, request.find("\r\n")),
            std::string("GET /web/ruzadoridova/RuzadOridovaSocket?guid=") + kEsn + "&printerver=V1.0 HTTP/1.1");
  // A text frame (opcode 0x1) whose Data field carries the job as JSON text.
  peer->Send(test::ServerFrame(0x1, R"({"Model":1,"Data":"[[27,64]]","MN":1})"));
  // Three lines mean started, received and sent, so the job has been printed.
  ASSERT_TRUE(test::ServeUntil(ui_, [&] { return log_.size() >= 3; }));
  EXPECT_EQ(Documents(), (std::vector<std::vector<Bytes>>{{{27, 64}}}));
  controller_.StopService();
  bool ended = false;
  // After the stop the peer sees its connection end.
  platform::RunServingUi(ui_, [&] { ended = peer->WaitForEnd(); });
  EXPECT_TRUE(ended);
  EXPECT_EQ(log_, (std::vector<std::string>{Line(texts::kServiceStarted), Line(texts::kCloudJobReceived),
                                            Line(texts::kCloudJobSent), Line(texts::kServiceStopped)}));
}

}  // namespace
}  // namespace pavix
