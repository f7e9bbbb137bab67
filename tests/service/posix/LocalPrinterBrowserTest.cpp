// A real browser against the local endpoint: a page from another loopback
// origin posts a job with fetch(no-cors), as any page in a shop's browser
// could. Nothing prints unless the page's origin is allowed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "EventLoopDispatcher.h"
#include "ExternalProgram.h"
#include "RecordingServer.h"
#include "RecordingSpooler.h"
#include "TestSupport.h"
#include "uCommon.h"
#include "uLocalPrinter.h"
#include "uTexts.h"

namespace pavix {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kChromium[] = "/usr/bin/chromium";

class LocalPrinterBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kChromium)) {
      const char* required = std::getenv("PAVIX_TEST_CHROMIUM");
      if (required != nullptr && std::string(required) == "required") FAIL() << kChromium << " is not installed";
      GTEST_SKIP() << kChromium << " is not installed";
    }
    pages_.Start();
  }

  void StartRelay(const std::string& allowedOrigins) {
    NameValueList settings;
    settings.Add("LocalPort", "0");
    settings.Add("PrinterName", "Receipt");
    settings.Add("AllowedOrigins", allowedOrigins);
    ASSERT_TRUE(WriteSettings(settings));
    channel_.reset();
    channel_ = MakeStarted<TLocalPrinter>([this](const std::string& line) { lines_.push_back(line); }, ui_, spooler_);
    channel_->StartChannel();
    relayPort_ = channel_->ListeningPort();
  }

  std::string PageOrigin(const std::string& host) const {
    return "http://" + host + ":" + std::to_string(pages_.Port());
  }

  // Loads the page in headless Chromium while this thread, the UI thread,
  // serves the relay's log; the page's text once its post has settled.
  std::string LoadPage(const std::string& host) {
    const std::string home = (folder_ / "home").string();
    std::filesystem::create_directories(home);
    const std::vector<std::string> argv = {
        "env", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config", "XDG_CACHE_HOME=" + home + "/cache",
        // Bounded, whatever the browser does.
        "timeout", "60", kChromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--user-data-dir=" + (folder_ / "profile").string(),
        // Virtual time stands still while the post is under way: the page
        // is dumped after it has settled.
        "--virtual-time-budget=10000", "--dump-dom", PageOrigin(host) + "/"};
    test::ProgramResult result;
    std::atomic<bool> done{false};
    std::thread browser([&] {
      result = test::RunProgram(argv);
      done = true;
      ui_.Post([] {});
    });
    ui_.ServeUntil([&] { return done.load(); });
    browser.join();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const auto start = result.out.find("<p id=\"state\">");
    return start == std::string::npos ? result.out
                                      : result.out.substr(start + 14, result.out.find("</p>", start) - start - 14);
  }

  test::TempDir folder_;
  test::FreshSettingsStore store_;
  platform::RecordingSpooler spooler_{{"Receipt"}};
  platform::EventLoopDispatcher ui_;
  std::vector<std::string> lines_;
  std::unique_ptr<TLocalPrinter> channel_;
  std::atomic<std::uint16_t> relayPort_{0};
  // The page that posts a cash-drawer-free job to the relay, and says how
  // its post ended: an opaque answer settles as "posted" whatever its status.
  test::RecordingServer pages_{[this](net::HTTPRequestInfo&, net::HTTPResponseInfo& response) {
    response.SetContentType("text/html; charset=utf-8");
    response.ContentText =
        "<html><body><p id=\"state\">loading</p><script>"
        "const state = document.getElementById('state');"
        "fetch('http://127.0.0.1:" +
        std::to_string(relayPort_.load()) +
        "/?mn=1', {method: 'POST', mode: 'no-cors', body: '[[27,64]]'})"
        ".then(() => { state.textContent = 'posted'; }, (e) => { state.textContent = 'failed ' + e; });"
        "</script></body></html>";
  }};
};

TEST_F(LocalPrinterBrowserTest, APagesPostPrintsOnlyWhenItsOriginIsAllowed) {
  // 127.0.0.1 on another port is the same site, localhost another site.
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    const std::size_t before = spooler_.Documents().size();
    StartRelay("");
    lines_.clear();
    EXPECT_EQ(LoadPage(host), "posted");
    // The refusal's log line is the proof that the post reached the relay.
    EXPECT_EQ(lines_,
              std::vector<std::string>{texts::ToSystemCodePage(texts::kLocalOriginRefusedPrefix) + PageOrigin(host)});
    EXPECT_EQ(spooler_.Documents().size(), before);

    StartRelay("https://pos.shop.example, " + PageOrigin(host));
    lines_.clear();
    EXPECT_EQ(LoadPage(host), "posted");
    EXPECT_EQ(lines_, (std::vector<std::string>{texts::ToSystemCodePage(texts::kLocalJobReceived),
                                                texts::ToSystemCodePage(texts::kLocalJobSent)}));
    const auto documents = spooler_.Documents();
    ASSERT_EQ(documents.size(), before + 1);
    EXPECT_EQ(documents.back().writes, (std::vector<Bytes>{{27, 64}}));
  }
}

}  // namespace
}  // namespace pavix
