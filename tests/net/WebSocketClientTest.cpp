// The WebSocket client against a scripted server on loopback: the opening
// request and the answer checks, frames both ways, closing, heartbeat and
// the order of events on the UI thread.
#include "WebSocketClient.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Base64.h"
#include "EventLoopDispatcher.h"
#include "WebSocketScriptedServer.h"
#include "WebSocketTestUi.h"

namespace pavix::net {
namespace {

using namespace std::chrono_literals;
using test::ClientFrame;
using test::ScriptedPeer;
using test::ScriptedServer;
using test::ServerFrame;

// Builds a server close frame whose payload is the code in network byte order followed by the
// reason. For example, 1001 gives the bytes 0x03 0xE9 and then "going away".
std::string CloseFrame(std::uint16_t code, const std::string& reason = "") {
  return ServerFrame(0x8, std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)} + reason);
}

// Reads the first two payload bytes as a big-endian code. A payload shorter than two bytes yields
// 0, so a close frame without a code compares as 0. Each byte is cast to uint8_t before the shift,
// so a byte such as 0xE9 held in a signed char is not sign-extended into the upper bits.
std::uint16_t CodeOf(const ClientFrame& frame) {
  if (frame.payload.size() < 2) return 0;
  return static_cast<std::uint16_t>((static_cast<std::uint8_t>(frame.payload[0]) << 8) |
                                    static_cast<std::uint8_t>(frame.payload[1]));
}

// Every handler appends one short line to events_, so each test can compare the exact sequence and
// order of what the client reported. Members are built in declaration order, so ui_ and server_
// exist before client_ is constructed with ui_. Members are destroyed in reverse order, so client_
// goes first.
class WebSocketClientTest : public ::testing::Test {
 protected:
  WebSocketClientTest() {
    client_.Host = "127.0.0.1";
    client_.Port = server_.Port();
    client_.Options.Parameters = "/web/socket?guid=X";
    client_.OnConnect = [this](WebSocketConnection*) { events_.push_back("connect"); };
    client_.OnDisconnect = [this](WebSocketConnection*, std::uint16_t code) {
      events_.push_back("disconnect " + std::to_string(code));
    };
    client_.OnMessage = [this](WebSocketConnection*, const std::string& text) { events_.push_back("message " + text); };
    client_.OnBinary = [this](WebSocketConnection*, const std::string& data) { events_.push_back("binary " + data); };
    client_.OnError = [this](WebSocketConnection*, const std::string& text) { events_.push_back("error " + text); };
    client_.OnException = [this](WebSocketConnection*, const std::string& text) {
      events_.push_back("exception " + text);
    };
  }

  // Connects and completes the handshake; the peer is the server's side.
  std::unique_ptr<ScriptedPeer> Open() {
    events_.clear();
    client_.SetActive(true);
    auto peer = server_.Accept();
    if (!peer) return nullptr;
    peer->AcceptHandshake();
    EXPECT_TRUE(WaitForEvents(1));
    EXPECT_EQ(events_, std::vector<std::string>{"connect"});
    events_.clear();
    return peer;
  }

  // Events are pushed by handlers that run while ServeUntil serves the UI dispatcher, so events_
  // only grows inside this wait.
  bool WaitForEvents(std::size_t count) {
    return test::ServeUntil(ui_, [&] { return events_.size() >= count; });
  }
  // The rfind at position 0 is a prefix test. It matches "disconnect 0" as well as the bare
  // "disconnect" pushed by a handler that a test has replaced.
  bool WaitForDisconnect() {
    return test::ServeUntil(ui_, [&] {
      for (const auto& event : events_) {
        if (event.rfind("disconnect", 0) == 0) return true;
      }
      return false;
    });
  }

  platform::EventLoopDispatcher ui_;
  ScriptedServer server_;
  WebSocketClient client_{ui_};
  std::vector<std::string> events_;
};

