// The cloud print channel against a scripted cloud service on loopback:
// the request it opens with, the identity every keep-alive interval, the job
// messages, and coming back by itself after every kind of failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EventLoopDispatcher.h"
#include "RecordingSpooler.h"
#include "TestSupport.h"
#include "WebSocketScriptedServer.h"
#include "WebSocketTestUi.h"
#include "uCommon.h"
#include "uRuzadOridova.h"
#include "uTexts.h"

namespace pavix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::RecordingSpooler;
using test::ScriptedPeer;
using test::ScriptedServer;
using test::ServerFrame;

constexpr const char* kEsn = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

std::string Line(std::string_view text) { return texts::ToSystemCodePage(text); }

// Job `job` of a long run, as the cloud sends it: its number in two bytes,
// so that the printed documents show which job each was.
std::string NumberedJob(std::size_t job) {
  return ServerFrame(
      0x1, R"({"Model":1,"Data":"[[)" + std::to_string(job / 256) + "," + std::to_string(job % 256) + R"(]]","MN":1})");
}

std::vector<std::vector<std::uint8_t>> NumberedJobWrites(std::size_t job) {
  return {{static_cast<std::uint8_t>(job / 256), static_cast<std::uint8_t>(job % 256)}};
}

class RuzadOridovaTest : public ::testing::Test {
 protected:
  RuzadOridovaTest() {
    NameValueList settings;
    settings.Add("ESN", kEsn);
    settings.Add("PrinterName", "Receipt");
    EXPECT_TRUE(WriteSettings(settings));
    timing_.keepAlive = 200ms;
    timing_.retryFirst = 100ms;
    timing_.retryMax = 400ms;
    timing_.connectTimeout = 2s;
    timing_.pingInterval = 1h;
    timing_.silenceProbe = 1h;  // the scripted peers say nothing unless told
    timing_.healthyAfter = 1h;
  }

  ~RuzadOridovaTest() override { Stop(); }

  void Stop() {
    if (channel_) {
      channel_->Running = false;
      channel_->StopChannel();
      channel_.reset();
    }
  }

  void Start() {
    StartLogging([this](const std::string& line) { log_.push_back(line); });
  }

  // Start() with a log that pumps the UI queue while it takes a line, as the
  // main window's does.
  void StartWithPumpingLog() {
    StartLogging([this](const std::string& line) {
      log_.push_back(line);
      ui_.ProcessPending();
    });
  }

  void StartLogging(LogFunction logLine) {
    Stop();
    log_.clear();
    channel_ = MakeStarted<TRuzadOridova>(std::move(logLine), ui_, spooler_, timing_);
    channel_->Running = true;
    channel_->StartChannel();
  }

  // Blocking work of the cloud's side, while the UI thread keeps serving
  // the channel's events and retries.
  template <class Work>
  void Serving(Work work) {
    platform::RunServingUi(ui_, work);
  }

  std::unique_ptr<ScriptedPeer> AcceptAndShake(ScriptedServer& on) {
    std::unique_ptr<ScriptedPeer> peer;
    Serving([&] {
      peer = on.Accept(10s);
      if (peer) peer->AcceptHandshake();
    });
    return peer;
  }

  bool WaitForLog(std::size_t lines) {
    return test::ServeUntil(ui_, [&] { return log_.size() >= lines; });
  }

  test::FreshSettingsStore store_;
  RecordingSpooler spooler_{{"Receipt"}};
  ScriptedServer server_;
  test::ScopedEnv host_{"PAVIX_CLOUD_HOST", "127.0.0.1"};
  test::ScopedEnv port_{"PAVIX_CLOUD_PORT", std::to_string(server_.Port())};
  platform::EventLoopDispatcher ui_;
  TRuzadOridova::Timing timing_;
  std::vector<std::string> log_;
  std::unique_ptr<TRuzadOridova> channel_;
};

