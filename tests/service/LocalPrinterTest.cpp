// The local print endpoint end to end: a raw HTTP client posts jobs over
// loopback, the recording spooler takes the documents, and the test thread
// is the UI thread that shows the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "CodePage.h"
#include "EventLoopDispatcher.h"
#include "HostAddresses.h"
#include "HttpTestClient.h"
#include "IntegerText.h"
#include "RecordingSpooler.h"
#include "TestSupport.h"
#include "uCommon.h"
#include "uJSON.h"
#include "uLocalPrinter.h"
#include "uTexts.h"

namespace pavix {
namespace {

using platform::RecordingSpooler;
using Bytes = std::vector<std::uint8_t>;

// The Date value is "*" because Exchange masks it. Content-Length 41 is the body's byte count: 26
// bytes up to the message, the opening quote, four three-byte UTF-8 characters (12 bytes), then
// the closing quote and brace.
const std::string kSuccessReply =
    "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Encoding: utf-8\r\nContent-Type: application/json\r\n"
    "Content-Length: 41\r\nDate: "
    "*\r\n\r\n{\"RetCode\":0,\"RetMessage\":\"\xE6\x89\x93\xE5\x8D\xB0\xE6\x88\x90\xE5\x8A\x9F\"}";
// The answer to a request with nothing to print: no body, so no content type or encoding headers.
const std::string kBareReply = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\nDate: *\r\n\r\n";

// Content-Length is body.size(), a byte count, so UTF-8 bodies are measured correctly.
std::string Post(const std::string& target, const std::string& body,
                 const std::string& contentType = "application/json") {
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The body of a reply from the endpoint.
std::string BodyOf(const std::string& response) { return response.substr(response.find("\r\n\r\n") + 4); }

// Tells when a thread other than the UI thread starts waiting for it.
class WatchedDispatcher final : public platform::IUiDispatcher {
 public:
  bool IsUiThread() const override { return inner_.IsUiThread(); }
  void RunAndWait(std::function<void()> work) override { inner_.RunAndWait(std::move(work)); }
  // A log line from another thread is posted, and its thread waits for it.
  void Post(std::function<void()> work) override {
    // Only posts from other threads are counted; a post made on the UI thread never has to wait
    // for itself.
    if (!IsUiThread()) {
      std::lock_guard lock(mutex_);
      // The count rises before the work is handed to the loop. When WaitForWaiters returns, the
      // work is still pending, because the UI thread is the one blocked waiting.
      ++waiting_;
      changed_.notify_all();
    }
    inner_.Post(std::move(work));
  }
  void PostAtTopLevel(std::function<void()> work) override { inner_.PostAtTopLevel(std::move(work)); }
  bool ProcessPending() override { return inner_.ProcessPending(); }
  void ServeUntil(const std::function<bool()>& done) override { inner_.ServeUntil(done); }

  // Blocks with no time-out until `count` posts from other threads have been seen; the count never
  // falls, so it totals every post since the fixture started.
  void WaitForWaiters(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ >= count; });
  }