// The regex fixes both the text and the order of every request line. The key group of 22 base64
// characters plus "==" is the length that 16 bytes encode to, and the decode check confirms
// exactly 16 bytes. value_or("") turns a failed decode into size 0, so that case fails too.
TEST_F(WebSocketClientTest, OpeningRequestIsTheFixedLinesInOrderWithAVerifiableKey) {
  client_.Port = server_.Port();
  client_.SetActive(true);
  EXPECT_TRUE(client_.Active());
  auto peer = server_.Accept();
  ASSERT_TRUE(peer);
  const std::string request = peer->ReadRequest();
  const std::string port = std::to_string(server_.Port());
  const std::regex expected(
      "GET /web/socket\\?guid=X HTTP/1\\.1\r\n"
      "Host: 127\\.0\\.0\\.1:" +
      port +
      "\r\n"
      "Upgrade: websocket\r\n"
      "Connection: Upgrade\r\n"
      "Sec-WebSocket-Key: ([A-Za-z0-9+/]{22}==)\r\n"
      "Origin: 127\\.0\\.0\\.1\r\n"
      "Sec-WebSocket-Version: 13\r\n\r\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(request, match, expected)) << request;
  ASSERT_EQ(DecodeBase64(match[1].str()).value_or("").size(), 16u);
  // AnswerFor derives the accept value from the key in this very request, so the client's own
  // check passes.
  peer->Send(ScriptedPeer::AnswerFor(request));
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(events_, std::vector<std::string>{"connect"});
}

// For the 36-byte text, the first byte 0x81 is FIN plus opcode 1, and the second byte 0xA4 is the
// mask bit 0x80 plus 36 (0x24). The frame is 2 header bytes, 4 key bytes and 36 payload bytes.
TEST_F(WebSocketClientTest, TextFramesAreMaskedWithAFreshKeyAndTheShortestLength) {
  auto peer = Open();
  ASSERT_TRUE(peer);
  const std::string identity(36, 'A');
  client_.SendText(identity);
  client_.SendText(identity);
  client_.SendText("");
  client_.SendText(std::string(70000, 'x'));
  const auto first = peer->ReadFrame();
  const auto second = peer->ReadFrame();
  const auto empty = peer->ReadFrame();
  const auto large = peer->ReadFrame();
  ASSERT_TRUE(first && second && empty && large);
  EXPECT_EQ(first->raw.size(), 2u + 4u + 36u);
  EXPECT_EQ(first->first, 0x81);
  EXPECT_EQ(first->second, 0xA4);
  EXPECT_EQ(first->payload, identity);
  // The same text sent twice must still use two different masking keys.
  EXPECT_NE(first->maskKey, second->maskKey);
  EXPECT_NE(first->raw.substr(6), identity);  // the payload on the wire is masked
  // An empty text is 2 header bytes plus the 4 key bytes, with a second byte of only the mask bit.
  EXPECT_EQ(empty->raw.size(), 6u);
  EXPECT_EQ(empty->second, 0x80);
  // 70000 exceeds 65535, so the length takes the 127 marker (0xFF with the mask bit) followed by 8
  // bytes.
  EXPECT_EQ(large->second, 0xFF);  // mask bit and the 8-byte length form
  EXPECT_EQ(large->payload, std::string(70000, 'x'));
}

// The first frame read after the handshake is "now". The text sent too early is therefore not held
// back and sent later either.
TEST_F(WebSocketClientTest, NothingIsSentBeforeTheHandshakeHasCompleted) {
  client_.SetActive(true);
  auto peer = server_.Accept();
  ASSERT_TRUE(peer);
  const std::string request = peer->ReadRequest();
  client_.SendText("too early");
  EXPECT_FALSE(peer->ReadFrame(300ms));
  peer->Send(ScriptedPeer::AnswerFor(request));
  ASSERT_TRUE(WaitForEvents(1));
  client_.SendText("now");
  const auto frame = peer->ReadFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->payload, "now");
}

// answer builds the server's reply from the client's request, and events is the exact sequence the
// client must report.
struct AnswerCase {
  const char* name;
  std::string (*answer)(const std::string& request);
  std::vector<std::string> events;
};

