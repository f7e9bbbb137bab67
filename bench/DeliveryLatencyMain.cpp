// What waiting for the printer costs a phone: the local endpoint's reply
// latency when it prints through a private CUPS raw queue to a socket
// printer on loopback, beside CUPS's own delivery time for the same bytes
// (lp -o raw, from submission until the printer has them), measured in turns
// in the same run. Usage: pavix_delivery_bench [rounds]
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "CupsSandbox.h"
#include "EventLoopDispatcher.h"
#include "HttpTestClient.h"
#include "TestSupport.h"
#include "uCommon.h"
#include "uLocalPrinter.h"

// posix_spawn passes this to lp, so lp gets this process's environment, including the CUPS_SERVER
// value that RunLp also reads.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

// A 58 mm receipt's worth of text and commands.
std::string Receipt() {
  std::string job = "[[27,64]";
  for (int line = 0; line < 30; ++line) {
    job += ",[";
    for (int i = 0; i < 32; ++i) job += std::to_string(65 + (line + i) % 26) + ",";
    job += "10]";
  }
  return job + ",[29,86,0]]";
}

// Each run of digits becomes one byte, and any other character ends the run; "[[27,64]" gives 27,
// 64. A number is written out only when a non-digit follows it, which the closing brackets ensure.
// Values above 255 keep only their low 8 bits.
std::vector<std::uint8_t> ReceiptBytes(const std::string& job) {
  std::vector<std::uint8_t> bytes;
  int value = -1;
  for (const char c : job) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else if (value >= 0) {
      bytes.push_back(static_cast<std::uint8_t>(value));
      value = -1;
    }
  }
  return bytes;
}

// True only when lp is started, is waited for, and exits normally with status 0. The "-h" server
// and the "Receipt" queue must match the sandbox and the settings.
bool RunLp(const std::string& file) {
  const std::string socket = std::getenv("CUPS_SERVER");
  std::vector<std::string> command{"/usr/bin/lp", "-h", socket, "-d", "Receipt", "-o", "raw", "-s", file};
  std::vector<char*> argv;
  for (auto& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// `values` must not be empty. The index is share times size, capped at the last element; with 100
// values, 0.5 picks index 50 and 0.99 picks index 99.
double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pavix;
  // The default is 100 rounds. A non-numeric or non-positive argument gives 1.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;

  test::TempDir scratch;
  test::SocketPrinter printer;
  test::CupsSandbox cups;
  // The queue name must match the PrinterName setting below, so that both paths print to the same
  // socket printer.
  if (!cups.Running() || !cups.AddRawQueue("Receipt", printer.DeviceUri())) {
    std::fprintf(stderr, "the private cupsd did not start\n");
    return 1;
  }
  test::FreshSettingsStore store;
  NameValueList settings;
  settings.Add("PrinterName", "Receipt");
  settings.Add("LocalPort", "0");
  WriteSettings(settings);

  const std::string job = Receipt();
  const std::vector<std::uint8_t> bytes = ReceiptBytes(job);
  const std::string file = (scratch / "receipt.prn").string();
  test::WriteFileText(file, std::string(bytes.begin(), bytes.end()));
  // The endpoint gets the JSON text, while lp gets the decoded bytes in `file`. Both must reach
  // the printer identical, which the check after the loop enforces.
  const std::string request =
      "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
      std::to_string(job.size()) + "\r\n\r\n" + job;

  platform::EventLoopDispatcher ui;
  const std::unique_ptr<platform::ISpooler> spooler = platform::MakeSystemSpooler();
  // The endpoint runs on `ui`. The main thread serves that loop, and the client runs on its own
  // thread, so replies can be produced while Exchange blocks.
  auto channel = MakeStarted<TLocalPrinter>([](const std::string&) {}, ui, *spooler);
  channel->StartChannel();

  std::vector<double> relay;
  std::vector<double> reference;
  std::vector<double> lpRuns;  // part of the reference: lp's own process, start to exit
  std::atomic<bool> done{false};
  bool failed = false;
  std::thread client([&] {
    std::size_t printed = 0;
    // The printer has the next job within a generous bound.
    auto nextJobArrives = [&] {
      ++printed;
      return printer.WaitForJobs(printed, std::chrono::seconds(10)).size() >= printed;
    };
    for (int round = 0; round < rounds && !failed; ++round) {
      // The relay and the reference take turns, so that both see the same
      // machine.
      auto start = Clock::now();
      const std::string reply = test::Exchange(channel->ListeningPort(), request);
      relay.push_back(Millis(Clock::now() - start).count());
      // The relay time stops at the reply, but the job is still awaited before lp's turn, so the
      // two deliveries never overlap.
      failed = reply.find("\"RetCode\":0") == std::string::npos || !nextJobArrives();

      start = Clock::now();
      // Once a round fails, lp is skipped, but its times are still pushed and the loop ends.
      failed = failed || !RunLp(file);
      lpRuns.push_back(Millis(Clock::now() - start).count());
      failed = failed || !nextJobArrives();
      // This measures from lp's start until the printer has the job, so it includes lpRuns.
      reference.push_back(Millis(Clock::now() - start).count());
    }
    done = true;
    // The empty task wakes the loop, so ServeUntil checks `done` again.
    ui.Post([] {});
  });
  ui.ServeUntil([&] { return done.load(); });
  // The thread uses these locals by reference, so it must finish before the channel stops and they
  // go out of scope.
  client.join();
  channel->StopChannel();
  if (failed) {
    std::fprintf(stderr, "a job did not print\n");
    return 1;
  }
  // Called with zero and no wait, this returns every job received. Every job from both paths must
  // equal `bytes`.
  for (const std::vector<std::uint8_t>& received : printer.WaitForJobs(0, std::chrono::milliseconds(0))) {
    if (received != bytes) {
      std::fprintf(stderr, "a job reached the printer changed\n");
      return 1;
    }
  }

  const double relayP50 = Percentile(relay, 0.5), relayP99 = Percentile(relay, 0.99);
  const double cupsP50 = Percentile(reference, 0.5), cupsP99 = Percentile(reference, 0.99);
  std::printf("%d receipts of %zu bytes each way\n", rounds, bytes.size());
  std::printf("%-38s %9s %9s\n", "", "p50 ms", "p99 ms");
  std::printf("%-38s %9.2f %9.2f\n", "relay: post until reply", relayP50, relayP99);
  std::printf("%-38s %9.2f %9.2f\n", "CUPS: lp -o raw until at the printer", cupsP50, cupsP99);
  std::printf("%-38s %9.2f %9.2f\n", "  of which lp's own run", Percentile(lpRuns, 0.5), Percentile(lpRuns, 0.99));
  // These are differences and ratios of percentiles, not percentiles of per-round differences.
  std::printf("%-38s %9.2f %9.2f\n", "relay minus CUPS", relayP50 - cupsP50, relayP99 - cupsP99);
  std::printf("%-38s %9.2f %9.2f\n", "relay / CUPS", relayP50 / cupsP50, relayP99 / cupsP99);
  return 0;
}
