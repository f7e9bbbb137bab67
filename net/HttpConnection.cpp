/*
 * Runs one HTTP exchange over a stream. ReadRequest fills the request, the handler chosen by
 * method fills the response, and WriteResponse sends it with the connection marked to close. A
 * nonzero status from ReadRequest is sent at once, and no handler is called. Exceptions from
 * reading, the handler or writing stop in ServeConnection, so the caller sees only its boolean
 * result.
 */
#include "HttpConnection.h"

#include <exception>

#include "HttpRequestReader.h"
#include "HttpResponseWriter.h"
#include "Socket.h"

namespace pavix::net {

namespace {

bool IsGetCommand(HttpCommandType type) {
  return type == HttpCommandType::Head || type == HttpCommandType::Get || type == HttpCommandType::Post;
}

void CallHandler(const HttpHandlers& handlers, HttpContext& context, HTTPRequestInfo& request,
                 HTTPResponseInfo& response) {
  // HEAD, GET and POST go to OnCommandGet, and every other method goes to OnCommandOther. An unset
  // handler leaves the response as it stands, which is 200 unless changed.
  const HttpCommandEvent& handler = IsGetCommand(request.CommandType) ? handlers.OnCommandGet : handlers.OnCommandOther;
  if (!handler) return;
  // Connection and socket failures pass through, so ServeConnection drops the connection instead
  // of writing a 500 on it.
  try {
    handler(context, request, response);
  } catch (const ConnectionEnded&) {
    throw;
  } catch (const SocketError&) {
    throw;
  } catch (const std::exception& error) {
    // Any other exception becomes a 500 whose body text is the exception's message.
    response.SetResponseNo(500);
    response.ContentText = error.what();
  } catch (...) {
    response.SetResponseNo(500);
    response.ContentText = "Unknown error";
  }
}

}  // namespace

bool ServeConnection(IHttpStream& stream, const HttpLimits& limits, const HttpHandlers& handlers,
                     const std::string& peerIP, const RequestProgress& progress, BodyBudget* bodies, StopSignal* stop) {
  try {
    // Outlives the request and the response: the body's share is given back
    // once they are gone.
    BodyReservation reservation(bodies, limits.bodyBudgetWait, stop);
    HTTPRequestInfo request;
    request.RemoteIP = peerIP;
    HTTPResponseInfo response;
    // Every response closes its connection: one request per connection.
    response.SetCloseConnection(true);
    if (const int earlyAnswer = ReadRequest(stream, limits, request, progress.headRead, &reservation);
        earlyAnswer != 0) {
      response.SetResponseNo(earlyAnswer);
      WriteResponse(stream, response);
      return false;
    }
    // A broken request or a failed read throws past this point and ends in the catch blocks below,
    // with no response written.
    reservation.Complete();
    if (progress.requestRead) progress.requestRead();
    HttpContext context{peerIP};
    CallHandler(handlers, context, request, response);
    WriteResponse(stream, response);
    return true;
  } catch (const ConnectionEnded&) {
  } catch (const HttpRequestError&) {
  } catch (const std::exception&) {
    // A socket failure or a lack of memory ends this connection only.
  }
  return false;
}

}  // namespace pavix::net