 private:
  platform::EventLoopDispatcher inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
};

// Members are destroyed in reverse order, so channel_ goes before the lines_, ui_ and spooler_ it
// was given, and store_ outlives them all.
class LocalPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NameValueList settings;
    // Port 0 lets the system choose a free port; ListeningPort reports the one taken.
    settings.Add("LocalPort", "0");  // a free port
    settings.Add("PrinterName", "Receipt");
    ASSERT_TRUE(WriteSettings(settings));
    // The log callback appends to lines_ without a lock; this relies on log lines being served on
    // the test thread, the UI thread.
    channel_ = MakeStarted<TLocalPrinter>([this](const std::string& line) { lines_.push_back(line); }, ui_, spooler_);
    channel_->StartChannel();
  }

  // Sends each request from its own thread while this, the UI thread,
  // serves the log; the responses with their Date values masked.
  std::vector<std::string> Exchange(const std::vector<std::string>& requests) {
    // Sized ahead, so each client thread writes only its own slot. The joins below make the writes
    // visible before the responses are read.
    std::vector<std::string> responses(requests.size());
    std::atomic<std::size_t> done{0};
    std::vector<std::thread> clients;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      clients.emplace_back([&, i] {
        responses[i] = test::Exchange(channel_->ListeningPort(), requests[i]);
        ++done;
        // An empty post gives the UI loop an event to wake on, so ServeUntil checks `done` again
        // after the last client finishes.
        ui_.Post([] {});
      });
    }
    // The test thread must serve while clients wait, because a connection thread posts its log
    // line and waits for it.
    ui_.ServeUntil([&] { return done == requests.size(); });
    for (auto& client : clients) client.join();
    // Masking Date lets replies be compared to fixed strings.
    for (auto& response : responses) response = test::WithoutDate(response);
    return responses;
  }
  std::string Exchange(const std::string& request) { return Exchange(std::vector<std::string>{request}).front(); }

  // Each document as its list of writes, so the expected value states the bytes write by write.
  std::vector<std::vector<Bytes>> Documents() const {
    std::vector<std::vector<Bytes>> writes;
    for (const auto& document : spooler_.Documents()) writes.push_back(document.writes);
    return writes;
  }

  // Expected lines are converted to the system code page, the form the log delivers.
  static std::string Line(std::string_view text) { return texts::ToSystemCodePage(text); }

  test::FreshSettingsStore store_;
  // The only printer it knows matches the PrinterName setting written in SetUp.
  RecordingSpooler spooler_{{"Receipt"}};
  WatchedDispatcher ui_;
  std::vector<std::string> lines_;
  std::unique_ptr<TLocalPrinter> channel_;
};

TEST_F(LocalPrinterTest, PrintsAJobAndAnswersWithTheSuccessText) {
  // The body is an array of writes, each an array of byte values, so [[27,64]] gives one document
  // with one two-byte write.
  EXPECT_EQ(Exchange(Post("/", "[[27,64]]")), kSuccessReply);
  EXPECT_EQ(Documents(), (std::vector<std::vector<Bytes>>{{{27, 64}}}));
  EXPECT_EQ(lines_, (std::vector<std::string>{Line(texts::kLocalJobReceived), Line(texts::kLocalJobSent)}));
}

TEST_F(LocalPrinterTest, CopiesAndModelFromTheQuery) {
  struct Case {
    std::string target;
    std::size_t documents;
  };
  // mn sets the copy count, and the key matches in any case; a path other than "/" is served too.
  // model=2 prints nothing, and so does mn=0.
  for (const Case& c : {Case{"/?mn=3", 3}, Case{"/print?MN=2&model=1", 2}, Case{"/?model=2", 0}, Case{"/?mn=0", 0}}) {
    const std::size_t before = spooler_.Documents().size();
    // The body holds two writes, [27,64] and [10], in each copy.
    EXPECT_EQ(Exchange(Post(c.target, "[[27,64],[10]]")), kSuccessReply) << c.target;
    EXPECT_EQ(spooler_.Documents().size() - before, c.documents) << c.target;
  }
  // Skipped or not, each job is logged as received and as sent.
  std::vector<std::string> expected;
  // Four requests give eight lines, received and sent in pairs.
  for (int i = 0; i < 4; ++i) {
    expected.push_back(Line(texts::kLocalJobReceived));
    expected.push_back(Line(texts::kLocalJobSent));
  }
  EXPECT_EQ(lines_, expected);
}

