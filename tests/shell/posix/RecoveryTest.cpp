// The headless program as a shop's PC starts it at boot: before the spooler
// is up, or while another program holds its port for a moment. Once the
// obstacle is gone it serves by itself, without a restart, and says so once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProgram.h"
#include "CupsSandbox.h"
#include "HttpTestClient.h"
#include "NameValueList.h"
#include "ServiceManagerInbox.h"
#include "Socket.h"
#include "TestSupport.h"
#include "uCommon.h"
#include "uPrinter.h"
#include "uTexts.h"

#ifndef PAVIX_PROGRAM
#error "PAVIX_PROGRAM names the program under test"
#endif

namespace pavix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kJob = "[[27,64],[72,105,10]]";
const std::vector<std::uint8_t> kJobBytes{27, 64, 72, 105, 10};
const std::string kSuccess = R"({"RetCode":0,"RetMessage":"打印成功"})";
// Time for the program to start and fail its first start.
constexpr auto kSettle = 2s;
// A retry interval, and time for the start itself and the reply.
constexpr auto kServedWithin = kStartRetryInterval + 3s;

std::uint16_t FreePort() { return net::Socket::Listen(net::IpFamily::V4, 0, 1).LocalPort(); }

// The reply's body, or nothing when no reply came (nobody listens).
std::optional<std::string> Post(std::uint16_t port) {
  try {
    const std::string response = test::Exchange(
        port, "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                  std::to_string(kJob.size()) + "\r\n\r\n" + kJob);
    const auto body = response.find("\r\n\r\n");
    return body == std::string::npos ? response : response.substr(body + 4);
  } catch (const net::SocketError&) {
    return std::nullopt;
  }
}

class HeadlessRecovery : public ::testing::Test {
 protected:
  HeadlessRecovery() {
    NameValueList settings;
    settings.Add("PrinterType", "2");
    settings.Add("LocalAddr", "127.0.0.1");
    settings.Add("LocalPort", std::to_string(port_));
    settings.Add("PrinterName", kQueue);
    EXPECT_TRUE(WriteSettings(settings));
  }

  void StartProgram(const std::string& mode = "--headless") {
    program_ = std::make_unique<test::ChildProgram>(std::vector<std::string>{
        "/bin/sh", "-c", "exec \"$0\" \"$1\" >\"$2\" 2>&1", PAVIX_PROGRAM, mode, (dir_ / "log.out").string()});
    ASSERT_TRUE(program_->Started());
  }

  // How many log lines end in `text`.
  int Lines(std::string_view text) const {
    const std::string log = test::ReadFileText(dir_ / "log.out");
    int count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }

  // Posts the job until it is answered with success, or `limit` passes;
  // how long it took.
  std::optional<Clock::duration> PostUntilServed(Clock::duration limit) {
    const auto start = Clock::now();
    while (Clock::now() - start < limit) {
      const auto reply = Post(port_);
      if (reply == kSuccess) return Clock::now() - start;
      EXPECT_FALSE(reply.has_value()) << "answered before it could print: " << *reply;
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  static constexpr const char* kQueue = "Receipt";
  test::FreshSettingsStore store_;
  test::TempDir dir_;
  test::ScopedEnv autostart_{"PAVIX_AUTOSTART_DIR", (dir_ / "autostart").string()};
  test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.Path().string()};
  test::ScopedEnv codePage_{"PAVIX_CODEPAGE", "UTF-8"};
  test::ScopedEnv noVirtualPrinter_{"PAVIX_VIRTUAL_PRINTER_DIR", std::nullopt};
  test::SocketPrinter printer_;
  const std::uint16_t port_ = FreePort();
  std::unique_ptr<test::ChildProgram> program_;
};

TEST_F(HeadlessRecovery, StartedBeforeTheSpoolerItServesSoonAfterTheSpoolerAndItsQueueComeUp) {
  test::CupsSandbox cups(false);
  test::ScopedEnv server{"CUPS_SERVER", cups.SocketPath()};
  StartProgram();
  std::this_thread::sleep_for(kSettle);
  EXPECT_EQ(Post(port_), std::nullopt) << "it listens although it cannot print";
  EXPECT_EQ(Lines(texts::kPrinterNotFound), 1);
  EXPECT_EQ(Lines(texts::kServiceWillRetry), 1);

  ASSERT_TRUE(cups.Start());
  std::this_thread::sleep_for(kStartRetryInterval + 1s);  // a retry sees the spooler, still without the queue
  ASSERT_TRUE(cups.AddRawQueue(kQueue, printer_.DeviceUri()));
  const auto served = PostUntilServed(kServedWithin);
  ASSERT_TRUE(served.has_value()) << "not serving "
                                  << std::chrono::duration_cast<std::chrono::seconds>(kServedWithin).count()
                                  << " s after the queue came up";
  RecordProperty("served_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*served).count()));
  EXPECT_EQ(printer_.WaitForJobs(1, 10s), std::vector<std::vector<std::uint8_t>>{kJobBytes});
  EXPECT_EQ(Lines(texts::kPrinterNotFound), 1) << "the reason is told once";
  EXPECT_EQ(Lines(texts::kServiceStarted), 1);
}

TEST_F(HeadlessRecovery, StartedOnAHeldPortItServesSoonAfterThePortIsFreed) {
  test::CupsSandbox cups;
  ASSERT_TRUE(cups.Running());
  ASSERT_TRUE(cups.AddRawQueue(kQueue, printer_.DeviceUri()));
  std::optional<net::Socket> holder = net::Socket::Listen(net::IpFamily::V4, port_, 1);
  StartProgram();
  std::this_thread::sleep_for(kSettle);
  EXPECT_EQ(Lines(texts::kServiceStartFailedPrefix), 1);
  EXPECT_EQ(Lines(texts::kServiceWillRetry), 1);
  EXPECT_EQ(Lines(texts::kServiceStarted), 0);

  holder.reset();
  const auto served = PostUntilServed(kServedWithin);
  ASSERT_TRUE(served.has_value()) << "not serving after the port was freed";
  RecordProperty("served_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*served).count()));
  EXPECT_EQ(printer_.WaitForJobs(1, 10s), std::vector<std::vector<std::uint8_t>>{kJobBytes});
  EXPECT_EQ(Lines(texts::kServiceStartFailedPrefix), 1) << "the reason is told once";
  EXPECT_EQ(Lines(texts::kServiceStarted), 1);
}

// As systemd starts it at boot: the queue is not there yet. The manager
// hears at once that the program runs and what it waits for, the watchdog
// keeps its pace meanwhile, and once the queue is there the status says it
// serves.
TEST_F(HeadlessRecovery, AsAServiceItIsReadyWhileItWaitsForItsPrinterAndSaysSo) {
  test::CupsSandbox cups;
  ASSERT_TRUE(cups.Running());
  test::ServiceManagerInbox manager((dir_ / "notify.sock").string());
  ASSERT_TRUE(manager.Bound());
  test::ScopedEnv notifySocket{"NOTIFY_SOCKET", (dir_ / "notify.sock").string()};
  test::ScopedEnv watchdog{"WATCHDOG_USEC", "2000000"};
  const std::string channel = "本地打印，端口 " + std::to_string(port_) + "，打印机“" + kQueue + "”";
  const std::string waiting = "STATUS=等待打印机安装，每隔几秒自动重试：" + channel;
  const std::string serving = "STATUS=服务运行中：" + channel;

  StartProgram("--service");
  ASSERT_TRUE(manager.ReadUntil("READY=1", 5s)) << manager.Sequence();
  EXPECT_EQ(manager.Count(waiting), 1u) << "the status comes with READY=1:\n" << manager.Sequence();
  // A few retries, each of which finds no queue.
  manager.ReadFor(kStartRetryInterval * 2);
  EXPECT_EQ(Lines(texts::kServiceWillRetry), 1);
  EXPECT_EQ(Lines(texts::kServiceStarted), 0);
  EXPECT_EQ(manager.Count("READY=1"), 1u);
  EXPECT_GE(manager.Count("WATCHDOG=1"), 5u);

  ASSERT_TRUE(cups.AddRawQueue(kQueue, printer_.DeviceUri()));
  ASSERT_TRUE(manager.ReadUntil(serving, kServedWithin)) << manager.Sequence();
  EXPECT_EQ(Post(port_), kSuccess);
  EXPECT_EQ(printer_.WaitForJobs(1, 10s), std::vector<std::vector<std::uint8_t>>{kJobBytes});
  // Half the 2 s interval, and never near the whole of it.
  EXPECT_LT(manager.LongestWatchdogGap(), 1500ms) << manager.Sequence();
  EXPECT_EQ(manager.Count("READY=1"), 1u);
  std::cout << manager.Sequence();
  RecordProperty(
      "longest_watchdog_gap_ms",
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(manager.LongestWatchdogGap()).count()));
}

}  // namespace
}  // namespace pavix