// For a rejected answer, the error comes before "disconnect 0". The protocol-error cases in the
// next test report them the other way round.
TEST_F(WebSocketClientTest, TheAnswerIsCheckedBeforeAnyFrame) {
  const std::vector<AnswerCase> cases = {
      {"404",
       [](const std::string&) { return std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"); },
       {"error Error Decoding Header: Switching Protocols", "disconnect 0"}},
      {"wrong accept key",
       [](const std::string&) {
         // A well-formed accept value, but one computed from a different key than the random key
         // in the request, so the client must reject it.
         return std::string(
             "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
       },
       {"error Handshake Error: Invalid Accept Key", "disconnect 0"}},
      {"lower-case accept header name",
       [](const std::string& request) { return ScriptedPeer::AnswerFor(request, "sec-websocket-accept"); },
       {"connect"}},
      {"no upgrade or connection line",
       [](const std::string& request) {
         // With both lines removed the client still connects, so it does not require Upgrade or
         // Connection in the answer.
         std::string answer = ScriptedPeer::AnswerFor(request);
         for (const char* line : {"Upgrade: websocket\r\n", "Connection: Upgrade\r\n"}) {
           answer.erase(answer.find(line), std::string(line).size());
         }
         return answer;
       },
       {"connect"}},
  };
  // All cases share server_. Each case deactivates the client at its end, so the next
  // SetActive(true) opens a fresh connection.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    client_.SetActive(true);
    auto peer = server_.Accept();
    ASSERT_TRUE(peer);
    peer->Send(c.answer(peer->ReadRequest()));
    ASSERT_TRUE(WaitForEvents(c.events.size()));
    EXPECT_EQ(events_, c.events);
    // The two-event cases are the rejected answers, and in those the client must also drop the
    // socket.
    if (c.events.size() == 2) {
      EXPECT_TRUE(peer->WaitForEnd());
    }
    client_.SetActive(false);
  }
}

// frames is what the server sends, closeSent is the code the client must put in its close frame,
// and events is what it must report.
struct ProtocolCase {
  const char* name;
  std::string frames;
  std::uint16_t closeSent;
  std::vector<std::string> events;
};

// In every case the client answers with a close frame and then drops the socket. A peer's own
// close gets 1000 and its code is reported. A broken frame gets 1002, and its disconnect comes
// before the error. Close 1001 is reported as "disconnect 1001" and answered with 1000. An empty
// close is reported as 0. Close 1005 is reported and still answered with 1002. A pong with
// heartbeat off is ignored, so the close after it is handled normally.
TEST_F(WebSocketClientTest, BrokenFramesAndCloseFramesEndTheConnectionWithTheRightCode) {
  const std::vector<ProtocolCase> cases = {
      {"reserved bits",
       ServerFrame(0x1, "x", true, 0x40),
       1002,
       {"disconnect 0", "error Invalid value of RSV while no Extension Negotiated"}},
      {"fragmented ping",
       ServerFrame(0x9, "x", false),
       1002,
       {"disconnect 0", "error Control Message must not be fragmented"}},
      {"close 1001 with a reason", CloseFrame(1001, "going away"), 1000, {"disconnect 1001"}},
      {"empty close", ServerFrame(0x8, ""), 1000, {"disconnect 0"}},
      {"close 1005", CloseFrame(1005), 1002, {"disconnect 1005", "error Invalid close code"}},
      {"close with 1 byte",
       ServerFrame(0x8, "x"),
       1002,
       {"disconnect 0", "error Invalid Payload length for close code"}},
      {"unmatched pong before any ping", ServerFrame(0xA, "pong") + CloseFrame(1000), 1000, {"disconnect 1000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens its own connection, because every case ends the previous one.
    auto peer = Open();
    ASSERT_TRUE(peer);
    peer->Send(c.frames);
    const auto close = peer->ReadFrame();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->Opcode(), 0x8);
    EXPECT_EQ(CodeOf(*close), c.closeSent);
    EXPECT_TRUE(peer->WaitForEnd());  // closed right after the close frame
    ASSERT_TRUE(WaitForEvents(c.events.size()));
    EXPECT_EQ(events_, c.events);
    EXPECT_FALSE(client_.Active());
  }
}

TEST_F(WebSocketClientTest, FragmentsMakeOneMessageAndAPingBetweenThemIsAnsweredAtOnce) {
  auto peer = Open();
  ASSERT_TRUE(peer);
  // The ping arrives while the text message still lacks its final fragment. It is answered with
  // the same payload at once, and no message is reported yet.
  peer->Send(ServerFrame(0x1, "ab", false) + ServerFrame(0x0, "cd", false) + ServerFrame(0x9, "are you there"));
  const auto pong = peer->ReadFrame();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->Opcode(), 0xA);
  EXPECT_EQ(pong->payload, "are you there");
  EXPECT_TRUE(events_.empty());
  // The final continuation completes "ab" + "cd" + these two bytes into one message. The bytes
  // reach the handler without any UTF-8 check.
  peer->Send(ServerFrame(0x0, "\xff\xfe", true));  // not UTF-8: delivered unchanged
  // A single 70000-byte text frame uses the 8-byte length form and arrives whole.
  peer->Send(ServerFrame(0x1, std::string(70000, 'j')));
  ASSERT_TRUE(WaitForEvents(2));
  EXPECT_EQ(events_[0], "message abcd\xff\xfe");
  EXPECT_EQ(events_[1], "message " + std::string(70000, 'j'));
}

// The UI thread is busy elsewhere (the test does not serve it) while the
// server sends: what waits for it is bounded. Every message queued is still
// handled; the one beyond the limit ends the connection with 1008 and an
// error instead of vanishing.
TEST_F(WebSocketClientTest, MessagesBeyondTheReceiveQueueLimitEndTheConnectionAndNoneQueuedIsLost) {
  // The traces assume a limit of messages and then bytes. {3,15} takes three 5-byte messages,
  // which is 3 and 15 exactly, so all three are handled. {3,…} overflows at the fourth message.
  // {100,10} takes 5+5=10 bytes, and "x" would make 11. A 50-byte message still enters an empty
  // queue, and then "y" overflows.
  struct FloodCase {
    const char* name;
    WebSocketQueueLimit limit;
    std::vector<std::string> messages;
    std::size_t handled;  // all of them: the limit is not passed
  };
  const std::vector<FloodCase> cases = {
      {"exactly the limits", {3, 15}, {"12345", "12345", "12345"}, 3},
      {"one message too many", {3, 1 << 20}, {"a", "b", "c", "d", "e"}, 3},
      {"one byte too many", {100, 10}, {"12345", "12345", "x"}, 2},
      {"a message larger than the byte limit fits an empty queue", {100, 10}, {std::string(50, 'L'), "y"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client_.ReceiveQueueLimit = c.limit;
    auto peer = Open();
    ASSERT_TRUE(peer);
    std::string flood;
    for (const auto& message : c.messages) flood += ServerFrame(0x1, message);
    // A ping after the flood shows whether the receiving side was still open when the queue
    // filled.
    peer->Send(flood + ServerFrame(0x9, "after"));
    // This frame is read while the UI thread is not served. It is therefore written without the
    // UI: a pong when the queue held, or a close frame when it overflowed.
    const auto answer = peer->ReadFrame();  // sent while nothing has been handled
    ASSERT_TRUE(answer);
    std::vector<std::string> expected;
    // The messages queued before the overflow are still delivered, in order, ahead of the
    // disconnect.
    for (std::size_t i = 0; i < c.handled; ++i) expected.push_back("message " + c.messages[i]);
    if (c.handled == c.messages.size()) {
      EXPECT_EQ(answer->Opcode(), 0xA);
      peer->Send(CloseFrame(1000));
      expected.push_back("disconnect 1000");
    } else {
      EXPECT_EQ(answer->Opcode(), 0x8);
      EXPECT_EQ(CodeOf(*answer), 1008);
      expected.push_back("disconnect 0");
      // For the second case the text reads "more than 3 messages or 1048576 bytes waiting".
      expected.push_back("error Receive queue full: more than " + std::to_string(c.limit.messages) + " messages or " +
                         std::to_string(c.limit.bytes) + " bytes waiting");
    }
    EXPECT_TRUE(peer->WaitForEnd());
    ASSERT_TRUE(WaitForEvents(expected.size()));
    EXPECT_EQ(events_, expected);
    EXPECT_FALSE(client_.Active());
  }
}

TEST_F(WebSocketClientTest, APeerThatGoesAwayGivesOneDisconnectWithoutError) {
  // Both an orderly close from the peer and a reset end in a single "disconnect 0" with no error
  // event.
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "orderly close");
    auto peer = Open();
    ASSERT_TRUE(peer);
    peer->Send(ServerFrame(0x1, "last words"));
    if (reset) {
      // The reset waits until "last words" has been reported, so the message is known to be
      // delivered before the connection is cut.
      ASSERT_TRUE(WaitForEvents(1));
      peer->Reset();
    } else {
      // Destroying the peer ends the server side of the connection.
      peer.reset();
    }
    ASSERT_TRUE(WaitForDisconnect());
    EXPECT_EQ(events_, (std::vector<std::string>{"message last words", "disconnect 0"}));
    events_.clear();
  }
}

TEST_F(WebSocketClientTest, ClosingOnTheUiThreadDeliversTheDisconnectionBeforeReturning) {
  auto peer = Open();
  ASSERT_TRUE(peer);
  // Here SetActive(false) runs on the UI thread, and the disconnect event is already in events_
  // without the dispatcher being served.
  client_.SetActive(false);
  EXPECT_EQ(events_, std::vector<std::string>{"disconnect 0"});
  EXPECT_FALSE(client_.Active());
  EXPECT_TRUE(peer->WaitForEnd());
  EXPECT_FALSE(peer->ReadFrame(100ms));  // no close frame was sent
}

TEST_F(WebSocketClientTest, EachEventIsDeliveredOnceAlsoWhenAHandlerClosesTheConnection) {
  auto peer = Open();
  ASSERT_TRUE(peer);
  // "one" closes the connection from inside its handler. Before SetActive returns, the already
  // queued "two" and then the disconnect are delivered, which is why "end of one" comes last.
  client_.OnMessage = [this](WebSocketConnection*, const std::string& text) {
    events_.push_back("message " + text);
    if (text == "one") client_.SetActive(false);
    events_.push_back("end of " + text);
  };
  peer->Send(ServerFrame(0x1, "one") + ServerFrame(0x1, "two"));
  ASSERT_TRUE(WaitForDisconnect());
  // "two" was queued before the disconnection, so it comes before it, inside
  // the handler of "one" that closed the connection.
  EXPECT_EQ(events_,
            (std::vector<std::string>{"message one", "message two", "end of two", "disconnect 0", "end of one"}));
  // Serving the queue again adds nothing, which shows that no event was delivered twice.
  ui_.ProcessPending();
  EXPECT_EQ(events_.size(), 5u);
}

TEST_F(WebSocketClientTest, ADisconnectHandlerCanConnectAgainAndTheNewConnectionHasItsHeartbeat) {
  client_.HeartBeat.Enabled = true;
  client_.HeartBeat.Interval = 100ms;
  auto peer = Open();
  ASSERT_TRUE(peer);
  // The size check reconnects only on the first disconnect, so deactivating the new connection
  // later cannot loop.
  client_.OnDisconnect = [this](WebSocketConnection*, std::uint16_t) {
    events_.push_back("disconnect");
    if (events_.size() == 1) client_.SetActive(true);
  };
  peer.reset();
  ASSERT_TRUE(WaitForEvents(1));
  auto second = server_.Accept();
  ASSERT_TRUE(second);
  second->AcceptHandshake();
  ASSERT_TRUE(WaitForEvents(2));
  EXPECT_EQ(events_, (std::vector<std::string>{"disconnect", "connect"}));
  EXPECT_TRUE(client_.Active());
  // A ping on the second connection shows that the heartbeat was started again for the connection
  // made from inside the handler.
  const auto ping = second->ReadFrame();
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->Opcode(), 0x9);
}