TEST_F(RuzadOridovaTest, OpensWithItsIdentityAndSendsItEveryIntervalUntilStopped) {
  Start();
  std::unique_ptr<ScriptedPeer> peer;
  std::string request;
  Serving([&] {
    peer = server_.Accept();
    if (peer) request = peer->ReadRequest();
  });
  ASSERT_TRUE(peer);
  EXPECT_EQ(request.substr(0, request.find("\r\n")),
            std::string("GET /web/ruzadoridova/RuzadOridovaSocket?guid=") + kEsn + "&printerver=V1.0 HTTP/1.1");
  EXPECT_NE(request.find("\r\nHost: 127.0.0.1:" + std::to_string(server_.Port()) + "\r\n"), std::string::npos);
  peer->Send(ScriptedPeer::AnswerFor(request));
  for (int i = 0; i < 2; ++i) {
    std::optional<test::ClientFrame> frame;
    Serving([&] { frame = peer->ReadFrame(); });
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->raw.size(), 42u);
    EXPECT_EQ(frame->first, 0x81);
    EXPECT_EQ(frame->second, 0xA4);
    EXPECT_EQ(frame->payload, kEsn);
  }
  channel_->Running = false;
  channel_->StopChannel();
  bool ended = false;
  Serving([&] { ended = peer->WaitForEnd(); });
  EXPECT_TRUE(ended);
  EXPECT_TRUE(log_.empty());
}

TEST_F(RuzadOridovaTest, JobMessagesPrintAndLog) {
  Start();
  auto peer = AcceptAndShake(server_);
  ASSERT_TRUE(peer);
  const std::string received = Line(texts::kCloudJobReceived);
  const std::string sent = Line(texts::kCloudJobSent);
  const std::string failed = Line(texts::kCloudPrintFailedPrefix);
  struct Case {
    std::string message;
    std::size_t documents;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {R"({"Model":1,"Data":"[[27,64]]","MN":2})", 2, {received, sent}},
      {R"({"Model":2,"Data":"[[27,64]]","MN":1})", 0, {received, sent}},
      {R"({"Model":"1","Data":"[[65]]","MN":"1"})", 1, {received, sent}},
      {R"({"model":1})", 0, {received, failed + "json field Model not exists"}},
      {R"({"Model":1,"Data":"[1,2]","MN":1})", 0, {received, failed + "Invalid class typecast"}},
      {"no JSON at all", 0, {received, failed + "The message is not JSON text"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    log_.clear();
    const std::size_t before = spooler_.Documents().size();
    // "o" is ignored without a line; the job after it shows it was read.
    peer->Send(ServerFrame(0x1, "o") + ServerFrame(0x1, c.message));
    ASSERT_TRUE(WaitForLog(2));
    EXPECT_EQ(log_, c.log);
    EXPECT_EQ(spooler_.Documents().size() - before, c.documents);
  }
  const auto documents = spooler_.Documents();
  ASSERT_EQ(documents.size(), 3u);
  EXPECT_EQ(documents[0].writes, (std::vector<std::vector<std::uint8_t>>{{27, 64}}));
  EXPECT_EQ(documents[2].writes, (std::vector<std::vector<std::uint8_t>>{{65}}));
}

TEST_F(RuzadOridovaTest, ALinkThatDropsLogsOneLineAndOneWhenItIsHealthyAgain) {
  timing_.healthyAfter = 300ms;
  Start();
  auto peer = AcceptAndShake(server_);
  ASSERT_TRUE(peer);
  Serving([] { std::this_thread::sleep_for(500ms); });  // healthy, quietly
  EXPECT_TRUE(log_.empty());
  const std::string lost = Line(texts::kCloudLinkLost);
  const std::string back = Line(texts::kCloudLinkRestored);
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "close frame 1001");
    log_.clear();
    if (reset) {
      peer->Reset();
    } else {
      peer->Send(ServerFrame(0x8, std::string("\x03\xE9", 2)));  // 1001, going away
    }
    // A link that had been healthy is dialled again at once.
    const auto dropped = Clock::now();
    peer = AcceptAndShake(server_);
    ASSERT_TRUE(peer);
    EXPECT_LT(Clock::now() - dropped, 2s);
    ASSERT_TRUE(WaitForLog(2));
    EXPECT_EQ(log_, (std::vector<std::string>{lost, back}));
  }
}

