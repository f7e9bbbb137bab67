#include "uRuzadOridova.h"

#include <cstdlib>
#include <random>

#include "CodePage.h"
#include "PortText.h"
#include "uCommon.h"
#include "uJSON.h"
#include "uLocalPrintCommand.h"
#include "uTexts.h"

namespace pavix {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kCloudHost = "cloud.pavix.net";
constexpr std::uint16_t kCloudPort = 64139;

std::string CloudHost() {
  const char* host = std::getenv("PAVIX_CLOUD_HOST");
  return host != nullptr && *host != '\0' ? host : kCloudHost;
}

std::uint16_t CloudPort() {
  const char* port = std::getenv("PAVIX_CLOUD_PORT");
  if (port == nullptr) return kCloudPort;
  return ParsePort(port).value_or(kCloudPort);
}

std::int32_t IntegerOf(const TJSONbase* value) {
  if (value == nullptr) throw VariantConversionError("Null", "Integer");
  return value->AsVariant().ToInt32();
}

// Up to a fifth either way, so that the shops of one outage spread out.
std::chrono::milliseconds WithJitter(std::chrono::milliseconds delay) {
  static std::mutex mutex;
  static std::minstd_rand random{std::random_device{}()};
  std::lock_guard lock(mutex);
  std::uniform_real_distribution<double> factor(0.8, 1.2);
  return std::chrono::milliseconds(static_cast<std::int64_t>(static_cast<double>(delay.count()) * factor(random)));
}

}  // namespace

TRuzadOridova::TRuzadOridova(LogFunction logCallback, platform::IUiDispatcher& ui, platform::ISpooler& spooler)
    : TRuzadOridova(std::move(logCallback), ui, spooler, Timing{}) {}

TRuzadOridova::TRuzadOridova(LogFunction logCallback, platform::IUiDispatcher& ui, platform::ISpooler& spooler,
                             const Timing& timing)
    : TPrinterbase(std::move(logCallback), ui),
      timing_(timing),
      spooler_(spooler),
      esn_(GetMachineEsn()),
      wsClient_(std::make_unique<net::WebSocketClient>(ui)),
      deliveries_(std::make_unique<DeliveryWatch>([this](const std::string& line) { Log(line); })) {
  wsClient_->Host = CloudHost();
  wsClient_->Port = CloudPort();
  wsClient_->ConnectTimeout = timing_.connectTimeout;
  wsClient_->Options.Parameters = RequestTarget();
  wsClient_->HeartBeat.Enabled = true;
  wsClient_->HeartBeat.Interval = timing_.pingInterval;
  wsClient_->HeartBeat.Timeout = timing_.pongTimeout;
  wsClient_->HeartBeat.IdleProbe = timing_.silenceProbe;
  wsClient_->OnConnect = [this](net::WebSocketConnection* connection) { HandleConnect(connection); };
  wsClient_->OnDisconnect = [this](net::WebSocketConnection* connection, std::uint16_t code) {
    HandleDisconnect(connection, code);
  };
  wsClient_->OnMessage = [this](net::WebSocketConnection* connection, const std::string& text) {
    HandleMessage(connection, text);
  };
  wsClient_->OnError = [this](net::WebSocketConnection* connection, const std::string& error) {
    HandleError(connection, error);
  };
  wsClient_->OnException = [this](net::WebSocketConnection* connection, const std::string& error) {
    HandleException(connection, error);
  };
}

TRuzadOridova::~TRuzadOridova() {
  Terminate();
  WakeLoop();
  // The loop may be waiting for the UI thread to make a retry.
  StopServingLog([this] {
    TerminateAndWait();
    deliveries_.reset();  // its thread may be waiting in Log
  });
  wsClient_.reset();
}

std::string TRuzadOridova::RequestTarget() const {
  return "/web/ruzadoridova/RuzadOridovaSocket?guid=" + esn_ + "&printerver=V1.0";
}