TEST_F(WebSocketClientTest, AServerThatNeverAnswersTheHandshakeIsGivenUp) {
  // ConnectTimeout also bounds the wait for the handshake answer. The server reads the request and
  // never replies.
  client_.ConnectTimeout = 300ms;
  client_.SetActive(true);
  auto peer = server_.Accept();
  ASSERT_TRUE(peer);
  peer->ReadRequest();
  ASSERT_TRUE(WaitForDisconnect());
  // A handshake that gets no answer is reported as an error first and a disconnect second.
  EXPECT_EQ(events_, (std::vector<std::string>{"error Handshake Error: no answer from the server", "disconnect 0"}));
  EXPECT_TRUE(peer->WaitForEnd());
}

// The connect runs on the client's thread: the caller never waits for the
// network, and a connect that fails ends as any connection does.
TEST_F(WebSocketClientTest, AFailedConnectDoesNotHoldTheCallerAndEndsWithAnExceptionAndADisconnect) {
  // A server built and destroyed in this scope leaves a port on which nothing listens any more, so
  // connecting to it is refused.
  std::uint16_t closedPort = 0;
  {
    ScriptedServer gone;
    closedPort = gone.Port();
  }
  test::HangingListener hanging;
  // Hangs confirms that a connect to this listener really stays unanswered, because the
  // "unanswered" case depends on that.
  ASSERT_TRUE(hanging.Hangs());
  struct Case {
    const char* name;
    std::uint16_t port;
    // An empty string makes the prefix "exception ", which every exception line matches.
    std::string exception;  // empty: any reason
  };
  const std::vector<Case> cases = {
      {"refused", closedPort, ""},
      {"unanswered", hanging.Port(), "connect timed out"},
  };
  client_.ConnectTimeout = 500ms;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    client_.Port = c.port;
    const auto before = std::chrono::steady_clock::now();
    client_.SetActive(true);
    // SetActive must return well before either outcome could occur.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
    // The outcome reaches events_ only once WaitForDisconnect serves the UI queue.
    EXPECT_TRUE(events_.empty());  // the outcome comes later, as events
    ASSERT_TRUE(WaitForDisconnect());
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].rfind("exception " + c.exception, 0), 0u) << events_[0];
    EXPECT_EQ(events_[1], "disconnect 0");
    EXPECT_FALSE(client_.Active());
  }
}