TEST_F(RuzadOridovaTest, StartedWhileNothingListensItLogsOnceAndConnectsOnceTheServerAppears) {
  timing_.healthyAfter = 200ms;
  ScriptedServer late(0, ScriptedServer::Listening::Later);
  test::ScopedEnv movedPort("PAVIX_CLOUD_PORT", std::to_string(late.Port()));
  Start();
  ASSERT_TRUE(WaitForLog(1));
  EXPECT_EQ(log_[0].substr(0, Line(texts::kCloudErrorPrefix).size()), Line(texts::kCloudErrorPrefix));
  // Further attempts fail meanwhile (100 ms, 200 ms, 400 ms ...), silently.
  Serving([] { std::this_thread::sleep_for(800ms); });
  ASSERT_EQ(log_.size(), 1u);
  late.Listen();
  auto peer = AcceptAndShake(late);
  ASSERT_TRUE(peer);
  ASSERT_TRUE(WaitForLog(2));
  EXPECT_EQ(log_[1], Line(texts::kCloudLinkRestored));
}

// Connects that hang, as when the network drops them, leave the UI thread
// free: the start returns at once, the UI queue is served while attempts
// time out one after another, the failure is logged once, and the channel
// connects by itself once the service can be reached.
TEST_F(RuzadOridovaTest, ConnectsThatHangNeverHoldTheUiThreadAndAreRetried) {
  timing_.connectTimeout = 300ms;
  timing_.healthyAfter = 200ms;
  auto hanging = std::make_unique<test::HangingListener>();
  ASSERT_TRUE(hanging->Hangs());
  const std::uint16_t hangingPort = hanging->Port();
  test::ScopedEnv movedPort("PAVIX_CLOUD_PORT", std::to_string(hangingPort));
  const auto before = Clock::now();
  Start();
  EXPECT_LT(Clock::now() - before, 100ms);
  // Attempts at about 0, 0.4, 0.9 and 1.6 s, each hanging for its limit.
  Clock::duration longestWait{};
  Serving([&] {
    for (const auto end = Clock::now() + 2s; Clock::now() < end; std::this_thread::sleep_for(20ms)) {
      const auto posted = Clock::now();
      ui_.RunAndWait([] {});
      longestWait = std::max(longestWait, Clock::now() - posted);
    }
  });
  EXPECT_LT(longestWait, 150ms);
  ASSERT_EQ(log_, std::vector<std::string>{Line(texts::kCloudErrorPrefix) + "connect timed out"});
  hanging.reset();
  ScriptedServer late(hangingPort);
  auto peer = AcceptAndShake(late);
  ASSERT_TRUE(peer);
  ASSERT_TRUE(WaitForLog(2));
  EXPECT_EQ(log_[1], Line(texts::kCloudLinkRestored));
}

