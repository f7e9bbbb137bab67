#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Socket.h"
#include "UiDispatcher.h"
#include "WebSocketEvents.h"

// The WebSocket client of the cloud print channel: one connection over plain
// TCP, a heartbeat of pings, and events delivered on the UI thread.
namespace pavix::net {

class WebSocketClient;
class WebSocketFrameReader;

struct WebSocketHeartBeat {
  bool Enabled = false;
  std::chrono::milliseconds Interval{std::chrono::seconds(300)};
  // A ping without its pong after this long means a dead connection: it is
  // closed with "HeartBeat Timeout exceeded." to OnException. 0: never.
  std::chrono::milliseconds Timeout{0};
  // After this long without a byte from the server, a ping asks whether it
  // is still there, so that a flow dropped silently by the network is found
  // within IdleProbe + Timeout instead of the next Interval. 0: never.
  std::chrono::milliseconds IdleProbe{0};
};

// One connection, from the TCP connect to the end of its disconnect event.
class WebSocketConnection {
 public:
  // Made by WebSocketClient only, which alone can reach what it holds.
  WebSocketConnection() = default;
  ~WebSocketConnection();
  WebSocketConnection(const WebSocketConnection&) = delete;
  WebSocketConnection& operator=(const WebSocketConnection&) = delete;

  // Tells connections apart for the whole run: never reused.
  std::uint64_t Id() const { return id_; }
  bool HandshakeComplete() const { return handshakeComplete_.load(); }
  // The code of the last close frame received; 0 when there was none.
  std::uint16_t CloseCode() const { return closeCode_.load(); }

 private:
  friend class WebSocketClient;
  using Clock = std::chrono::steady_clock;
  struct Ping {
    std::string text;
    Clock::time_point sent;
  };

  std::uint64_t id_ = 0;
  std::string key_;
  // Released with the object only, so a thread still inside a call never
  // sees its descriptor reused; stop_ ends every wait and write on it.
  Socket socket_;
  StopSignal stop_;
  std::atomic<bool> handshakeComplete_{false};
  std::atomic<std::uint16_t> closeCode_{0};
  // Set by whoever ends the connection first; that one alone reports it.
  // Guarded by eventMutex_, so that no message is queued after the
  // disconnection that ends the connection.
  bool closing_ = false;
  std::mutex eventMutex_;
  std::mutex writeMutex_;  // frames are written whole, one at a time

  // Settings, fixed when the connection is made.
  std::string host_;
  std::uint16_t port_ = 0;
  std::string request_;  // the opening request
  WebSocketHeartBeat heartBeat_;
  std::chrono::milliseconds answerTimeout_{0};
  WebSocketQueueLimit queueLimit_;

  // The reader's own: it alone sends pings and reads the pongs.
  std::deque<Ping> pings_;            // outstanding, oldest first
  Clock::time_point lastReceived_{};  // when the server was last heard from
  Clock::time_point nextPing_ = Clock::time_point::max();
  Clock::time_point nextProbe_ = Clock::time_point::max();

  // Connects, then reads. Set under the client's mutex: whether the thread
  // has returned, so that its owner joins it only once it costs no wait.
  std::thread reader_;
  bool readerDone_ = false;
};

struct WebSocketOptions {
  std::string Parameters;  // request target; a missing leading "/" is added
  std::string Origin;      // empty: Host
};

class WebSocketClient {
 public:
  using ConnectEvent = std::function<void(WebSocketConnection* connection)>;
  using DisconnectEvent = std::function<void(WebSocketConnection* connection, std::uint16_t code)>;
  using TextEvent = std::function<void(WebSocketConnection* connection, const std::string& text)>;

  // Events reach their handlers on the UI thread of `ui`.
  explicit WebSocketClient(platform::IUiDispatcher& ui);
  // Closes the connection without delivering its events and waits for
  // every thread of the client.
  ~WebSocketClient();
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;

