#pragma once

#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "HttpServer.h"
#include "IPrinter.h"
#include "RequestOrigin.h"
#include "Spooler.h"

// The local print endpoint: phones and tablets on the LAN post jobs to this
// PC over HTTP and get a small JSON status object back.
namespace pavix {

class TLocalPrinter : public TPrinterbase {
 public:
  // Reads LocalPort (default 8212) once; a value that is neither a port
  // number nor 0 (any free port) raises. The server is made but does not listen yet. Make the channel
  // with MakeStarted so that its loop starts once it is built.
  // Jobs go to `spooler`.
  TLocalPrinter(LogFunction logCallback, platform::IUiDispatcher& ui, platform::ISpooler& spooler);
  ~TLocalPrinter() override;

  // (Re)starts listening; raises the bind error when the port is taken.
  // Reads AllowedOrigins and the machine's names anew; a list with an item
  // that is no origin raises.
  void StartChannel() override;
  // Stops listening and waits for the connections, serving the UI queue
  // meanwhile so that a request waiting in Log can finish; a request waiting
  // for its printer gives up, and its job is withdrawn.
  void StopChannel() override;

  // One request, on its connection's thread.
  void HandleRequest(net::HttpContext& context, net::HTTPRequestInfo& request, net::HTTPResponseInfo& response);

  // The port listened on (differs from LocalPort only when that is 0).
  std::uint16_t ListeningPort() const { return httpServer_->BoundPort(); }

 protected:
  void Execute() override;

 private:
  std::stop_token ServingToken();
  void StopServing();
  // False, with the refusal answered and logged, for a web page's request.
  bool AcceptSource(const net::HTTPRequestInfo& request, net::HTTPResponseInfo& response);

  platform::ISpooler& spooler_;
  std::unique_ptr<net::HttpServer> httpServer_;
  net::OriginRules originRules_;
  // Stopped with the channel: ends the requests' waits for their printer.
  std::mutex servingMutex_;
  std::stop_source serving_;
};

// The reply texts, UTF-8, compact JSON; the failure message is escaped as
// any JSON string, so the client can always read RetCode.
std::string LocalPrintSuccessText();
std::string LocalPrintFailureText(const std::string& messageInSystemCodePage);

}  // namespace pavix