// A service that refuses the handshake, and ones that accept it, send one
// frame that is not a job that printed, and close at once: none counts as a
// working link, so the delays grow and only the first failure is logged.
TEST_F(RuzadOridovaTest, FailingPeersAreRetriedWithGrowingDelaysAndLoggedOnce) {
  timing_.keepAlive = 1h;  // nothing from the client is left unread when a peer closes
  const auto sending = [](const std::string& frame) {
    return [frame](ScriptedPeer& peer) {
      peer.AcceptHandshake();
      peer.Send(ServerFrame(0x1, frame));
    };
  };
  struct Case {
    const char* name;
    std::function<void(ScriptedPeer&)> answer;
    std::string line;
    std::string printer = "Receipt";
  };
  const std::vector<Case> cases = {
      {"refused",
       [](ScriptedPeer& peer) {
         peer.ReadRequest();
         peer.Send("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
       },
       Line(texts::kCloudErrorPrefix) + "Error Decoding Header: Switching Protocols"},
      {"flapping", sending("o"), Line(texts::kCloudLinkLost)},
      {"not a job", sending(R"({"Model":2,"Data":"[[1]]","MN":1})"), Line(texts::kCloudLinkLost)},
      {"no copies", sending(R"({"Model":1,"Data":"[[1]]","MN":0})"), Line(texts::kCloudLinkLost)},
      {"undecodable job", sending(R"({"Model":1,"Data":"[1,2]","MN":1})"), Line(texts::kCloudLinkLost)},
      {"job the spooler refuses", sending(R"({"Model":1,"Data":"[[1]]","MN":1})"), Line(texts::kCloudLinkLost), "Gone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NameValueList settings;
    settings.Add("PrinterName", c.printer);
    ASSERT_TRUE(WriteSettings(settings));
    Start();
    std::vector<Clock::time_point> attempts;
    for (int i = 0; i < 4; ++i) {
      std::unique_ptr<ScriptedPeer> peer;
      Serving([&] {
        peer = server_.Accept(10s);
        if (!peer) return;
        attempts.push_back(Clock::now());
        c.answer(*peer);
      });
      ASSERT_TRUE(peer);
      peer.reset();  // the flapping one closes here
    }
    // 100 ms, 200 ms, 400 ms, less at most a fifth of jitter.
    EXPECT_GE(attempts[1] - attempts[0], 80ms);
    EXPECT_GE(attempts[2] - attempts[1], 160ms);
    EXPECT_GE(attempts[3] - attempts[2], 320ms);
    std::vector<std::string> outages;
    for (const auto& line : log_) {
      if (line.rfind(Line(texts::kCloudErrorPrefix), 0) == 0 || line == Line(texts::kCloudLinkLost) ||
          line == Line(texts::kCloudLinkRestored)) {
        outages.push_back(line);
      }
    }
    EXPECT_EQ(outages, std::vector<std::string>{c.line});
  }
  EXPECT_TRUE(spooler_.Documents().empty());
}

// Peers that each send one frame and close. After three that prove nothing
// the delay has grown to its longest; one that brings a job that prints
// resets it to the first, from where it grows again.
TEST_F(RuzadOridovaTest, OnlyAPrintedJobResetsTheRetryDelay) {
  timing_.keepAlive = 1h;
  timing_.retryMax = 1600ms;
  const std::string notAJob = R"({"Model":2,"Data":"[[1]]","MN":1})";
  const std::string job = R"({"Model":1,"Data":"[[1]]","MN":1})";
  const std::vector<std::string> frames = {notAJob, notAJob, notAJob, job, notAJob, notAJob};
  Start();
  std::vector<Clock::time_point> attempts;
  for (const auto& frame : frames) {
    std::unique_ptr<ScriptedPeer> peer;
    Serving([&] {
      peer = server_.Accept(10s);
      if (!peer) return;
      attempts.push_back(Clock::now());
      peer->AcceptHandshake();
      peer->Send(ServerFrame(0x1, frame));
    });
    ASSERT_TRUE(peer);
  }
  ASSERT_EQ(spooler_.Documents().size(), 1u);
  const auto gap = [&](std::size_t i) { return attempts[i + 1] - attempts[i]; };
  // 100, 200, 400 ms, then the job: 100 ms again (not 800), then 200.
  EXPECT_GE(gap(0), 80ms);
  EXPECT_GE(gap(1), 160ms);
  EXPECT_GE(gap(2), 320ms);
  EXPECT_GE(gap(3), 80ms);
  EXPECT_LT(gap(3), 400ms);
  EXPECT_GE(gap(4), 160ms);
  EXPECT_LT(gap(4), 640ms);
  // The job's link was back, and lost again.
  EXPECT_EQ(std::count(log_.begin(), log_.end(), Line(texts::kCloudLinkRestored)), 1);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), Line(texts::kCloudLinkLost)), 2);
}

TEST_F(RuzadOridovaTest, AServerThatStopsAnsweringPingsIsReplaced) {
  timing_.pingInterval = 100ms;
  timing_.pongTimeout = 300ms;
  Start();
  auto silent = AcceptAndShake(server_);
  ASSERT_TRUE(silent);
  auto next = AcceptAndShake(server_);
  ASSERT_TRUE(next);
  EXPECT_EQ(log_, std::vector<std::string>{Line(texts::kCloudErrorPrefix) + "HeartBeat Timeout exceeded."});
}

// A flow the network dropped without closing it: the service just goes
// quiet. A probe finds that out long before the next regular ping; a service
// that answers the probe keeps its link.
TEST_F(RuzadOridovaTest, AQuietServerIsProbedAndRedialledUnlessItAnswers) {
  timing_.silenceProbe = 300ms;
  timing_.pongTimeout = 300ms;
  Start();
  auto answering = AcceptAndShake(server_);
  ASSERT_TRUE(answering);
  int probes = 0;
  std::unique_ptr<ScriptedPeer> redial;
  Serving([&] {
    const auto until = Clock::now() + 1500ms;
    while (Clock::now() < until) {
      const auto frame = answering->ReadFrame(100ms);
      if (frame && frame->Opcode() == 0x9) {
        ++probes;
        answering->Send(ServerFrame(0xA, frame->payload));
      }
    }
    redial = server_.Accept(100ms);
  });
  EXPECT_GE(probes, 2);
  EXPECT_FALSE(redial);
  EXPECT_TRUE(log_.empty());

  answering.reset();  // gone, and with it the link: now one that stays quiet
  auto quiet = AcceptAndShake(server_);
  ASSERT_TRUE(quiet);
  const auto quietSince = Clock::now();
  auto next = AcceptAndShake(server_);
  ASSERT_TRUE(next);
  EXPECT_LT(Clock::now() - quietSince, 3s);
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0], Line(texts::kCloudLinkLost));
  EXPECT_EQ(log_[1], Line(texts::kCloudErrorPrefix) + "HeartBeat Timeout exceeded.");
}