  // Settings, read when a connection is made.
  std::string Host;
  std::uint16_t Port = 80;
  // Limit of the TCP connect and of the wait for the server's answer; 0
  // leaves the connect to the system's limit and waits for the answer for ever.
  std::chrono::milliseconds ConnectTimeout{0};
  WebSocketOptions Options;
  WebSocketHeartBeat HeartBeat;
  // Received messages not yet handled on the UI thread; one more ends the
  // connection with close code 1008 and an error, so the server sees that
  // it was not taken.
  WebSocketQueueLimit ReceiveQueueLimit;

  // Handlers, set before the first connection; all run on the UI thread.
  ConnectEvent OnConnect;
  DisconnectEvent OnDisconnect;
  TextEvent OnMessage;
  TextEvent OnBinary;
  TextEvent OnError;
  TextEvent OnException;  // failed connects, heartbeat time-outs

  // True from SetActive(true) until the connection ends: while it connects,
  // and while the TCP connection is open, handshake complete or not.
  bool Active() const;
  // True starts a connection and returns at once: the look-up, the connect
  // and the handshake run on the connection's own thread, and their outcome
  // comes as events (OnConnect; or OnException or OnError, then
  // OnDisconnect). False closes at once without a close frame, also a
  // connect under way, whose events then never come. Handlers may call it.
  void SetActive(bool active);
  // One text frame on the open connection; nothing before the handshake has
  // completed or while the connection is closing. Any thread.
  void SendText(const std::string& text);
  // The connection made last, also once it has failed, until SetActive
  // replaces it; 0 when there is none.
  std::uint64_t ConnectionId() const;

 private:
  using Connection = std::shared_ptr<WebSocketConnection>;

  void Connect();
  // The connection's one thread: the connect, the server's answer, then its
  // frames and the heartbeat, whichever is due first.
  void Run(const Connection& connection);
  // The TCP connect and the opening request; false once the connection has
  // ended.
  bool Open(const Connection& connection);
  void ReadLoop(const Connection& connection);
  bool ReadAnswer(const Connection& connection, std::string& rest);
  // False once the connection has ended.
  bool HandleFrames(const Connection& connection, const std::string& bytes, WebSocketFrameReader& reader);
  // Sends the pings that are due and ends a connection whose ping has gone
  // unanswered; false once the connection has ended.
  bool Beat(const Connection& connection);
  // When Beat next has something to do; time_point::max for never.
  static std::chrono::steady_clock::time_point NextBeat(const WebSocketConnection& connection);
  bool SendPing(const Connection& connection);

  void WriteFrame(WebSocketConnection& connection, std::uint8_t opcode, const std::string& payload);
  // Takes the right to end the connection; false when another has it.
  bool Claim(WebSocketConnection& connection);
  // Ends a claimed connection: the optional close frame, then the TCP close
  // that ends the reader's waits; then `report` queues its events.
  void Finish(const Connection& connection, int closeFrameCode, const std::function<void()>& report);
  // Claim and Finish: ends the connection unless another has ended it.
  void End(const Connection& connection, int closeFrameCode, const std::function<void()>& report);
  // A write to the server failed: the connection ends with an error.
  void EndAfterWriteError(const Connection& connection, const std::exception& error);
  // Ends the reader's waits and our direction at once, whoever calls it.
  static void Interrupt(WebSocketConnection& connection);
  void PushDisconnect(const Connection& connection);
  void PushText(const TextEvent WebSocketClient::*handler, const Connection& connection, std::string text);
  // Queues an event of the open connection unless it is already closing.
  void PushWhileOpen(const Connection& connection, std::function<void()> event);
  // After the disconnect handler: the connection's thread ends and it goes.
  void Release(const Connection& connection);
  // Joins the threads of released connections that have returned.
  void JoinReturned();

  std::shared_ptr<WebSocketEventQueue> events_;
  mutable std::mutex mutex_;
  Connection current_;
  std::vector<Connection> live_;  // every connection not yet released
  // Threads of released connections still inside a look-up, which looks at
  // its stop only a few times a second: joined once they return, or by the
  // destructor.
  std::vector<Connection> leaving_;
  bool destroying_ = false;
};

}  // namespace pavix::net