// Closing while the connect hangs returns at once and reports the
// disconnection then; nothing of that connect comes afterwards, not even
// once its time limit has passed.
TEST_F(WebSocketClientTest, ClosingDuringAHangingConnectReturnsAtOnceAndNothingOfItComesLater) {
  test::HangingListener hanging;
  ASSERT_TRUE(hanging.Hangs());
  client_.Port = hanging.Port();
  client_.ConnectTimeout = 500ms;
  // Ids, not addresses: the new connection may be made where the old one was.
  std::uint64_t abandoned = 0;
  // Ids are recorded rather than pointers because the new connection may be allocated at the old
  // address.
  client_.OnDisconnect = [&](WebSocketConnection* connection, std::uint16_t code) {
    abandoned = connection->Id();
    events_.push_back("disconnect " + std::to_string(code));
  };
  client_.SetActive(true);
  EXPECT_TRUE(client_.Active());
  std::this_thread::sleep_for(100ms);  // well inside the connect
  const auto before = std::chrono::steady_clock::now();
  // Deactivating during the connect returns within 100 ms and has already reported "disconnect 0"
  // synchronously.
  client_.SetActive(false);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
  EXPECT_EQ(events_, std::vector<std::string>{"disconnect 0"});
  EXPECT_FALSE(client_.Active());
  // A working connection after it, held until the abandoned connect's
  // limit is long past: the UI queue ran all that time.
  std::vector<std::uint64_t> connected;
  client_.OnConnect = [&](WebSocketConnection* connection) {
    connected.push_back(connection->Id());
    events_.push_back("connect");
  };
  client_.Port = server_.Port();
  client_.SetActive(true);
  auto peer = server_.Accept();
  ASSERT_TRUE(peer);
  peer->AcceptHandshake();
  // The predicate never holds, so the UI queue is served for the full 1.5 s. That is well past the
  // abandoned connect's 500 ms limit, so any late event from it would appear in events_.
  test::ServeUntil(
      ui_, [] { return false; }, 1500ms);
  EXPECT_EQ(events_, (std::vector<std::string>{"disconnect 0", "connect"}));
  ASSERT_EQ(connected.size(), 1u);
  // The single connect reported belongs to the new connection, not to the abandoned one.
  EXPECT_NE(connected[0], abandoned);
}