TEST_F(RuzadOridovaTest, AnErrorWhileStoppedIsLoggedButNotRetried) {
  Start();
  auto peer = AcceptAndShake(server_);
  ASSERT_TRUE(peer);
  channel_->Running = false;
  channel_->HandleError(nullptr, "Error writing message x.");
  channel_->HandleError(nullptr, "Error Decoding Header: Switching Protocols");
  EXPECT_EQ(log_, std::vector<std::string>{Line(texts::kCloudErrorPrefix) + "Error writing message x."});
  std::unique_ptr<ScriptedPeer> again;
  Serving([&] { again = server_.Accept(500ms); });
  EXPECT_FALSE(again);
}

// The main window's log pumps the UI queue while it shows a line, so a later
// message can arrive while an earlier one is being handled.
TEST_F(RuzadOridovaTest, JobsInBurstsPrintOnceEachInTheOrderTheyArrived) {
  constexpr int kJobs = 2000;
  StartWithPumpingLog();
  auto peer = AcceptAndShake(server_);
  ASSERT_TRUE(peer);
  Serving([&] {
    for (int job = 0; job < kJobs;) {
      std::string burst;
      for (int i = 0; i < 5; ++i, ++job) {
        burst += NumberedJob(job);
      }
      peer->Send(burst);
      std::this_thread::sleep_for(1ms);
    }
  });
  ASSERT_TRUE(test::ServeUntil(
      ui_, [&] { return spooler_.Documents().size() >= kJobs; }, 60s));
  const auto documents = spooler_.Documents();
  ASSERT_EQ(documents.size(), static_cast<std::size_t>(kJobs));
  int outOfOrder = 0;
  for (int job = 0; job < kJobs; ++job) {
    if (documents[job].writes != NumberedJobWrites(job)) ++outOfOrder;
  }
  EXPECT_EQ(outOfOrder, 0);
}

// A service that sends far faster than jobs print. Handling a job lets the
// client hand over what waits for the UI thread, so the client's own limit
// no longer bounds the backlog: the channel's does, with the same figures.
// Whichever trips first, the link is dropped with one error line and dialled
// again, and every job that got in prints once, in order.
TEST_F(RuzadOridovaTest, AFloodOfJobsIsCutOffAtTheBacklogLimitAndTheLinkRedialled) {
  constexpr int kJobs = 6000;  // the limit is 4096 messages
  StartWithPumpingLog();
  auto peer = AcceptAndShake(server_);
  ASSERT_TRUE(peer);
  std::string flood;
  for (int job = 0; job < kJobs; ++job) {
    flood += NumberedJob(job);
  }
  std::unique_ptr<ScriptedPeer> next;
  Serving([&] {
    peer->Send(flood);
    next = server_.Accept(30s);
  });
  ASSERT_TRUE(next);
  const std::string errorPrefix = Line(texts::kCloudErrorPrefix);
  std::vector<std::string> errors;
  for (const auto& line : log_) {
    if (line.rfind(errorPrefix, 0) == 0) errors.push_back(line);
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0] == errorPrefix + Line(texts::kCloudBacklogFull) ||
              errors[0].rfind(errorPrefix + "Receive queue full", 0) == 0)
      << errors[0];
  const auto documents = spooler_.Documents();
  EXPECT_GE(documents.size(), 4096u);
  for (std::size_t job = 0; job < documents.size(); ++job) {
    ASSERT_EQ(documents[job].writes, NumberedJobWrites(job)) << "document " << job;
  }
}

}  // namespace
}  // namespace pavix
