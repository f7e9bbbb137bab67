/*
 * Wraps an HttpServer whose GET handler copies each request into seen_ under mutex_ and then
 * passes it to respond_. Seen returns a copy taken under the same lock.
 */
#include "RecordingServer.h"

namespace pavix::test {

RecordingServer::RecordingServer(std::function<void(net::HTTPRequestInfo&, net::HTTPResponseInfo&)> respond)
    : respond_(std::move(respond)) {
  // Port 0 lets the system choose the port, and Port() reads the bound one back.
  server.DefaultPort = 0;
  server.Handlers.OnCommandGet = [this](net::HttpContext&, net::HTTPRequestInfo& request,
                                        net::HTTPResponseInfo& response) {
    {
      std::lock_guard lock(mutex_);
      seen_.push_back({request.Command, request.Document, request.Version, request.Params.Lines(), request.PostStream,
                       request.FormParams, request.Params.Value("MN")});
    }
    if (respond_) respond_(request, response);
  };
}

// The server is deactivated before the members go, since the handler reaches them through this.
RecordingServer::~RecordingServer() { server.SetActive(false); }

void RecordingServer::Start() { server.SetActive(true); }

std::vector<SeenRequest> RecordingServer::Seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

}  // namespace pavix::test
