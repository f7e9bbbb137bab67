/*
 * Wraps the system socket calls in a move-only Socket that owns its descriptor through a Handle,
 * and a StopSignal whose wake handle, when one could be made, is polled beside the socket so that
 * a Raise from another thread ends a wait at once. Listeners and connections are made
 * non-blocking: Receive and Send take what is there and return, while Wait polls until readiness,
 * the deadline or a stop. Without a wake handle, waits are cut into slices and the stop flag is
 * checked between them. The timed Connect resolves the host, starts a non-blocking connect and
 * waits for it under one deadline and the same stop.
 */
#include "Socket.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "NameLookup.h"
#include "SocketApi.h"

namespace pavix::net {

namespace {

using Clock = std::chrono::steady_clock;

// Without a stop socket to watch (it could not be made), waits are cut into
// slices this long and the stop flag is checked between them.
constexpr std::chrono::milliseconds kStopCheckSlice{250};

// Formats the message of a SocketError, as "connect failed (socket error " plus the number and a
// closing parenthesis.
std::string ErrorText(const char* what, int error) {
  return std::string(what) + " failed (socket error " + std::to_string(error) + ")";
}

// Reads the last error at once, so it must run before any other socket call can overwrite that
// error.
[[noreturn]] void Fail(const char* what) { throw SocketError(ErrorText(what, api::LastError())); }

void RequireSockets() {
  if (!api::StartSockets()) throw SocketError("The socket library could not be started");
}

// Turns the time left into a poll time-out in milliseconds: -1 (no limit) only when there is no
// limit and no slicing. When sliced, at most 250 ms: 900 ms left gives 250. The value is capped at
// 1,000,000 so the int cannot overflow, and a deadline already passed gives 0.
int SliceMs(std::chrono::milliseconds remaining, bool sliced) {
  if (remaining == kNoTimeLimit && !sliced) return -1;
  auto slice = sliced ? std::min(remaining, kStopCheckSlice) : remaining;
  if (slice.count() > 1'000'000) slice = std::chrono::milliseconds(1'000'000);
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, slice.count()));
}

}  // namespace

// Sole owner of one descriptor, closed when the Handle dies; not copyable, so only one owner ever
// closes it. A moved-from or closed Socket has no Handle.
struct Socket::Handle {
  explicit Handle(api::NativeSocket s) : native(s) {}
  Handle(api::NativeSocket s, std::string peerText) : native(s), peer(std::move(peerText)) {}
  ~Handle() {
    if (native != api::kInvalidSocket) api::CloseNative(native);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  api::NativeSocket native;
  std::string peer;  // of an accepted connection, as accept told it
};

// Becomes readable when raised and stays so until rearmed, so every poll
// that watches it wakes, now and later.
struct StopSignal::State {
  // Swapped by Raise and Rearm, so only the change of state touches the wake handle and it gets
  // one signal per raise.
  std::atomic<bool> raised{false};
  // Stays invalid when the socket library could not start or the handle could not be made; waits
  // then fall back to slicing.
  api::NativeSocket wake = api::kInvalidSocket;
  ~State() {
    if (wake != api::kInvalidSocket) api::CloseNative(wake);
  }
};

StopSignal::StopSignal() : state_(std::make_unique<State>()) {
  if (api::StartSockets()) state_->wake = api::OpenWakeHandle();
}

StopSignal::~StopSignal() = default;

void StopSignal::Raise() {
  // A second Raise finds the flag already set and leaves the wake handle alone.
  if (state_->raised.exchange(true)) return;
  if (state_->wake != api::kInvalidSocket) api::RaiseWakeHandle(state_->wake);
}

bool StopSignal::Raised() const { return state_->raised.load(); }

void StopSignal::Rearm() {
  // Drains the wake handle only if it was raised, so later polls no longer wake on it.
  if (!state_->raised.exchange(false)) return;
  if (state_->wake != api::kInvalidSocket) api::ClearWakeHandle(state_->wake);
}

Socket::Socket() = default;
Socket::Socket(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
Socket::~Socket() = default;
Socket::Socket(Socket&& other) noexcept = default;
Socket& Socket::operator=(Socket&& other) noexcept = default;

// Opens and closes a throwaway IPv6 TCP socket; a failure to open counts as no IPv6.
bool Socket::HostHasIpv6() {
  RequireSockets();
  const api::NativeSocket s = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
  if (s == api::kInvalidSocket) return false;
  api::CloseNative(s);
  return true;
}

Socket Socket::Listen(IpFamily family, std::uint16_t port, int backlog) {
  RequireSockets();
  const int af = family == IpFamily::V4 ? AF_INET : AF_INET6;
  // The Handle is made before any check, so every BindError below closes the descriptor.
  auto handle = std::make_unique<Handle>(socket(af, SOCK_STREAM, IPPROTO_TCP));
  if (handle->native == api::kInvalidSocket) throw BindError();
  const api::NativeSocket s = handle->native;
  // The reuse rule must be set before bind, which it governs.
  if (!api::SetListenerReuseRule(s)) throw BindError();
  int bound = -1;
  if (family == IpFamily::V4) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } else {
    int on = 1;
    // The result is ignored; bind still runs.
    setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    address.sin6_port = htons(port);
    bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  // listen runs only after a successful bind; non-blocking mode lets Accept try without blocking.
  if (bound != 0 || listen(s, backlog) != 0 || !api::SetNonBlocking(s)) throw BindError();
  return Socket(std::move(handle));
}

Socket Socket::Connect(const std::string& host, std::uint16_t port) {
  RequireSockets();
  sockaddr_storage storage{};
  api::AddressLength length = 0;
  int af = AF_INET;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  // Only numeric addresses: IPv4 is tried first, then IPv6; a name is rejected.
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof *v4;
  } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    af = AF_INET6;
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof *v6;
  } else {
    throw SocketError("Not a numeric address: " + host);
  }
  auto handle = std::make_unique<Handle>(socket(af, SOCK_STREAM, IPPROTO_TCP));
  if (handle->native == api::kInvalidSocket) Fail("socket");
  if (connect(handle->native, reinterpret_cast<sockaddr*>(&storage), length) != 0) Fail("connect");
  // Set only after connect, so connect blocks until the connection is made or fails.
  if (!api::SetNonBlocking(handle->native)) Fail("non-blocking mode");
  return Socket(std::move(handle));
}