// The stop cuts the connect itself short: the client goes at once, though
// the system would wait minutes for an answer that never comes.
TEST_F(WebSocketClientTest, DestroyingTheClientDuringAHangingConnectEndsItAtOnce) {
  test::HangingListener hanging;
  ASSERT_TRUE(hanging.Hangs());
  // A second client on the same dispatcher, so it can be destroyed while the fixture's client is
  // left alone.
  auto other = std::make_unique<WebSocketClient>(ui_);
  other->Host = "127.0.0.1";
  other->Port = hanging.Port();
  other->ConnectTimeout = 0ms;  // the system's own limit
  bool anyEvent = false;
  other->OnException = [&](WebSocketConnection*, const std::string&) { anyEvent = true; };
  other->OnDisconnect = [&](WebSocketConnection*, std::uint16_t) { anyEvent = true; };
  other->SetActive(true);
  std::this_thread::sleep_for(100ms);
  const auto before = std::chrono::steady_clock::now();
  other.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  // Serving whatever is pending after destruction shows that the destroyed client left no
  // exception or disconnect in the queue.
  ui_.ProcessPending();
  EXPECT_FALSE(anyEvent);
}

TEST_F(WebSocketClientTest, HeartbeatPingsCarryTheTimeAndAMissingPongEndsTheConnection) {
  client_.HeartBeat.Enabled = true;
  client_.HeartBeat.Interval = 100ms;
  // With pings every 100 ms and a 400 ms timeout, unanswered pings end the connection well inside
  // the wait.
  client_.HeartBeat.Timeout = 400ms;
  auto peer = Open();
  ASSERT_TRUE(peer);
  const auto ping = peer->ReadFrame();
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->Opcode(), 0x9);
  EXPECT_EQ(ping->second & 0x80, 0x80);
  // The payload must be "20" followed by 15 more digits, 17 digits in all.
  EXPECT_TRUE(std::regex_match(ping->payload, std::regex("20[0-9]{15}"))) << ping->payload;
  // Echoing the ping's own payload as a pong is a matching answer, so no event is reported for it.
  peer->Send(ServerFrame(0xA, ping->payload));  // answered: no event
  // Later pings stay unanswered.
  ASSERT_TRUE(WaitForDisconnect());
  // A heartbeat timeout is reported through OnException, not OnError.
  EXPECT_EQ(events_, (std::vector<std::string>{"exception HeartBeat Timeout exceeded.", "disconnect 0"}));
  EXPECT_TRUE(peer->WaitForEnd());
}