void TRuzadOridova::Execute() {
  auto nextKeepAlive = Clock::now() + timing_.keepAlive;
  while (!Terminated()) {
    bool retry = false;
    bool healthCheck = false;
    {
      std::unique_lock lock(loopMutex_);
      auto wakeAt = nextKeepAlive;
      if (retryAt_) wakeAt = std::min(wakeAt, *retryAt_);
      if (healthyAt_) wakeAt = std::min(wakeAt, *healthyAt_);
      loopWake_.wait_until(lock, wakeAt, [&] { return wakeRequested_ || Terminated(); });
      wakeRequested_ = false;
      if (Terminated()) return;
      const auto now = Clock::now();
      if (retryAt_ && now >= *retryAt_) {
        retryAt_.reset();
        retry = true;
      }
      if (healthyAt_ && now >= *healthyAt_) {
        healthyAt_.reset();
        healthCheck = true;
      }
    }
    if (retry || healthCheck) {
      try {
        Ui().RunAndWait([this, retry, healthCheck] {
          if (healthCheck) CheckHealthy();
          if (retry) RetryNow();
        });
      } catch (const platform::DispatcherClosedError&) {
        return;
      } catch (const std::exception&) {
        // A failed attempt has logged and scheduled the next itself.
      }
    }
    const auto now = Clock::now();
    if (now >= nextKeepAlive) {
      nextKeepAlive = now + timing_.keepAlive;
      // The client sends nothing without an open connection and never
      // raises; a failed send arrives as an error event.
      if (Running) {
        try {
          wsClient_->SendText(esn_);
        } catch (const std::exception&) {
        }
      }
    }
  }
}

void TRuzadOridova::StartChannel() {
  CancelRetry();
  DisarmHealthyCheck();
  // A fresh start: failures from here on wait the first delay before the
  // next attempt, and the first of them is reported.
  nextDelay_ = timing_.retryFirst;
  openConnection_ = 0;
  healthy_ = false;
  outageLogged_ = false;
  errorLogged_ = false;
  Connect();
}

void TRuzadOridova::StopChannel() {
  CancelRetry();
  DisarmHealthyCheck();
  openConnection_ = 0;
  wsClient_->SetActive(false);
}

void TRuzadOridova::Connect() {
  // Closing the old connection reports its disconnection at once, nested in
  // this call; it is not the current connection any more, so it starts no
  // further attempt. The new one connects on the client's thread: a failure
  // comes as its exception and disconnection, which bring the retry.
  wsClient_->SetActive(false);
  wsClient_->SetActive(true);
}

void TRuzadOridova::RetryNow() {
  if (!Running || Terminated()) return;
  Connect();
}

bool TRuzadOridova::IsNewFailure(net::WebSocketConnection* connection) {
  if (connection == nullptr || connection->Id() != wsClient_->ConnectionId()) return false;
  if (connection->Id() == failedConnection_) return false;
  failedConnection_ = connection->Id();
  return true;
}

void TRuzadOridova::ScheduleRetry() {
  std::lock_guard lock(loopMutex_);
  if (retryAt_) return;  // one failure, one retry
  const auto delay = nextDelay_;
  nextDelay_ = nextDelay_.count() == 0 ? timing_.retryFirst : std::min(nextDelay_ * 2, timing_.retryMax);
  retryAt_ = Clock::now() + WithJitter(delay);
  wakeRequested_ = true;
  loopWake_.notify_all();
}

void TRuzadOridova::CancelRetry() {
  std::lock_guard lock(loopMutex_);
  retryAt_.reset();
}

void TRuzadOridova::ArmHealthyCheck() {
  std::lock_guard lock(loopMutex_);
  healthyAt_ = Clock::now() + timing_.healthyAfter;
  wakeRequested_ = true;
  loopWake_.notify_all();
}

void TRuzadOridova::DisarmHealthyCheck() {
  std::lock_guard lock(loopMutex_);
  healthyAt_.reset();
}

void TRuzadOridova::WakeLoop() {
  {
    std::lock_guard lock(loopMutex_);
    wakeRequested_ = true;
  }
  loopWake_.notify_all();
}

void TRuzadOridova::CheckHealthy() {
  // The connection must still be the one that was opened, and still open.
  if (!Running || openConnection_ == 0) return;
  if (openConnection_ != wsClient_->ConnectionId() || !wsClient_->Active()) return;
  // Up this long: when it drops, it is dialled again at once.
  nextDelay_ = std::chrono::milliseconds(0);
  MarkHealthy();
}

void TRuzadOridova::JobPrinted(std::uint64_t connection) {
  if (!Running || connection == 0 || connection != openConnection_) return;
  // The link works, but it may still be one that closes after every job:
  // its next attempt waits the first delay, so such a peer is dialled about
  // once a second, not as fast as it answers.
  nextDelay_ = std::min(nextDelay_, timing_.retryFirst);
  MarkHealthy();
}

void TRuzadOridova::MarkHealthy() {
  if (healthy_) return;
  healthy_ = true;
  if (outageLogged_) Log(texts::ToSystemCodePage(texts::kCloudLinkRestored));
  outageLogged_ = false;
  errorLogged_ = false;
}

void TRuzadOridova::LinkDown() {
  openConnection_ = 0;
  healthy_ = false;
  DisarmHealthyCheck();
  if (outageLogged_) return;
  outageLogged_ = true;
  Log(texts::ToSystemCodePage(texts::kCloudLinkLost));
}

