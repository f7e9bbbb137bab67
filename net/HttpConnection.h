#pragma once

#include <functional>
#include <string>

#include "BodyBudget.h"
#include "HttpLimits.h"
#include "HttpRecords.h"
#include "HttpStream.h"

namespace pavix::net {

// What a handler learns of the connection it serves.
struct HttpContext {
  std::string PeerIP;
};

using HttpCommandEvent =
    std::function<void(HttpContext& context, HTTPRequestInfo& request, HTTPResponseInfo& response)>;

struct HttpHandlers {
  HttpCommandEvent OnCommandGet;    // HEAD, GET and POST
  HttpCommandEvent OnCommandOther;  // every other method
};

// What the server learns of a connection's request as it is read.
struct RequestProgress {
  std::function<void()> headRead;     // the head is in
  std::function<void()> requestRead;  // the whole request is in: the handler runs next
};

// Serves the one request of a connection: reads it, gives it to the handler
// (or answers early), writes the response. Returns when the connection is
// to be closed, which is always; it raises nothing. True when the request
// was read to its end and answered; false when the peer may have more of it
// to send (an early answer, a broken request or connection).
// The body is held within `bodies`, when given, until the answer is
// written; waiting for room there ends when `stop` is raised, and the budget
// raises `stop` itself when this is a slow sender whose room another body
// needs.
bool ServeConnection(IHttpStream& stream, const HttpLimits& limits, const HttpHandlers& handlers,
                     const std::string& peerIP, const RequestProgress& progress = {}, BodyBudget* bodies = nullptr,
                     StopSignal* stop = nullptr);

}  // namespace pavix::net
