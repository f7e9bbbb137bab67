#include "HttpServer.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "SocketHttpStream.h"

namespace pavix::net {

namespace {

using Clock = std::chrono::steady_clock;

// How often a listener looks up from accept, so that the stop is seen even
// without the stop signal's wake handle.
constexpr std::chrono::milliseconds kListenerTick{250};

// A connection's stream that counts what the peer has sent, for the
// connection cap to tell slow senders from the others.
class CountingStream final : public IHttpStream {
 public:
  CountingStream(IHttpStream& stream, std::atomic<std::int64_t>& received) : stream_(stream), received_(received) {}
  std::size_t Read(char* data, std::size_t size, std::chrono::milliseconds timeout) override {
    const std::size_t got = stream_.Read(data, size, timeout);
    received_ += static_cast<std::int64_t>(got);
    return got;
  }
  bool BytesWaiting(std::chrono::milliseconds wait) override { return stream_.BytesWaiting(wait); }
  void Write(std::string_view bytes) override { stream_.Write(bytes); }

 private:
  IHttpStream& stream_;
  std::atomic<std::int64_t>& received_;
};

}  // namespace

struct HttpServer::Connection {
  enum class Stage { Head, Body, Busy, Done };
  explicit Connection(Socket s) : socket(std::move(s)) {}
  Socket socket;
  // The serving worker's, raised to close this connection early, or by Stop.
  StopSignal* stop = nullptr;
  std::list<std::unique_ptr<Connection>>::iterator place;  // in connections_
  const Clock::time_point accepted = Clock::now();
  std::atomic<std::int64_t> received{0};  // bytes of the request so far
  // Head and Body: the request is being read; Busy: the handler and the
  // answer; Done: answered, lingering before the close.
  std::atomic<Stage> stage{Stage::Head};
  bool evicted = false;  // under connectionsMutex_
};

// A thread that serves one connection after another.
struct HttpServer::Worker {
  platform::SmallStackThread thread;
  std::list<std::unique_ptr<Worker>>::iterator place;  // in workers_
  // Under connectionsMutex_: the connection being served, or none while idle.
  Connection* connection = nullptr;
  std::condition_variable handedOver;  // a connection arrived, or the stop
  StopSignal stop;                     // of the connection being served; rearmed for the next
};

HttpServer::HttpServer() = default;

HttpServer::~HttpServer() { Stop(); }

void HttpServer::SetActive(bool active) {
  if (active == active_) return;
  if (active) {
    Start();
  } else {
    Stop();
  }
}

std::size_t HttpServer::OpenConnections() const {
  std::lock_guard lock(connectionsMutex_);
  std::size_t open = 0;
  for (const auto& connection : connections_) open += connection->evicted ? 0 : 1;
  return open;
}

std::size_t HttpServer::ConnectionThreads() const {
  std::lock_guard lock(connectionsMutex_);
  return workers_.size();
}

void HttpServer::Start() {
  stop_ = std::make_unique<StopSignal>();
  bodies_ = std::make_unique<BodyBudget>(
      BodyBudgetRules{std::max(Limits.bodyBytesInFlight, Limits.maxBodySize), Limits.receiptReserve,
                      Limits.receiptBodySize, SlowSenderRule{Limits.slowSenderGrace, Limits.slowSenderBytesPerSecond}});
  std::vector<Socket> listeners;
  // Opened listeners close with `listeners` if a later bind fails.
  listeners.push_back(Socket::Listen(IpFamily::V4, DefaultPort, ListenQueue));
  const std::uint16_t port = listeners.front().LocalPort();
  if (Socket::HostHasIpv6()) listeners.push_back(Socket::Listen(IpFamily::V6, port, ListenQueue));
  listeners_ = std::move(listeners);
  boundPort_ = port;
  active_ = true;
  for (Socket& listener : listeners_) listenerThreads_.emplace_back([this, &listener] { Listen(listener); });
}

void HttpServer::Stop() {
  if (!active_) return;
  stop_->Raise();
  for (std::thread& thread : listenerThreads_) thread.join();
  listenerThreads_.clear();
  listeners_.clear();
  // Each connection thread sees its stop in its next wait and ends; a
  // handler that is running finishes first. Idle workers end at once.
  std::unique_lock lock(connectionsMutex_);
  stopping_ = true;
  for (auto& connection : connections_) connection->stop->Raise();
  bodies_->Interrupt();
  for (Worker* idle : idleWorkers_) idle->handedOver.notify_one();
  workersLeft_.wait(lock, [this] { return workers_.empty(); });
  // The last worker to retire joined the one before it, and so on.
  platform::SmallStackThread last = std::move(lastRetired_);
  stopping_ = false;
  lock.unlock();
  last.Join();
  stop_.reset();
  bodies_.reset();
  boundPort_ = 0;
  active_ = false;
}

void HttpServer::Listen(Socket& listener) {
  while (!stop_->Raised()) {
    std::optional<Socket> accepted = listener.Accept(kListenerTick, *stop_);
    if (accepted) HandOver(std::make_unique<Connection>(std::move(*accepted)));
  }
}

// To the worker that became idle last, whose stack and caches are warm, or
// to a new one. A connection that finds no room, or no thread to be had,
// is closed at once as it dies here.
void HttpServer::HandOver(std::unique_ptr<Connection> connection) {
  std::lock_guard lock(connectionsMutex_);
  if (!MakeRoom()) return;
  Connection& listed = *connections_.emplace_back(std::move(connection));
  listed.place = std::prev(connections_.end());
  if (!idleWorkers_.empty()) {
    Worker& worker = *idleWorkers_.back();
    idleWorkers_.pop_back();
    // Nobody raises the stop of an idle worker: its last connection is off
    // the list.
    worker.stop.Rearm();
    listed.stop = &worker.stop;
    worker.connection = &listed;
    worker.handedOver.notify_one();
    return;
  }
  Worker& worker = *workers_.emplace_back(std::make_unique<Worker>());
  worker.place = std::prev(workers_.end());
  listed.stop = &worker.stop;
  worker.connection = &listed;
  // Under the lock: the thread's handle is in place before the thread can
  // retire and hand it on.
  try {
    worker.thread = platform::SmallStackThread([this, &worker] { Work(worker); });
  } catch (const std::system_error&) {
    workers_.pop_back();
    connections_.pop_back();
  }
}

void HttpServer::Work(Worker& worker) {
  std::unique_lock lock(connectionsMutex_);
  for (;;) {
    if (worker.connection == nullptr) {
      idleWorkers_.push_back(&worker);
      worker.handedOver.wait_for(lock, idleThreadLifetime, [&] { return worker.connection != nullptr || stopping_; });
      if (worker.connection == nullptr) {
        idleWorkers_.erase(std::find(idleWorkers_.begin(), idleWorkers_.end(), &worker));
        break;
      }
    }
    Connection& connection = *worker.connection;
    lock.unlock();
    Serve(connection);
    lock.lock();
    std::unique_ptr<Connection> served = std::move(*connection.place);
    connections_.erase(connection.place);
    worker.connection = nullptr;
    lock.unlock();
    served.reset();
    lock.lock();
    if (stopping_) break;
  }
  Retire(worker, lock);
}

// Under connectionsMutex_: whether one more connection may be served, after
// closing another if that is what it takes. Connections that anyone can open
// and hold cheaply give way first: one that is done with its request, then
// the slowest sender, then the oldest of those too young to judge (a receipt
// is read within moments, so under a flood of new connections it is never
// the oldest), then the oldest without a head. A steady sender past its
// first seconds and a request being answered keep their places; when all
// are such, the newcomer is closed.
bool HttpServer::MakeRoom() {
  using Stage = Connection::Stage;
  const SlowSenderRule rule{Limits.slowSenderGrace, Limits.slowSenderBytesPerSecond};
  const auto now = Clock::now();
  std::size_t open = 0;
  Connection* done = nullptr;
  Connection* slowest = nullptr;
  Connection* headless = nullptr;
  Connection* young = nullptr;
  for (const auto& listed : connections_) {
    Connection* connection = listed.get();
    if (connection->evicted) continue;
    ++open;
    const Stage stage = connection->stage;
    const auto age = now - connection->accepted;
    const std::int64_t received = connection->received;
    if (stage == Stage::Busy) continue;
    if (stage == Stage::Done) {
      if (done == nullptr) done = connection;
    } else if (rule.Slow(received, age)) {
      // Slower: fewer bytes for its age, compared without dividing.
      if (slowest == nullptr || static_cast<double>(received) * static_cast<double>((now - slowest->accepted).count()) <
                                    static_cast<double>(slowest->received) * static_cast<double>(age.count())) {
        slowest = connection;
      }
    } else if (age < Limits.slowSenderGrace) {
      if (young == nullptr) young = connection;
    } else if (stage == Stage::Head) {
      if (headless == nullptr) headless = connection;
    }
  }
  if (open < MaxConnections) return true;
  Connection* closed = done != nullptr ? done : slowest != nullptr ? slowest : young != nullptr ? young : headless;
  if (closed == nullptr) return false;
  closed->evicted = true;
  closed->stop->Raise();
  return true;
}

void HttpServer::Serve(Connection& connection) {
  bool readToTheEnd = false;
  {
    SocketHttpStream socketStream(connection.socket, *connection.stop, Limits.sendTimeout);
    CountingStream stream(socketStream, connection.received);
    const RequestProgress progress{[&connection] { connection.stage = Connection::Stage::Body; },
                                   [&connection] { connection.stage = Connection::Stage::Busy; }};
    readToTheEnd = ServeConnection(stream, Limits, Handlers, connection.socket.PeerAddress(), progress, bodies_.get(),
                                   connection.stop);
  }
  // Done with its request: while it lingers below it is the first to give
  // way to a new connection.
  connection.stage = Connection::Stage::Done;
  // A peer whose request was read to its end, and that sent nothing after
  // it, has nothing more to send: closing at once sends the end of the
  // stream as usual. Any other peer may still be sending, and bytes left
  // unread would make the system reset the connection, which can destroy
  // the answer before the peer has read it.
  if (readToTheEnd && !connection.socket.HasBytesWaiting()) {
    connection.socket.Close();
    return;
  }
  CloseGracefully(connection);
}

// The worker's last act, under the lock: it takes itself off the list and
// joins the worker that retired before it, which has ended or is about to,
// and leaves its own thread for the next one (or Stop) to join. No thread
// waits for one that is still serving, and the listeners never wait at all.
void HttpServer::Retire(Worker& worker, std::unique_lock<std::mutex>& lock) {
  std::unique_ptr<Worker> self = std::move(*worker.place);
  workers_.erase(worker.place);
  platform::SmallStackThread previous = std::move(lastRetired_);
  lastRetired_ = std::move(self->thread);
  if (workers_.empty()) workersLeft_.notify_all();
  lock.unlock();
  self.reset();
  previous.Join();
}

void HttpServer::CloseGracefully(Connection& connection) {
  Socket& socket = connection.socket;
  socket.ShutdownSend();
  const auto deadline = DeadlineIn(Limits.lingerTimeout);
  std::size_t dropped = 0;
  char buffer[4096];
  try {
    while (dropped < Limits.lingerBytes) {
      const auto left = TimeLeftUntil(deadline);
      if (left.count() <= 0 || socket.WaitReadable(left, connection.stop) != WaitResult::Ready) break;
      const auto got = socket.Receive(buffer, sizeof buffer);
      if (got && *got == 0) break;
      if (got) dropped += *got;
    }
  } catch (const SocketError&) {
  }
  socket.Close();
}

}  // namespace pavix::net
