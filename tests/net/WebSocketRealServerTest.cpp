// The WebSocket client against an independent, real WebSocket server: the
// server must accept its handshake and frames, and the client must take the
// server's messages, fragments, pings and close.
#include <gtest/gtest.h>

#include "EventLoopDispatcher.h"
#include "WebSocketClient.h"
#include "WebSocketPythonServer.h"
#include "WebSocketTestUi.h"

namespace pavix::net {
namespace {

using test::PythonWebSocketServer;

class WebSocketRealServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made per test. When the server did not come up, the macro ends SetUp by skipping, or by
    // failing where the server is required, so the body never runs against port 0.
    server_ = std::make_unique<PythonWebSocketServer>();
    PAVIX_NEED_PYTHON_SERVER(*server_);
    client_.Host = "127.0.0.1";
    client_.Port = server_->Port();
    // Without a leading slash here, the server still reports the path as /web/socket?guid=ABC&v=1,
    // as checked below.
    client_.Options.Parameters = "web/socket?guid=ABC&v=1";
    client_.OnConnect = [this](WebSocketConnection*) { events_.push_back("connect"); };
    client_.OnDisconnect = [this](WebSocketConnection*, std::uint16_t code) {
      events_.push_back("disconnect " + std::to_string(code));
    };
    client_.OnMessage = [this](WebSocketConnection*, const std::string& text) { events_.push_back("message " + text); };
    client_.OnError = [this](WebSocketConnection*, const std::string& text) { events_.push_back("error " + text); };
  }

  // Next blocks this thread, so it runs inside RunServingUi, which keeps the UI loop serving the
  // client's work while the report is awaited.
  std::optional<std::string> Report(const std::string& prefix) {
    std::optional<std::string> report;
    platform::RunServingUi(ui_, [&] { report = server_->Next(prefix); });
    return report;
  }
  bool WaitForEvents(std::size_t count) {
    return test::ServeUntil(ui_, [&] { return events_.size() >= count; });
  }

  platform::EventLoopDispatcher ui_;
  std::unique_ptr<PythonWebSocketServer> server_;
  WebSocketClient client_{ui_};
  std::vector<std::string> events_;
};

TEST_F(WebSocketRealServerTest, TalksWithARealServerBothWays) {
  client_.SetActive(true);
  ASSERT_TRUE(WaitForEvents(1));
  ASSERT_EQ(events_, std::vector<std::string>{"connect"});
  EXPECT_EQ(Report("connect "), "connect /web/socket?guid=ABC&v=1");

  // 307 bytes (1 + 2 + 4 + 300), over 125, so the frame takes the 16-bit extended length; the
  // empty text after it gives a frame with no payload.
  const std::string text = "h\xC3\xA9llo " + std::string(300, 'x');
  client_.SendText(text);
  client_.SendText("");
  EXPECT_EQ(Report("text "), "text " + PythonWebSocketServer::Hex(text));
  // Reports are handed out oldest first, so this prefix, which the first report also matches, gets
  // the empty text's report.
  EXPECT_EQ(Report("text"), "text ");

  server_->Command("send " + PythonWebSocketServer::Hex("job \xE2\x9C\x93"));
  server_->Command("sendparts " + PythonWebSocketServer::Hex("one ") + " " + PythonWebSocketServer::Hex("two ") + " " +
                   PythonWebSocketServer::Hex("three"));
  server_->Command("ping " + PythonWebSocketServer::Hex("are you there"));
  EXPECT_EQ(Report("pong"), "pong");
  // Three events: the connect and two messages, the three fragments joined into one.
  ASSERT_TRUE(WaitForEvents(3));
  EXPECT_EQ(events_[1], "message job \xE2\x9C\x93");
  EXPECT_EQ(events_[2], "message one two three");

  server_->Command("close 1001");
  EXPECT_EQ(Report("closed "), "closed 1000");  // the client's answer
  ASSERT_TRUE(WaitForEvents(4));
  // The disconnect carries the server's code 1001, not the 1000 the client answered with.
  EXPECT_EQ(events_[3], "disconnect 1001");
  EXPECT_FALSE(client_.Active());
}

}  // namespace
}  // namespace pavix::net