TEST_F(LocalPrinterTest, FailuresAnswerRetCodeMinusOneWithTheMessage) {
  struct Case {
    std::string target, body, message;
  };
  // Each message is the reading error's own text. 4294967296 is 2^32, one past the 32-bit range.
  // An object body fails its cast even with model=2, while text that is not JSON passes with
  // model=2 (see below).
  for (const Case& c : {
           Case{"/?mn=abc", "[[27]]", "'abc' is not a valid integer value"},
           Case{"/?model=x", "[[27]]", "'x' is not a valid integer value"},
           Case{"/", "{\"a\":1}", "Invalid class typecast"},
           Case{"/?model=2", "{\"a\":1}", "Invalid class typecast"},
           Case{"/", "[[27],5]", "Invalid class typecast"},
           Case{"/", "[[null]]", "Could not convert variant of type (Null) into type (Integer)"},
           Case{"/", "[[4294967296]]", "Overflow while converting variant of type (Double) into type (Integer)"},
           Case{"/", "not json", "The print job is not JSON text"},
       }) {
    const std::string reply = Exchange(Post(c.target, c.body));
    EXPECT_EQ(BodyOf(reply),
              "{\"RetCode\":-1,\"RetMessage\":\"\xE6\x89\x93\xE5\x8D\xB0\xE5\xA4\xB1\xE8\xB4\xA5:" + c.message + "\"}")
        << c.target << " " << c.body;
    // A failure still carries the encoding and JSON type headers; only the body differs from a
    // success.
    EXPECT_NE(reply.find("\r\nContent-Encoding: utf-8\r\nContent-Type: application/json\r\n"), std::string::npos);
  }
  EXPECT_TRUE(spooler_.Documents().empty());
  // The shop sees every failure in the window too, with its reason.
  std::vector<std::string> expected;
  // No failure is logged as sent, only as received and then failed with its reason.
  for (const char* message :
       {"'abc' is not a valid integer value", "'x' is not a valid integer value", "Invalid class typecast",
        "Invalid class typecast", "Invalid class typecast",
        "Could not convert variant of type (Null) into type (Integer)",
        "Overflow while converting variant of type (Double) into type (Integer)", "The print job is not JSON text"}) {
    expected.push_back(Line(texts::kLocalJobReceived));
    expected.push_back(Line(texts::kLocalPrintFailedPrefix) + message);
  }
  EXPECT_EQ(lines_, expected);
  // Not JSON is no failure when nothing is to be printed.
  EXPECT_EQ(Exchange(Post("/?model=2", "not json")), kSuccessReply);
}

// A connection's thread has a small stack: the deepest text the JSON reader
// follows must still fit on it, in every kind of build.
TEST_F(LocalPrinterTest, TheDeepestJobTheReaderFollowsIsReadOnAConnectionThread) {
  // With model=2 nothing is printed, and even a body the reader rejects is answered with success.
  // What matters is that a connection thread survives nesting of 512 and of 100000 levels.
  for (const std::size_t depth : {std::size_t{512}, std::size_t{100000}}) {
    const std::string body = std::string(depth, '[') + std::string(depth, ']');
    EXPECT_EQ(Exchange(Post("/?model=2", body)), kSuccessReply) << depth;
  }
}

TEST_F(LocalPrinterTest, APrinterThatFailsGivesRetCodeMinusOneAsValidJson) {
  // The spooler's message quotes the printer's name: the reply must still parse.
  NameValueList settings;
  // Written after the channel started, yet the reply names this printer, so the printer name is
  // read for each job. The spooler knows only "Receipt", so opening fails.
  settings.Add("PrinterName", "Kitchen \\ \"2\"");
  ASSERT_TRUE(WriteSettings(settings));
  // The backslash and quotes in the name must come out escaped, or the parse below fails.
  const std::string body = BodyOf(Exchange(Post("/", "[[27,64]]")));
  const auto reply = TJSON::JsonFromText(body, true);
  ASSERT_NE(reply, nullptr) << body;
  const auto* object = JsonCast<TJSONobject>(reply.get());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(TJSON::JsonToText(object->FieldByName("RetCode"), true), "-1");
  const std::u16string message = JsonCast<TJSONstring>(object->FieldByName("RetMessage"))->Text();
  // rfind at position 0 is a starts-with test; the rest of the spooler's message is not pinned.
  EXPECT_EQ(platform::Utf16ToUtf8(message).rfind("打印失败:打印机【Kitchen \\ \"2\"】无法打开", 0), 0u)
      << platform::Utf16ToUtf8(message);
  EXPECT_TRUE(spooler_.Documents().empty());
}

TEST_F(LocalPrinterTest, AJobThePrinterDoesNotTakeIsWithdrawnAndAnsweredAsFailed) {
  spooler_.FollowDocuments();
  spooler_.SetPrinter(RecordingSpooler::Printer::Stopped, platform::DocumentStatus::Problem::Offline);
  const std::string message =
      "打印机【Receipt】没有接收此单据（打印机离线：stopped by the test），已撤销，请检查打印机后重新发送";
  // mn=2 spools two documents; the whole job gets one failure reply and one failure line.
  EXPECT_EQ(BodyOf(Exchange(Post("/?mn=2", "[[27,64]]"))),
            "{\"RetCode\":-1,\"RetMessage\":\"打印失败:" + message + "\"}");
  EXPECT_EQ(lines_, (std::vector<std::string>{Line(texts::kLocalJobReceived), Line(texts::kLocalPrintFailedPrefix) +
                                                                                  texts::ToSystemCodePage(message)}));
  const auto documents = spooler_.Documents();
  ASSERT_EQ(documents.size(), 2u);
  // Both copies are withdrawn, not only the one the printer refused.
  EXPECT_TRUE(documents[0].withdrawn && documents[1].withdrawn);
}