namespace {

// The first IPv4 address of `host`, a name or a numeric address. A stop or
// the deadline walks away from a look-up that the resolver has not answered.
sockaddr_in Resolve(const std::string& host, std::uint16_t port, Clock::time_point deadline, const StopSignal& stop) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // A numeric address needs no resolver, nor its thread.
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1) return address;
  platform::NameLookup lookup(host);
  auto outcome = platform::NameLookup::Outcome::Pending;
  // Each pass checks the stop, then the deadline, then waits at most 250 ms: with 600 ms left,
  // waits of 250, 250 and 100 ms, then the time-out error.
  while (outcome == platform::NameLookup::Outcome::Pending) {
    if (stop.Raised()) throw SocketError("connect cancelled");
    const auto remaining = TimeLeftUntil(deadline);
    if (remaining.count() <= 0) throw SocketError("Could not resolve host \"" + host + "\" in time");
    // The stop is looked at between slices: the resolver has nothing to poll.
    outcome = lookup.WaitFor(std::min(remaining, kStopCheckSlice));
  }
  if (outcome == platform::NameLookup::Outcome::Failed) {
    throw SocketError("Could not resolve host \"" + host + "\" (" + lookup.FailureText() + ")");
  }
  address.sin_addr.s_addr = lookup.Address();
  return address;
}

}  // namespace

Socket Socket::Connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout,
                       const StopSignal& stop) {
  RequireSockets();
  // The deadline is fixed before the look-up, so resolving and connecting share one budget.
  const auto deadline = DeadlineIn(timeout);
  const sockaddr_in address = Resolve(host, port, deadline, stop);
  // Wrapped in a Socket first, so the descriptor closes on any throw below.
  Socket connection(std::make_unique<Handle>(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)));
  const api::NativeSocket s = connection.handle_->native;
  if (s == api::kInvalidSocket) Fail("socket");
  // Non-blocking before connect, so connect reports "in progress" instead of blocking past the
  // deadline.
  if (!api::SetNonBlocking(s)) Fail("non-blocking mode");
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = api::LastError();
    if (!api::ConnectInProgress(error)) throw SocketError(ErrorText("connect", error));
    // Writable means the connect finished, whether it succeeded or not; SO_ERROR tells which.
    const WaitResult connected = connection.WaitWritable(TimeLeftUntil(deadline), &stop);
    if (connected == WaitResult::Stopped) throw SocketError("connect cancelled");
    if (connected == WaitResult::TimedOut) throw SocketError("connect timed out");
    int pending = 0;
    api::AddressLength length = sizeof pending;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &length) != 0) Fail("getsockopt");
    if (pending != 0) throw SocketError(ErrorText("connect", pending));
  }
  // A client writes whole messages: send each at once.
  int on = 1;
  // The result is ignored; the connection is usable without it.
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  return connection;
}