void TRuzadOridova::LogLinkError(const std::string& error) {
  // The first error of an outage says what went wrong; the same failure
  // again on every later attempt would only bury the jobs' lines.
  if (errorLogged_) return;
  errorLogged_ = true;
  outageLogged_ = true;
  Log(texts::ToSystemCodePage(texts::kCloudErrorPrefix) + error);
}

void TRuzadOridova::DropLink(const std::string& error) {
  const std::uint64_t id = wsClient_->ConnectionId();
  if (id == 0 || id == failedConnection_) return;
  failedConnection_ = id;
  LogLinkError(error);
  LinkDown();
  // The disconnection this causes is no longer the current connection's
  // and starts nothing itself.
  wsClient_->SetActive(false);
  if (Running) ScheduleRetry();
}

void TRuzadOridova::HandleConnect(net::WebSocketConnection* connection) {
  if (connection == nullptr || connection->Id() != wsClient_->ConnectionId()) return;
  openConnection_ = connection->Id();
  healthy_ = false;
  ArmHealthyCheck();
}

void TRuzadOridova::HandleDisconnect(net::WebSocketConnection* connection, std::uint16_t) {
  if (!Running || !IsNewFailure(connection)) return;
  LinkDown();
  ScheduleRetry();
}

void TRuzadOridova::HandleError(net::WebSocketConnection* connection, const std::string& error) {
  LogLinkError(error);
  if (!Running || !IsNewFailure(connection)) return;
  LinkDown();
  ScheduleRetry();
}

void TRuzadOridova::HandleException(net::WebSocketConnection* connection, const std::string& error) {
  // A stale connection's report is old news. The disconnection that follows
  // brings the retry.
  if (connection != nullptr && connection->Id() != wsClient_->ConnectionId()) return;
  if (!Running) return;
  LogLinkError(error);
}

void TRuzadOridova::HandleMessage(net::WebSocketConnection* connection, const std::string& text) {
  if (text == "o") return;
  messages_.push_back({connection != nullptr ? connection->Id() : 0, text});
  messageBytes_ += text.size();
  if (handlingMessages_) {
    // Printing is behind: beyond what the client would hold for us, stop
    // taking more until it catches up; what is here still prints.
    const net::WebSocketQueueLimit& limit = wsClient_->ReceiveQueueLimit;
    if (messages_.size() > limit.messages || messageBytes_ > limit.bytes) {
      DropLink(texts::ToSystemCodePage(texts::kCloudBacklogFull));
    }
    return;
  }
  handlingMessages_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{handlingMessages_};
  while (!messages_.empty()) {
    const Message next = std::move(messages_.front());
    messages_.pop_front();
    messageBytes_ -= next.text.size();
    // Only a job that printed proves the link works, as does time.
    if (HandleJob(next.text)) JobPrinted(next.connection);
  }
}

bool TRuzadOridova::HandleJob(const std::string& text) {
  Log(texts::ToSystemCodePage(texts::kCloudJobReceived));
  bool printed = false;
  try {
    const std::string message = platform::Utf16ToSystem(platform::Utf8ToUtf16(text));
    const std::unique_ptr<TJSONbase> tree = TJSON::JsonFromText(message, false);
    const TJSONobject* object = JsonCast<TJSONobject>(tree.get());
    if (object == nullptr) throw Exception("The message is not JSON text");
    if (IntegerOf(object->FieldByName("Model")) == 1) {
      const TJSONbase* data = object->FieldByName("Data");
      if (data == nullptr) throw VariantConversionError("Null", "String");
      const std::unique_ptr<TJSONbase> job =
          TJSON::JsonFromText(platform::Utf16ToUtf8(data->AsVariant().ToText()), true);
      const TJSONlist* list = JsonCast<TJSONlist>(job.get());
      if (list == nullptr) throw Exception("The print job is not JSON text");
      printed = PrintCloudJob(IntegerOf(object->FieldByName("MN")), *list);
    }
    Log(texts::ToSystemCodePage(texts::kCloudJobSent));
  } catch (const std::exception& error) {
    // Nothing more of this message prints; later messages are handled as usual.
    Log(texts::ToSystemCodePage(texts::kCloudPrintFailedPrefix) + error.what());
    return false;
  }
  return printed;
}

bool TRuzadOridova::PrintCloudJob(std::int32_t copies, const TJSONlist& job) {
  const TPrintData data = DecodePrintJob(job);
  if (copies <= 0) return false;
  // The printer may take it long after this handler returns: the window and
  // the cloud's events must not wait for that.
  deliveries_->Follow(SpoolCopies(spooler_, copies, data));
  return true;
}

}  // namespace pavix