TEST_F(LocalPrinterTest, StoppingEndsAWaitForThePrinterAndWithdrawsTheJob) {
  spooler_.FollowDocuments();
  // A silent printer never takes the job, so the connection thread stays in its wait until
  // something ends it.
  spooler_.SetPrinter(RecordingSpooler::Printer::Silent);
  std::string reply;
  std::atomic<bool> answered{false};
  std::thread client([&] {
    reply = test::Exchange(channel_->ListeningPort(), Post("/", "[[27,64]]"));
    answered = true;
    ui_.Post([] {});
  });
  // Spooled, now waiting for the printer (the "received" line was served on the way).
  while (spooler_.Documents().empty()) {
    // Serves the received line, which the connection thread waits on before it spools, and polls
    // every 5 ms until a document exists.
    ui_.ProcessPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Stops from the UI thread, then keeps serving until the client has its answer, since the
  // stopped connection may still post.
  channel_->StopChannel();
  ui_.ServeUntil([&] { return answered.load(); });
  client.join();
  EXPECT_NE(BodyOf(reply).find("打印服务已停止"), std::string::npos) << reply;
  EXPECT_TRUE(spooler_.Documents().at(0).withdrawn);
}

TEST_F(LocalPrinterTest, RequestsWithoutABodyGetOnlyTheLogLineAndTheBareAnswer) {
  // A POST with an empty body, a GET whose query asks for a copy, and a form-encoded body are all
  // treated as no job.
  EXPECT_EQ(Exchange(Post("/", "")), kBareReply);
  EXPECT_EQ(Exchange("GET /?mn=1 HTTP/1.0\r\n\r\n"), kBareReply);
  EXPECT_EQ(Exchange(Post("/", "mn=2", "application/x-www-form-urlencoded")), kBareReply);
  EXPECT_EQ(lines_, std::vector<std::string>(3, Line(texts::kLocalEmptyJobReceived)));
  EXPECT_TRUE(spooler_.Documents().empty());
}

TEST_F(LocalPrinterTest, JobsPostedTogetherAreAllPrintedAndLoggedOnceEach) {
  // Six identical jobs run at once; each must be printed and logged exactly once, in any order.
  const std::vector<std::string> replies = Exchange(std::vector<std::string>(6, Post("/", "[[65]]")));
  for (const auto& reply : replies) EXPECT_EQ(reply, kSuccessReply);
  EXPECT_EQ(spooler_.Documents().size(), 6u);
  EXPECT_EQ(std::count(lines_.begin(), lines_.end(), Line(texts::kLocalJobReceived)), 6);
  EXPECT_EQ(std::count(lines_.begin(), lines_.end(), Line(texts::kLocalJobSent)), 6);
}

TEST_F(LocalPrinterTest, StoppingWhileARequestWaitsInLogEndsAndKeepsItsLines) {
  std::string reply;
  std::thread client([&] { reply = test::Exchange(channel_->ListeningPort(), Post("/", "[[27,64]]")); });
  // Returns once the connection thread has posted its received line; the test thread is not
  // serving, so the request is stuck in Log.
  ui_.WaitForWaiters(1);  // the request waits in Log for this thread
  // The stop must end that wait without deadlock, and the pending lines are still served and the
  // job still printed.
  channel_->StopChannel();
  client.join();
  EXPECT_EQ(lines_, (std::vector<std::string>{Line(texts::kLocalJobReceived), Line(texts::kLocalJobSent)}));
  EXPECT_EQ(spooler_.Documents().size(), 1u);
  // Stopped means stopped: nobody listens, and a restart listens again.
  EXPECT_THROW(test::ConnectTo(channel_->ListeningPort()), net::SocketError);
  // The same object can start again; Exchange reads ListeningPort afresh, so a new port is fine.
  channel_->StartChannel();
  EXPECT_EQ(Exchange(Post("/", "[[1]]")), kSuccessReply);
}

TEST_F(LocalPrinterTest, PortInUseFailsTheStartWithTheBindMessage) {
  NameValueList settings;
  settings.Add("LocalPort", std::to_string(channel_->ListeningPort()));
  ASSERT_TRUE(WriteSettings(settings));
  // Shares ui_ and spooler_ with the running channel, and drops its log lines.
  auto second = MakeStarted<TLocalPrinter>([](const std::string&) {}, ui_, spooler_);
  try {
    second->StartChannel();
    FAIL() << "a second channel started on a port in use";
  } catch (const net::BindError& error) {
    EXPECT_STREQ(error.what(), "Could not bind socket. Address and port are already in use.");
  }
}

// A job as a browser or the app sends it: the head lines given, then the body.
std::string PostWithHead(const std::string& head) {
  // Content-Length 9 is the length of [[27,64]]; a text/plain body is accepted as a job.
  return "POST /?mn=1 HTTP/1.1\r\n" + head +
         "Content-Type: text/plain;charset=UTF-8\r\nContent-Length: 9\r\n\r\n[[27,64]]";
}

const std::string kRefusedBody = "{\"RetCode\":-1,\"RetMessage\":\"打印失败:不接受来自网页的打印请求\"}";
// Content-Length is counted from the UTF-8 body's bytes, not its characters.
const std::string kRefusedReply =
    "HTTP/1.1 403 Forbidden\r\nConnection: close\r\nContent-Encoding: utf-8\r\nContent-Type: application/json\r\n"
    "Content-Length: " +
    std::to_string(kRefusedBody.size()) + "\r\nDate: *\r\n\r\n" + kRefusedBody;

// Accepted hosts: IPv4 and IPv6 loopback, localhost, a LAN address, a Host with no port, the
// machine's own name, and that name uppercased with a .Local suffix.
TEST_F(LocalPrinterTest, TheAppsRequestsPrintWhateverAddressOrOwnNameTheyUse) {
  const std::string port = std::to_string(channel_->ListeningPort());
  std::vector<std::string> heads = {"Host: 127.0.0.1:" + port + "\r\n", "Host: [::1]:" + port + "\r\n",
                                    "Host: localhost:" + port + "\r\n", "Host: 192.168.1.20:" + port + "\r\n",
                                    "User-Agent: okhttp/4.9\r\nHost: 10.0.0.7\r\n"};
  const std::vector<std::string> names = platform::ListHostNames();
  ASSERT_FALSE(names.empty()) << "the machine has no host name";
  heads.push_back("Host: " + names.front() + ":" + port + "\r\n");
  heads.push_back("Host: " + UpperCase(names.front()) + ".Local:" + port + "\r\n");
  for (const std::string& head : heads) {
    const std::size_t before = spooler_.Documents().size();
    EXPECT_EQ(Exchange(PostWithHead(head)), kSuccessReply) << head;
    EXPECT_EQ(spooler_.Documents().size(), before + 1) << head;
  }
  // HTTP/1.0 has no Host at all.
  EXPECT_EQ(Exchange("POST / HTTP/1.0\r\nContent-Length: 9\r\n\r\n[[27,64]]"), kSuccessReply);
  // One document for each Host case and one for the HTTP/1.0 request.
  EXPECT_EQ(spooler_.Documents().size(), heads.size() + 1);
}

// Refused: any Origin not allowed, including "null"; Sec-Fetch-Site same-site without an Origin;
// and any Host that is not this machine, even when same-origin. Each gives 403 and a single line,
// with no received line.
TEST_F(LocalPrinterTest, WebPagesAndOtherHostNamesAreRefusedWithOneLogLineEach) {
  const std::string host = "127.0.0.1:" + std::to_string(channel_->ListeningPort());
  struct Case {
    std::string head;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"Host: " + host +
           "\r\nOrigin: http://shop-ads.example\r\nSec-Fetch-Site: cross-site\r\n"
           "Sec-Fetch-Mode: no-cors\r\n",
       Line(texts::kLocalOriginRefusedPrefix) + "http://shop-ads.example"},
      {"Host: " + host + "\r\nOrigin: http://shop-ads.example\r\n",
       Line(texts::kLocalOriginRefusedPrefix) + "http://shop-ads.example"},
      {"Host: " + host + "\r\nOrigin: null\r\nSec-Fetch-Site: cross-site\r\n",
       Line(texts::kLocalOriginRefusedPrefix) + "null"},
      {"Host: " + host + "\r\nSec-Fetch-Site: same-site\r\n",
       Line(texts::kLocalOriginRefusedPrefix) + "Sec-Fetch-Site: same-site"},
      {"Host: rebind.example:8212\r\nOrigin: http://rebind.example:8212\r\nSec-Fetch-Site: same-origin\r\n",
       Line(texts::kLocalHostRefusedPrefix) + "rebind.example:8212"},
      {"Host: pc\r\n", Line(texts::kLocalHostRefusedPrefix) + "pc"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so each refusal is checked to log exactly one line.
    lines_.clear();
    // The log line is the proof that the request reached the endpoint.
    EXPECT_EQ(Exchange(PostWithHead(c.head)), kRefusedReply) << c.head;
    EXPECT_EQ(lines_, std::vector<std::string>{c.line}) << c.head;
  }
  EXPECT_TRUE(spooler_.Documents().empty());
  // Refused before the body is looked at, with a body or without.
  lines_.clear();
  // A GET with no body is refused too, so the Origin check comes before the body is read.
  EXPECT_EQ(Exchange("GET / HTTP/1.1\r\nHost: " + host + "\r\nOrigin: https://shop-ads.example\r\n\r\n"),
            kRefusedReply);
  EXPECT_EQ(lines_, std::vector<std::string>{Line(texts::kLocalOriginRefusedPrefix) + "https://shop-ads.example"});
}

TEST_F(LocalPrinterTest, AnAllowedOriginPrintsAndOthersStayRefused) {
  NameValueList settings;
  // Entries are separated by commas, and the space after a comma is allowed.
  settings.Add("AllowedOrigins", "https://pos.shop.example, http://127.0.0.1:9000");
  ASSERT_TRUE(WriteSettings(settings));
  // A restart reads the list, as the service's reload does.
  channel_->StartChannel();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(channel_->ListeningPort()) + "\r\n";
  EXPECT_EQ(Exchange(PostWithHead(host + "Origin: https://pos.shop.example\r\nSec-Fetch-Site: cross-site\r\n")),
            kSuccessReply);
  EXPECT_EQ(Exchange(PostWithHead(host + "Origin: http://127.0.0.1:9000\r\nSec-Fetch-Site: same-site\r\n")),
            kSuccessReply);
  // An origin not in the list stays refused whatever Sec-Fetch-Site says.
  EXPECT_EQ(Exchange(PostWithHead(host + "Origin: https://ads.shop.example\r\nSec-Fetch-Site: same-site\r\n")),
            kRefusedReply);
  EXPECT_EQ(spooler_.Documents().size(), 2u);
}

TEST_F(LocalPrinterTest, AnAllowedOriginsListWithSomethingElseFailsTheStart) {
  NameValueList settings;
  // The second entry has no scheme, which makes the whole list invalid.
  settings.Add("AllowedOrigins", "https://pos.shop.example,pos.shop.example");
  ASSERT_TRUE(WriteSettings(settings));
  // Taken before the failed start, to show that the failure leaves nothing listening on the old
  // port.
  const std::uint16_t port = channel_->ListeningPort();
  try {
    channel_->StartChannel();
    FAIL() << "a list with a bare host name was taken";
  } catch (const Exception& error) {
    EXPECT_STREQ(error.what(), "'pos.shop.example' in AllowedOrigins is not an origin such as https://pos.example");
  }
  // Nothing listens that would take web pages' jobs against the shop's list.
  EXPECT_THROW(test::ConnectTo(port), net::SocketError);
}

// The constructor parses LocalPort straight away; as PortText shows, trailing characters make the
// text invalid.
TEST(LocalPrinterSettings, APortThatIsNotANumberFailsTheConstructor) {
  test::FreshSettingsStore store;
  platform::EventLoopDispatcher ui;
  RecordingSpooler spooler;
  NameValueList settings;
  settings.Add("LocalPort", "82x");
  ASSERT_TRUE(WriteSettings(settings));
  EXPECT_THROW(TLocalPrinter([](const std::string&) {}, ui, spooler), IntegerConversionError);
}

}  // namespace
}  // namespace pavix
