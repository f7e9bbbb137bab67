#include "WebSocketClient.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>

#include "Base64.h"
#include "TimeLimit.h"
#include "WebSocketFrames.h"
#include "WebSocketHandshake.h"
#include "WebSocketRandom.h"

namespace pavix::net {

namespace {

using Clock = std::chrono::steady_clock;

// An answer longer than this is no opening handshake.
constexpr std::size_t kMaxAnswerSize = 16 * 1024;
// A close frame is a courtesy: it must not hold up the end of a connection.
constexpr std::chrono::milliseconds kCloseFrameLimit{1000};
// A peer that takes no byte for this long is gone; the write lock is never
// held longer, so closing never waits for ever behind a stuck write.
constexpr std::chrono::milliseconds kWriteLimit{30000};

std::atomic<std::uint64_t> nextConnectionId{1};

// The local time as "yyyymmddhhnnsszzz", the text of a heartbeat ping.
std::string PingText() {
  static std::mutex localTimeMutex;  // std::localtime shares one result
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  {
    std::lock_guard lock(localTimeMutex);
    local = *std::localtime(&seconds);
  }
  char text[80];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(milliseconds));
  return text;
}

// Writes all of `bytes` unless the connection is closing; raises SocketError
// when it is, or when the server has taken nothing for `timeout`.
void SendWhole(Socket& socket, std::string_view bytes, std::chrono::milliseconds timeout, const StopSignal& stop) {
  if (stop.Raised()) throw SocketError("send on a closed connection");
  switch (socket.SendAll(bytes.data(), bytes.size(), timeout, &stop)) {
    case WaitResult::Ready: return;
    case WaitResult::Stopped: throw SocketError("send on a closed connection");
    case WaitResult::TimedOut: throw SocketError("send timed out");
  }
}

// Up to `buffer`'s size of what has arrived: 0 at the end of the stream,
// none when nothing is there yet. A reset ends the stream as a close does.
std::optional<std::size_t> ReceiveSome(Socket& socket, std::vector<char>& buffer) {
  try {
    return socket.Receive(buffer.data(), buffer.size());
  } catch (const SocketError&) {
    return 0;
  }
}

Clock::time_point After(Clock::time_point from, std::chrono::milliseconds period) {
  return period.count() > 0 ? from + period : Clock::time_point::max();
}

std::vector<std::string> SplitLines(std::string_view header) {
  std::vector<std::string> lines;
  while (!header.empty()) {
    const std::size_t end = header.find('\n');
    std::string_view line = header.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    header.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

WebSocketConnection::~WebSocketConnection() {
  // Released connections have had their thread joined; this covers one
  // whose events never came.
  if (reader_.joinable()) reader_.join();
}

WebSocketClient::WebSocketClient(platform::IUiDispatcher& ui) : events_(std::make_shared<WebSocketEventQueue>(ui)) {}

WebSocketClient::~WebSocketClient() {
  events_->Close();
  std::vector<Connection> all;
  {
    std::lock_guard lock(mutex_);
    destroying_ = true;
    all = live_;
    current_.reset();
  }
  for (const auto& connection : all) {
    Claim(*connection);
    Release(connection);
  }
  std::vector<Connection> leaving;
  {
    std::lock_guard lock(mutex_);
    leaving.swap(leaving_);
  }
  // A look-up under way sees the stop within a quarter of a second, and the
  // resolver finishes it alone.
  for (const auto& connection : leaving) connection->reader_.join();
}

bool WebSocketClient::Active() const {
  Connection connection;
  {
    std::lock_guard lock(mutex_);
    connection = current_;
  }
  if (!connection) return false;
  std::lock_guard lock(connection->eventMutex_);
  return !connection->closing_;
}

std::uint64_t WebSocketClient::ConnectionId() const {
  std::lock_guard lock(mutex_);
  return current_ ? current_->id_ : 0;
}

void WebSocketClient::SetActive(bool active) {
  JoinReturned();
  if (active) {
    Connect();
    return;
  }
  Connection connection;
  {
    std::lock_guard lock(mutex_);
    connection.swap(current_);
  }
  if (connection) End(connection, -1, [&] { PushDisconnect(connection); });
}

void WebSocketClient::Connect() {
  auto connection = std::make_shared<WebSocketConnection>();
  connection->id_ = nextConnectionId++;
  connection->key_ = EncodeBase64(RandomBytes(16));
  connection->host_ = Host;
  connection->port_ = Port;
  connection->request_ =
      OpeningRequestText(OpeningRequestLines({Host, Port, Options.Parameters, Options.Origin}, connection->key_));
  connection->heartBeat_ = HeartBeat;
  connection->answerTimeout_ = ConnectTimeout;
  connection->queueLimit_ = ReceiveQueueLimit;

  std::lock_guard lock(mutex_);
  if (destroying_) return;
  if (current_) {
    std::lock_guard open(current_->eventMutex_);
    if (!current_->closing_) return;
  }
  // The previous connection is closed; its events still hold it until
  // its disconnection has been handled.
  current_ = connection;
  live_.push_back(connection);
  try {
    connection->reader_ = std::thread([this, connection] { Run(connection); });
  } catch (...) {
    current_.reset();
    live_.pop_back();
    throw;
  }
}

void WebSocketClient::Run(const Connection& connection) {
  // Whatever way the thread leaves, its owner may join it without a wait.
  struct Done {
    WebSocketClient& client;
    WebSocketConnection& connection;
    ~Done() {
      std::lock_guard lock(client.mutex_);
      connection.readerDone_ = true;
    }
  } done{*this, *connection};
  if (Open(connection)) ReadLoop(connection);
}

bool WebSocketClient::Open(const Connection& connection) {
  if (connection->stop_.Raised()) return false;  // closed before it began: no look-up
  Socket socket;
  std::string failure;
  try {
    const auto limit = connection->answerTimeout_;
    socket = Socket::Connect(connection->host_, connection->port_, limit.count() > 0 ? limit : kNoTimeLimit,
                             connection->stop_);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!socket.IsOpen()) {
    // Nothing is reported when the connection was closed meanwhile.
    End(connection, -1, [&] {
      PushText(&WebSocketClient::OnException, connection, failure);
      PushDisconnect(connection);
    });
    return false;
  }
  {
    // Whoever closes the connection first sees the socket whole or not at
    // all: one that closed meanwhile has it closed here.
    std::lock_guard lock(connection->eventMutex_);
    if (connection->closing_) return false;
    connection->socket_ = std::move(socket);
  }
  try {
    std::lock_guard write(connection->writeMutex_);
    SendWhole(connection->socket_, connection->request_, kWriteLimit, connection->stop_);
  } catch (const std::exception& error) {
    EndAfterWriteError(connection, error);
    return false;
  }
  return true;
}

void WebSocketClient::SendText(const std::string& text) {
  Connection connection;
  {
    std::lock_guard lock(mutex_);
    connection = current_;
  }
  if (!connection || !connection->HandshakeComplete()) return;
  {
    std::lock_guard lock(connection->eventMutex_);
    if (connection->closing_) return;
  }
  try {
    WriteFrame(*connection, OpText, text);
  } catch (const std::exception& error) {
    // A connection closed meanwhile by someone else fails quietly.
    EndAfterWriteError(connection, error);
  }
}

void WebSocketClient::WriteFrame(WebSocketConnection& connection, std::uint8_t opcode, const std::string& payload) {
  std::lock_guard lock(connection.writeMutex_);
  const std::string frame = EncodeFrame(static_cast<WebSocketOpcode>(opcode), payload, RandomBytes(4));
  SendWhole(connection.socket_, frame, kWriteLimit, connection.stop_);
}

bool WebSocketClient::Claim(WebSocketConnection& connection) {
  std::lock_guard lock(connection.eventMutex_);
  if (connection.closing_) return false;
  connection.closing_ = true;
  return true;
}

void WebSocketClient::Finish(const Connection& connection, int closeFrameCode, const std::function<void()>& report) {
  if (closeFrameCode >= 0) {
    std::lock_guard lock(connection->writeMutex_);
    const std::string frame =
        EncodeFrame(OpClose, ClosePayload(static_cast<std::uint16_t>(closeFrameCode)), RandomBytes(4));
    try {
      SendWhole(connection->socket_, frame, kCloseFrameLimit, connection->stop_);
    } catch (const std::exception&) {
      // The peer is gone or stuck: the connection closes all the same.
    }
  }
  Interrupt(*connection);
  report();
  events_->Deliver();
}

void WebSocketClient::End(const Connection& connection, int closeFrameCode, const std::function<void()>& report) {
  if (Claim(*connection)) Finish(connection, closeFrameCode, report);
}

void WebSocketClient::EndAfterWriteError(const Connection& connection, const std::exception& error) {
  End(connection, -1, [&] {
    PushText(&WebSocketClient::OnError, connection, "Error writing message " + std::string(error.what()) + ".");
    PushDisconnect(connection);
  });
}

void WebSocketClient::Interrupt(WebSocketConnection& connection) {
  connection.stop_.Raise();
  connection.socket_.ShutdownSend();
}

void WebSocketClient::PushDisconnect(const Connection& connection) {
  events_->Push([this, connection] {
    // The connection goes once its handler has run, however it ends.
    struct ReleaseAfter {
      WebSocketClient& client;
      const Connection& connection;
      ~ReleaseAfter() { client.Release(connection); }
    } releaseAfter{*this, connection};
    if (OnDisconnect) OnDisconnect(connection.get(), connection->CloseCode());
  });
}

void WebSocketClient::PushText(const TextEvent WebSocketClient::*handler, const Connection& connection,
                               std::string text) {
  events_->Push([this, handler, connection, text = std::move(text)] {
    if (this->*handler) (this->*handler)(connection.get(), text);
  });
}

void WebSocketClient::PushWhileOpen(const Connection& connection, std::function<void()> event) {
  std::lock_guard lock(connection->eventMutex_);
  if (!connection->closing_) events_->Push(std::move(event));
}

void WebSocketClient::Release(const Connection& connection) {
  std::thread reader;
  {
    std::lock_guard lock(mutex_);
    live_.erase(std::remove(live_.begin(), live_.end(), connection), live_.end());
    if (connection->reader_.joinable() && !connection->readerDone_) {
      // A stopped connect or read returns at once; a look-up only at its next
      // look at the stop, which the UI thread does not wait for.
      leaving_.push_back(connection);
    } else {
      reader = std::move(connection->reader_);
    }
  }
  Interrupt(*connection);
  if (reader.joinable()) reader.join();
}

void WebSocketClient::JoinReturned() {
  std::vector<std::thread> returned;
  {
    std::lock_guard lock(mutex_);
    const auto gone = std::stable_partition(leaving_.begin(), leaving_.end(),
                                            [](const Connection& connection) { return !connection->readerDone_; });
    for (auto it = gone; it != leaving_.end(); ++it) returned.push_back(std::move((*it)->reader_));
    leaving_.erase(gone, leaving_.end());
  }
  for (auto& thread : returned) thread.join();
}

void WebSocketClient::ReadLoop(const Connection& connection) {
  std::string rest;
  if (!ReadAnswer(connection, rest)) return;
  WebSocketFrameReader reader;
  if (!HandleFrames(connection, rest, reader)) return;
  // The heartbeat counts from the open connection.
  const auto opened = Clock::now();
  const WebSocketHeartBeat& beat = connection->heartBeat_;
  if (beat.Enabled) {
    connection->nextPing_ = After(opened, beat.Interval);
    connection->nextProbe_ = After(opened, beat.IdleProbe);
  }
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    // The next frame or the next ping, whichever comes first.
    if (!Beat(connection)) return;
    const auto wait = TimeLeftUntil(NextBeat(*connection));
    const WaitResult result = connection->socket_.WaitReadable(wait, &connection->stop_);
    if (result == WaitResult::Stopped) return;
    if (result == WaitResult::TimedOut) continue;
    const auto received = ReceiveSome(connection->socket_, buffer);
    if (!received) continue;
    if (*received == 0) {
      End(connection, -1, [&] { PushDisconnect(connection); });
      return;
    }
    connection->lastReceived_ = Clock::now();
    if (!HandleFrames(connection, std::string(buffer.data(), *received), reader)) return;
  }
}

bool WebSocketClient::ReadAnswer(const Connection& connection, std::string& rest) {
  const auto limit = connection->answerTimeout_;
  const auto deadline = DeadlineIn(limit.count() > 0 ? limit : kNoTimeLimit);
  std::string answer;
  std::vector<char> buffer(4096);
  std::size_t end = std::string::npos;
  const auto fail = [&](const std::string& error) {
    End(connection, -1, [&] {
      if (!error.empty()) PushText(&WebSocketClient::OnError, connection, error);
      PushDisconnect(connection);
    });
    return false;
  };
  while ((end = answer.find("\r\n\r\n")) == std::string::npos) {
    if (answer.size() > kMaxAnswerSize) return fail("Error Decoding Header: answer too long");
    const WaitResult result = connection->socket_.WaitReadable(TimeLeftUntil(deadline), &connection->stop_);
    if (result == WaitResult::Stopped) return false;
    if (result == WaitResult::TimedOut) return fail("Handshake Error: no answer from the server");
    const auto received = ReceiveSome(connection->socket_, buffer);
    if (!received) continue;
    if (*received == 0) return fail("");
    answer.append(buffer.data(), *received);
  }
  rest = answer.substr(end + 4);
  answer.resize(end);
  if (const auto error = CheckAnswer(SplitLines(answer), connection->key_)) return fail(*error);
  connection->lastReceived_ = Clock::now();
  connection->handshakeComplete_ = true;
  PushWhileOpen(connection, [this, connection] {
    if (OnConnect) OnConnect(connection.get());
  });
  events_->Deliver();
  return true;
}

bool WebSocketClient::HandleFrames(const Connection& connection, const std::string& bytes,
                                   WebSocketFrameReader& reader) {
  std::vector<WebSocketReceived> received;
  reader.Feed(bytes, received);
  // Ends the connection after what came before has been queued.
  const auto end = [&](int closeFrameCode, const std::string& error) {
    events_->Deliver();
    End(connection, closeFrameCode, [&] {
      PushDisconnect(connection);
      if (!error.empty()) PushText(&WebSocketClient::OnError, connection, error);
    });
    return false;
  };
  for (auto& item : received) {
    switch (item.kind) {
      case WebSocketReceived::Kind::Message: {
        const auto handler = item.opcode == OpText ? &WebSocketClient::OnMessage : &WebSocketClient::OnBinary;
        const std::size_t bytes = item.payload.size();
        bool queued = true;
        {
          std::lock_guard lock(connection->eventMutex_);
          if (!connection->closing_) {
            queued = events_->PushMessage(
                [this, handler, connection, text = std::move(item.payload)] {
                  if (this->*handler) (this->*handler)(connection.get(), text);
                },
                bytes, connection->queueLimit_);
          }
        }
        if (!queued) {
          const WebSocketQueueLimit& limit = connection->queueLimit_;
          return end(kClosePolicyViolation, "Receive queue full: more than " + std::to_string(limit.messages) +
                                                " messages or " + std::to_string(limit.bytes) + " bytes waiting");
        }
        break;
      }
      case WebSocketReceived::Kind::Ping: {
        try {
          WriteFrame(*connection, OpPong, item.payload);
        } catch (const std::exception&) {
          return end(-1, "");
        }
        break;
      }
      case WebSocketReceived::Kind::Pong: {
        auto& pings = connection->pings_;
        const auto match =
            std::find_if(pings.begin(), pings.end(), [&](const auto& ping) { return ping.text == item.payload; });
        if (!pings.empty() && match == pings.end())
          return end(kCloseNormal, "Received Pong is different from Sent Ping");
        if (match != pings.end()) pings.erase(match);
        break;
      }
      case WebSocketReceived::Kind::Close: connection->closeCode_ = item.closeCode; return end(kCloseNormal, "");
      case WebSocketReceived::Kind::Error:
        connection->closeCode_ = item.closeCode;
        return end(item.replyCode, item.error);
    }
  }
  events_->Deliver();
  return true;
}

Clock::time_point WebSocketClient::NextBeat(const WebSocketConnection& connection) {
  auto next = std::min(connection.nextPing_, connection.nextProbe_);
  const auto timeout = connection.heartBeat_.Timeout;
  if (timeout.count() > 0 && !connection.pings_.empty())
    next = std::min(next, connection.pings_.front().sent + timeout);
  return next;
}

bool WebSocketClient::Beat(const Connection& connection) {
  WebSocketConnection& c = *connection;
  const WebSocketHeartBeat& beat = c.heartBeat_;
  if (!beat.Enabled) return true;
  const auto now = Clock::now();
  if (beat.Timeout.count() > 0 && !c.pings_.empty() && c.pings_.front().sent + beat.Timeout <= now) {
    End(connection, -1, [&] {
      PushText(&WebSocketClient::OnException, connection, "HeartBeat Timeout exceeded.");
      PushDisconnect(connection);
    });
    return false;
  }
  bool ping = false;
  if (now >= c.nextPing_) {
    ping = true;
    c.nextPing_ = After(now, beat.Interval);
  }
  if (now >= c.nextProbe_) {
    // A ping already out is watched by its time-out.
    if (c.pings_.empty() && now - c.lastReceived_ >= beat.IdleProbe) {
      ping = true;
      c.nextProbe_ = now + beat.IdleProbe;
    } else {
      // Heard from lately: due once that is IdleProbe old; with a ping out,
      // a whole period later.
      const auto due = c.lastReceived_ + beat.IdleProbe;
      c.nextProbe_ = due > now ? due : now + beat.IdleProbe;
    }
  }
  return !ping || SendPing(connection);
}

bool WebSocketClient::SendPing(const Connection& connection) {
  // Listed before it is written: the pong may come back at once.
  connection->pings_.push_back({PingText(), Clock::now()});
  try {
    WriteFrame(*connection, OpPing, connection->pings_.back().text);
  } catch (const std::exception&) {
    End(connection, -1, [&] { PushDisconnect(connection); });
    return false;
  }
  return true;
}

}  // namespace pavix::net