TEST_F(WebSocketClientTest, APongThatMatchesNoOutstandingPingIsAnError) {
  client_.HeartBeat.Enabled = true;
  client_.HeartBeat.Interval = 100ms;
  auto peer = Open();
  ASSERT_TRUE(peer);
  const auto ping = peer->ReadFrame();
  ASSERT_TRUE(ping);
  // This pong's payload matches no ping that was sent, which the client treats as an error once
  // the heartbeat is on.
  peer->Send(ServerFrame(0xA, "not the ping text"));
  std::optional<ClientFrame> close;
  // Pings sent in the meantime are skipped until the first frame that is not a ping, which must be
  // the close.
  while ((close = peer->ReadFrame()) && close->Opcode() == 0x9) {
  }
  ASSERT_TRUE(close);
  EXPECT_EQ(close->Opcode(), 0x8);
  // The close for a mismatched pong carries 1000, not the 1002 used for broken frames.
  EXPECT_EQ(CodeOf(*close), 1000);
  ASSERT_TRUE(WaitForEvents(2));
  EXPECT_EQ(events_, (std::vector<std::string>{"disconnect 0", "error Received Pong is different from Sent Ping"}));
}

// A server that keeps talking needs no probe; one that goes quiet is asked
// with a ping long before the next regular one, and its silence ends the link.
TEST_F(WebSocketClientTest, AQuietServerIsProbedWithAPingAndItsSilenceEndsTheConnection) {
  client_.HeartBeat.Enabled = true;
  // With a one-hour interval no regular ping can fall within the test, so any ping seen is the
  // idle probe.
  client_.HeartBeat.Interval = 1h;
  client_.HeartBeat.IdleProbe = 300ms;
  client_.HeartBeat.Timeout = 400ms;
  auto peer = Open();
  ASSERT_TRUE(peer);
  auto quietSince = std::chrono::steady_clock::now();
  // A text frame arrives about every 100 ms, inside the 300 ms idle window, so no probe may be
  // sent. quietSince tracks the last traffic.
  for (int i = 0; i < 10; ++i) {
    peer->Send(ServerFrame(0x1, "tick"));
    quietSince = std::chrono::steady_clock::now();
    EXPECT_FALSE(peer->ReadFrame(100ms)) << "probed although the server talks";
  }
  const auto probe = peer->ReadFrame(2s);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->Opcode(), 0x9);
  // 250 ms leaves slack below the 300 ms idle window for timer and scheduling jitter.
  EXPECT_GE(std::chrono::steady_clock::now() - quietSince, 250ms);
  ASSERT_TRUE(WaitForDisconnect());
  ASSERT_GE(events_.size(), 2u);
  // Only the last two events are checked, because the ten "message tick" events come before them.
  EXPECT_EQ(std::vector<std::string>(events_.end() - 2, events_.end()),
            (std::vector<std::string>{"exception HeartBeat Timeout exceeded.", "disconnect 0"}));
}

}  // namespace
}  // namespace pavix::net
