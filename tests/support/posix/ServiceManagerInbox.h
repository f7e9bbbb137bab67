#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pavix::test {

// The service manager's end of the notification protocol: a datagram socket
// at a path, each message kept with the time it came.
class ServiceManagerInbox {
 public:
  using Clock = std::chrono::steady_clock;
  struct Message {
    Clock::time_point at;
    std::string text;
  };

  explicit ServiceManagerInbox(const std::string& path);
  ~ServiceManagerInbox();
  ServiceManagerInbox(const ServiceManagerInbox&) = delete;
  ServiceManagerInbox& operator=(const ServiceManagerInbox&) = delete;

  bool Bound() const { return bound_; }

  // Takes in messages until one is `wanted` (true) or `limit` passes (false).
  bool ReadUntil(const std::function<bool(const std::string&)>& wanted, Clock::duration limit);
  bool ReadUntil(const std::string& wanted, Clock::duration limit);
  void ReadFor(Clock::duration time);

  std::size_t Count(const std::string& text) const;
  // The longest time between two watchdog pings; with `from`, the time
  // from it to the first ping counts too.
  Clock::duration LongestWatchdogGap(std::optional<Clock::time_point> from = std::nullopt) const;
  // What came, in order, with runs of watchdog pings as one entry.
  std::string Sequence() const;

  std::vector<Message> received;

 private:
  int fd_;
  bool bound_ = false;
};

}  // namespace pavix::test
