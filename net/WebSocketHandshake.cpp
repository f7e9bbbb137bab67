/*
 * Builds the WebSocket client's opening request and checks the server's answer.
 * OpeningRequestLines produces the header lines and OpeningRequestText turns them into the bytes
 * to send. CheckAnswer then requires a 101 status and compares the answer's Sec-WebSocket-Accept
 * with AcceptValueFor of the same key, so the key passed to CheckAnswer must be the one that was
 * sent.
 */
#include "WebSocketHandshake.h"

#include <algorithm>

#include "AsciiCase.h"
#include "Base64.h"
#include "Sha1.h"

namespace pavix::net {

namespace {

// The fixed string the WebSocket standard appends to the client's key before hashing.
constexpr std::string_view kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

}  // namespace

std::vector<std::string> OpeningRequestLines(const WebSocketRequestTarget& target, const std::string& key) {
  std::string parameters = target.parameters;
  if (parameters.empty() || parameters.front() != '/') parameters.insert(0, "/");
  std::string host = "Host: " + target.host;
  // Default ports are left out: port 443 gives "Host: h", while port 8080 gives "Host: h:8080".
  if (target.port != 80 && target.port != 443) host += ":" + std::to_string(target.port);
  return {
      "GET " + parameters + " HTTP/1.1",
      host,
      "Upgrade: websocket",
      "Connection: Upgrade",
      "Sec-WebSocket-Key: " + key,
      "Origin: " + (target.origin.empty() ? target.host : target.origin),
      "Sec-WebSocket-Version: 13",
  };
}

std::string OpeningRequestText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    for (const char c : line) text.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
    text += "\r\n";
  }
  return text + "\r\n";
}

std::string AcceptValueFor(std::string_view key) {
  const Sha1Digest digest = Sha1(std::string(key) + std::string(kAcceptGuid));
  // The raw 20-byte SHA-1 digest, not its hex text, is Base64-encoded.
  return EncodeBase64(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::optional<std::string> CheckAnswer(const std::vector<std::string>& lines, std::string_view key) {
  std::optional<std::string> accept;
  bool statusSeen = false;
  for (const std::string& line : lines) {
    if (StartsWithIgnoringCase(line, "HTTP/")) {
      statusSeen = true;
      // The status code starts at index 9, after "HTTP/1.1 "; the search accepts "101" anywhere
      // from there on.
      if (line.size() < 10 || line.find("101", 9) == std::string::npos) {
        return "Error Decoding Header: Switching Protocols";
      }
    } else if (StartsWithIgnoringCase(line, "Upgrade: ")) {
      if (!EndsWithIgnoringCase(line, " websocket")) return "Error Decoding Header: Upgrade";
    } else if (StartsWithIgnoringCase(line, "Connection: ")) {
      if (!ContainsIgnoringCase(line.substr(12), "Upgrade")) return "Error Decoding Header: Upgrade";
    } else if (StartsWithIgnoringCase(line, "Sec-WebSocket-Accept: ")) {
      // A later Accept line replaces an earlier one, so only the last one is checked.
      accept = line.substr(22);
    }
  }
  // An answer without a status line is no switch of protocols either.
  if (!statusSeen) return "Error Decoding Header: Switching Protocols";
  // Compared exactly, because Base64 is case-sensitive.
  if (!accept || *accept != AcceptValueFor(key)) return "Handshake Error: Invalid Accept Key";
  return std::nullopt;
}

}  // namespace pavix::net