bool Socket::IsOpen() const { return handle_ && handle_->native != api::kInvalidSocket; }

// 0 for a closed socket or a failed query; after Listen with port 0 it gives the port the system
// chose.
std::uint16_t Socket::LocalPort() const {
  if (!IsOpen()) return 0;
  sockaddr_storage storage{};
  api::AddressLength length = sizeof storage;
  if (getsockname(handle_->native, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return 0;
  if (storage.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  return ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
}

namespace {

// Empty when the address cannot be written out; any family other than AF_INET is read as IPv6.
std::string AddressText(const sockaddr_storage& storage) {
  char text[INET6_ADDRSTRLEN] = {};
  const void* address = storage.ss_family == AF_INET
                            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr)
                            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr);
  if (inet_ntop(storage.ss_family, address, text, sizeof text) == nullptr) return "";
  return text;
}

}  // namespace

std::string Socket::PeerAddress() const {
  if (!IsOpen()) return "";
  // A connection made by Accept keeps the text taken there; others ask the system.
  if (!handle_->peer.empty()) return handle_->peer;
  sockaddr_storage storage{};
  api::AddressLength length = sizeof storage;
  if (getpeername(handle_->native, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return "";
  return AddressText(storage);
}

WaitResult Socket::Wait(bool forWriting, std::chrono::milliseconds timeout, const StopSignal* stop) const {
  // A closed socket reports Stopped rather than waiting.
  if (!IsOpen()) return WaitResult::Stopped;
  const bool watchStop = stop != nullptr && stop->state_->wake != api::kInvalidSocket;
  // A stop with no wake handle can only be seen by polling in slices and checking the flag.
  const bool sliced = stop != nullptr && !watchStop;
  const auto deadline = DeadlineIn(timeout);
  for (;;) {
    if (stop != nullptr && stop->Raised()) return WaitResult::Stopped;
    const auto remaining = TimeLeftUntil(deadline);
    api::PollEntry entries[2] = {};
    entries[0].fd = handle_->native;
    entries[0].events = forWriting ? POLLOUT : POLLIN;
    unsigned count = 1;
    if (watchStop) {
      entries[1].fd = stop->state_->wake;
      entries[1].events = POLLIN;
      count = 2;
    }
    // An interrupted poll counts as nothing ready, and the loop goes round again.
    const int ready = api::Poll(entries, count, SliceMs(remaining, sliced));
    if (ready < 0 && !api::Interrupted(api::LastError())) Fail("poll");
    // Checked after the poll too, so a stop wins over a socket that became ready at the same time.
    if (stop != nullptr && stop->Raised()) return WaitResult::Stopped;
    // Any revents counts as ready, including error and hang-up, so the following read or write
    // sees the failure.
    if (ready > 0 && entries[0].revents != 0) return WaitResult::Ready;
    // A deadline of time_point::max never times out; a slice that ends early loops again.
    if (deadline != Clock::time_point::max() && Clock::now() >= deadline) return WaitResult::TimedOut;
  }
}

WaitResult Socket::WaitReadable(std::chrono::milliseconds timeout, const StopSignal* stop) const {
  return Wait(false, timeout, stop);
}

WaitResult Socket::WaitWritable(std::chrono::milliseconds timeout, const StopSignal* stop) const {
  return Wait(true, timeout, stop);
}

void Socket::PauseUnlessStopped(const StopSignal& stop, std::chrono::milliseconds timeout) {
  if (stop.state_->wake == api::kInvalidSocket) {
    // Without a wake handle the pause lasts at most 250 ms, shorter than timeout, and the caller
    // tries again sooner.
    std::this_thread::sleep_for(std::min(timeout, kStopCheckSlice));
    return;
  }
  api::PollEntry entry{};
  entry.fd = stop.state_->wake;
  entry.events = POLLIN;
  // The wake handle becomes readable on a Raise and cuts the pause short; the poll result is not
  // needed.
  api::Poll(&entry, 1, static_cast<int>(timeout.count()));
}

std::optional<Socket> Socket::Accept(std::chrono::milliseconds timeout, const StopSignal& stop) {
  // Under load a connection is usually waiting already: take it without
  // a poll first, and wait only when there is none.
  for (bool waited = false;; waited = true) {
    if (stop.Raised()) return std::nullopt;
    sockaddr_storage storage{};
    api::AddressLength length = sizeof storage;
    const api::NativeSocket s = api::AcceptNonBlocking(handle_->native, reinterpret_cast<sockaddr*>(&storage), &length);
    // AcceptNonBlocking hands back a non-blocking socket; the peer text is kept from the accept
    // address.
    if (s != api::kInvalidSocket) return Socket(std::make_unique<Handle>(s, AddressText(storage)));
    const int error = api::LastError();
    // Without a descriptor to give, the connection stays queued and the
    // listener readable: retrying at once would spin. Pause, then let the
    // caller try again, as it does when the peer gave up meanwhile.
    if (api::OutOfResources(error)) {
      PauseUnlessStopped(stop, timeout);
      return std::nullopt;
    }
    // Errors other than would-block, as when the peer reset before being taken, return none and
    // let the caller retry.
    if (waited || !api::WouldBlock(error)) return std::nullopt;
    if (WaitReadable(timeout, &stop) != WaitResult::Ready) return std::nullopt;
  }
}

std::optional<std::size_t> Socket::Receive(char* data, std::size_t size) {
  if (!IsOpen()) throw SocketError("Receive on a closed socket");
  // At most 1 << 20 = 1,048,576 bytes per call, so the length fits an int: a 3,000,000-byte buffer
  // gets at most that much.
  const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
  for (;;) {
    const int received = api::ReceiveSome(handle_->native, data, chunk, 0);
    if (received >= 0) return static_cast<std::size_t>(received);
    const int error = api::LastError();
    // Would-block means no data yet; a signal interruption retries, and any other error raises.
    if (api::WouldBlock(error)) return std::nullopt;
    if (!api::Interrupted(error)) Fail("recv");
  }
}

WaitResult Socket::SendAll(const char* data, std::size_t size, std::chrono::milliseconds timeout,
                           const StopSignal* stop) {
  while (size > 0) {
    // The time-out restarts with each wait, so TimedOut means no byte was taken for a whole
    // timeout, not that the total took too long.
    const std::size_t sent = Send(data, size);
    data += sent;
    size -= sent;
    // Progress, as 4 of 10 bytes taken, loops without a wait; only a send that takes nothing waits
    // for room.
    if (size == 0 || sent > 0) continue;
    if (const WaitResult result = WaitWritable(timeout, stop); result != WaitResult::Ready) return result;
  }
  return WaitResult::Ready;
}

bool Socket::HasBytesWaiting() {
  if (!IsOpen()) return false;
  char byte = 0;
  // MSG_PEEK leaves the byte to be read; the end of the stream (0) or an error gives false.
  return api::ReceiveSome(handle_->native, &byte, 1, MSG_PEEK) > 0;
}

std::size_t Socket::Send(const char* data, std::size_t size) {
  if (!IsOpen()) throw SocketError("Send on a closed socket");
  const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
  for (;;) {
    const int sent = api::SendSome(handle_->native, data, chunk);
    if (sent >= 0) return static_cast<std::size_t>(sent);
    const int error = api::LastError();
    // A full send buffer gives 0, which SendAll treats as a reason to wait.
    if (api::WouldBlock(error)) return 0;
    if (!api::Interrupted(error)) Fail("send");
  }
}

void Socket::ShutdownSend() {
  // The descriptor stays open, so the peer sees the end while reads on this side go on.
  if (IsOpen()) shutdown(handle_->native, api::kShutdownSend);
}

// Destroys the Handle, which closes the descriptor; IsOpen is false afterwards.
void Socket::Close() { handle_.reset(); }

}  // namespace pavix::net
