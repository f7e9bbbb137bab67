/*
 * Serves print jobs posted over the LAN over HTTP. The constructor reads the port and routes the
 * server's GET handler to HandleRequest. StartChannel rereads the allowed origins and host names,
 * renews the stop source, and activates the server. StopChannel stops jobs in flight, then
 * deactivates the server. Each request is checked against the origin rules, parsed as JSON, and
 * printed through PrintJob, which is given the serving token. A JSON reply with RetCode 0 or -1 is
 * set for every request except an empty one.
 */
#include "uLocalPrinter.h"

#include <chrono>
#include <cstdint>
#include <optional>

#include "CodePage.h"
#include "HostAddresses.h"
#include "IntegerText.h"
#include "PortText.h"
#include "SettingsVocabulary.h"
#include "uCommon.h"
#include "uJSON.h"
#include "uLocalPrintCommand.h"
#include "uTexts.h"

namespace pavix {

namespace {

constexpr std::chrono::milliseconds kLoopInterval{1000};

// The body is text but not JSON: nothing could be printed from it.
class NotJsonError : public Exception {
 public:
  NotJsonError() : Exception("The print job is not JSON text") {}
};

// A valid port is returned. Otherwise StrToInt raises for text that is no integer, and an integer
// that ParseListenPort rejects reaches the throw below.
std::uint16_t PortFromSetting(const std::string& text) {
  if (const std::optional<std::uint16_t> port = ParseListenPort(text)) return *port;
  StrToInt(text);  // a text that is no integer at all is reported as such, as it always was
  throw Exception("'" + text + "' is not a valid port number");
}

std::vector<std::string> OriginsFromSetting(const std::string& text) {
  std::string bad;
  // On failure `bad` receives the entry that could not be read; it is quoted in the message.
  std::optional<std::vector<std::string>> origins = net::ParseOriginList(text, &bad);
  if (!origins) {
    throw Exception("'" + bad + "' in " + settings::kAllowedOrigins + " is not an origin such as https://pos.example");
  }
  return std::move(*origins);
}

void SetJsonReply(net::HTTPResponseInfo& response, std::string text) {
  response.ContentEncoding = "utf-8";
  response.SetContentType("application/json");
  response.ContentText = std::move(text);
}

}  // namespace

std::string LocalPrintSuccessText() {
  return "{\"RetCode\":0,\"RetMessage\":\"" + std::string(texts::kPrintSucceeded) + "\"}";
}

std::string LocalPrintFailureText(const std::string& messageInSystemCodePage) {
  // The message goes through TJSONstring and JsonToText, so whatever an exception says is escaped
  // in the reply. The prefix is converted from UTF-8 and the message from the system code page.
  const TJSONstring message(platform::Utf8ToUtf16(texts::kPrintFailedPrefix) +
                            platform::SystemToUtf16(messageInSystemCodePage));
  return "{\"RetCode\":-1,\"RetMessage\":" + TJSON::JsonToText(&message, true) + "}";
}

TLocalPrinter::TLocalPrinter(LogFunction logCallback, platform::IUiDispatcher& ui, platform::ISpooler& spooler)
    : TPrinterbase(std::move(logCallback), ui), spooler_(spooler), httpServer_(std::make_unique<net::HttpServer>()) {
  // The port is read only here; StartChannel rereads the origins but not the port.
  httpServer_->DefaultPort = PortFromSetting(ReadSetting(settings::kLocalPort, settings::kDefaultLocalPort));
  httpServer_->Handlers.OnCommandGet = [this](net::HttpContext& context, net::HTTPRequestInfo& request,
                                              net::HTTPResponseInfo& response) {
    HandleRequest(context, request, response);
  };
}

TLocalPrinter::~TLocalPrinter() {
  // In-flight jobs are stopped first so their delivery waits end before the server is deactivated.
  // The server is destroyed before TerminateAndWait so no handler still refers to this object.
  StopServing();
  StopServingLog([this] { httpServer_->SetActive(false); });
  httpServer_.reset();
  TerminateAndWait();
}

void TLocalPrinter::Execute() {
  while (!Terminated()) SleepUnlessTerminated(kLoopInterval);
}

void TLocalPrinter::StartChannel() {
  if (httpServer_->Active()) StopChannel();
  // Read while no connection is served: a reload applies the list without a new channel.
  originRules_.allowedOrigins = OriginsFromSetting(ReadSetting(settings::kAllowedOrigins, ""));
  originRules_.hostNames = platform::ListHostNames();
  {
    // Handlers take the token under the same mutex, so none sees a half-replaced source.
    std::lock_guard lock(servingMutex_);
    // A stopped source stays stopped, so the new channel needs a fresh one or its jobs would end
    // at once.
    serving_ = std::stop_source();
  }
  httpServer_->SetActive(true);
}

void TLocalPrinter::StopChannel() {
  StopServing();
  StopServingLog([this] { httpServer_->SetActive(false); });
}

std::stop_token TLocalPrinter::ServingToken() {
  std::lock_guard lock(servingMutex_);
  return serving_.get_token();
}

void TLocalPrinter::StopServing() {
  std::lock_guard lock(servingMutex_);
  serving_.request_stop();
}

bool TLocalPrinter::AcceptSource(const net::HTTPRequestInfo& request, net::HTTPResponseInfo& response) {
  // Checked apart from the value so that an empty Origin header is not taken as no header.
  const bool hasOrigin = request.HasRawHeader("Origin");
  const std::string origin = request.RawHeaderValue("Origin");
  const std::string fetchSite = request.RawHeaderValue("Sec-Fetch-Site");
  const net::OriginVerdict verdict = net::JudgeRequestOrigin(
      {request.Host, hasOrigin ? std::optional<std::string_view>(origin) : std::nullopt, fetchSite}, originRules_);
  if (verdict == net::OriginVerdict::Allowed) return true;
  response.SetResponseNo(403);
  // Straight from UTF-8: the system code page may have no Chinese to carry it.
  SetJsonReply(response, "{\"RetCode\":-1,\"RetMessage\":\"" + std::string(texts::kPrintFailedPrefix) +
                             std::string(texts::kWebPageRequestRefused) + "\"}");
  std::string line;
  // A foreign Host header is logged as the host. Other refusals log the Origin, or Sec-Fetch-Site
  // when no Origin was sent.
  if (verdict == net::OriginVerdict::ForeignHost) {
    line = texts::ToSystemCodePage(texts::kLocalHostRefusedPrefix) + net::PrintableHeaderValue(request.Host);
  } else {
    line = texts::ToSystemCodePage(texts::kLocalOriginRefusedPrefix) +
           (hasOrigin ? net::PrintableHeaderValue(origin) : "Sec-Fetch-Site: " + net::PrintableHeaderValue(fetchSite));
  }
  // Log may throw once the window is gone; the refusal reply is already set.
  try {
    Log(line);
  } catch (const std::exception&) {
    // The window is gone; the reply still says no.
  }
  return false;
}

void TLocalPrinter::HandleRequest(net::HttpContext&, net::HTTPRequestInfo& request, net::HTTPResponseInfo& response) {
  if (!AcceptSource(request, response)) return;
  // A missing or empty body is only logged; no reply body is set.
  if (!request.PostStream || request.PostStream->empty()) {
    Log(texts::ToSystemCodePage(texts::kLocalEmptyJobReceived));
    return;
  }
  Log(texts::ToSystemCodePage(texts::kLocalJobReceived));
  try {
    const std::string& body = *request.PostStream;
    std::int32_t copies = 1;
    std::int32_t model = 1;
    // "mn" is the copy count and "model" defaults to 1. Text that is no integer raises here and is
    // answered as a failure.
    if (request.Params.IndexOfName("mn") >= 0) copies = StrToInt(request.Params.Value("mn"));
    if (request.Params.IndexOfName("model") >= 0) model = StrToInt(request.Params.Value("model"));
    const std::unique_ptr<TJSONbase> tree = TJSON::JsonFromText(body, true);
    const TJSONlist* job = JsonCast<TJSONlist>(tree.get());
    // For a model other than 1 nothing is printed, yet the job is logged as sent and answered as a
    // success.
    if (model == 1) {
      if (job == nullptr) throw NotJsonError();
      // StopChannel stops this token, which ends the delivery wait as not delivered.
      PrintJob(spooler_, copies, *job, ServingToken());
    }
    Log(texts::ToSystemCodePage(texts::kLocalJobSent));
    SetJsonReply(response, LocalPrintSuccessText());
  } catch (const std::exception& error) {
    // The reply is set before logging, so a log that throws cannot lose it.
    SetJsonReply(response, LocalPrintFailureText(error.what()));
    try {
      Log(texts::ToSystemCodePage(texts::kLocalPrintFailedPrefix) + error.what());
    } catch (const std::exception&) {
      // The window is gone; the reply still tells the phone.
    }
  }
}

}  // namespace pavix
