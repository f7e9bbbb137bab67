#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "IPrinter.h"
#include "PrintDelivery.h"
#include "WebSocketClient.h"

// The cloud print channel: the PC holds a WebSocket connection to the cloud
// print service, says who it is every 2 s and prints every job pushed to it.
namespace pavix {

class TJSONlist;

class TRuzadOridova : public TPrinterbase {
 public:
  // Intervals; the defaults are the service's, tests shorten them.
  struct Timing {
    std::chrono::milliseconds keepAlive{2000};
    // Retries after a failure grow from the first delay to the last, so that
    // a cloud outage does not bring every shop back at once and for ever.
    std::chrono::milliseconds retryFirst{1000};
    std::chrono::milliseconds retryMax{60000};
    // A look-up and connect, or a handshake answer, that takes longer has
    // failed and is retried.
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds pingInterval{300000};
    // After this long without a frame from the service a ping asks whether
    // it is still there; a ping unanswered for pongTimeout means the network
    // dropped the connection. Together well under a minute.
    std::chrono::milliseconds silenceProbe{20000};
    std::chrono::milliseconds pongTimeout{30000};
    // A connection up this long, or one that brought a job that printed, is
    // healthy: only then is the retry delay reset and the link reported
    // back. Any other frame proves nothing (a proxy or a confused service
    // may say something and close), so a peer that accepts and closes is
    // retried with growing delays whatever it said.
    std::chrono::milliseconds healthyAfter{30000};
  };

  // Reads ESN once; the host is the cloud's unless PAVIX_CLOUD_HOST and
  // PAVIX_CLOUD_PORT say otherwise. Not connected; make it with MakeStarted.
  // Jobs go to `spooler`.
  TRuzadOridova(LogFunction logCallback, platform::IUiDispatcher& ui, platform::ISpooler& spooler);
  TRuzadOridova(LogFunction logCallback, platform::IUiDispatcher& ui, platform::ISpooler& spooler,
                const Timing& timing);
  ~TRuzadOridova() override;

  // UI thread. StartChannel drops any connection and starts connecting
  // again, without waiting for it; when that fails it keeps trying while
  // Running.
  void StartChannel() override;
  void StopChannel() override;

  // The client's events, on the UI thread.
  void HandleConnect(net::WebSocketConnection* connection);
  void HandleDisconnect(net::WebSocketConnection* connection, std::uint16_t code);
  void HandleError(net::WebSocketConnection* connection, const std::string& error);
  void HandleException(net::WebSocketConnection* connection, const std::string& error);
  void HandleMessage(net::WebSocketConnection* connection, const std::string& text);

  const std::string& Esn() const { return esn_; }
  // The request target of the opening handshake.
  std::string RequestTarget() const;

 protected:
  void Execute() override;

 private:
  void Connect();
  // The one place a decoded cloud job goes to the printer: spooled and left
  // queued, since nobody could send it again.
  // False when there was nothing to print.
  bool PrintCloudJob(std::int32_t copies, const TJSONlist& job);
  // True when the message was a job whose copies were all spooled.
  bool HandleJob(const std::string& text);
  // Link reports: one line when an outage begins, one when the link is
  // healthy again, none for the attempts in between.
  void LinkDown();
  void LogLinkError(const std::string& error);
  void CheckHealthy();
  void JobPrinted(std::uint64_t connection);
  void MarkHealthy();
  // Ends the current connection from this side and retries later.
  void DropLink(const std::string& error);
  // The first report of a failure of the current connection; later reports
  // of it and reports of connections already replaced are not.
  bool IsNewFailure(net::WebSocketConnection* connection);
  void ScheduleRetry();
  void CancelRetry();
  void ArmHealthyCheck();
  void DisarmHealthyCheck();
  void RetryNow();
  void WakeLoop();

  const Timing timing_;
  platform::ISpooler& spooler_;
  const std::string esn_;
  std::unique_ptr<net::WebSocketClient> wsClient_;
  // Says in the log when the printer does not take a job it was given.
  std::unique_ptr<DeliveryWatch> deliveries_;

  // UI thread only.
  std::chrono::milliseconds nextDelay_{0};
  std::uint64_t failedConnection_ = 0;
  std::uint64_t openConnection_ = 0;  // handshake accepted, not yet failed
  bool healthy_ = false;
  bool outageLogged_ = false;  // since the link was last healthy
  bool errorLogged_ = false;
  // Messages are handled one after the other, in the order they came: the
  // log pumps the UI queue, which may deliver the next message while one
  // is being handled; that one only joins the queue.
  struct Message {
    std::uint64_t connection;
    std::string text;
  };
  std::deque<Message> messages_;
  std::size_t messageBytes_ = 0;
  bool handlingMessages_ = false;

  // Shared with the channel's thread, which makes the retries.
  std::mutex loopMutex_;
  std::condition_variable loopWake_;
  bool wakeRequested_ = false;
  std::optional<std::chrono::steady_clock::time_point> retryAt_;
  std::optional<std::chrono::steady_clock::time_point> healthyAt_;
};

}  // namespace pavix
