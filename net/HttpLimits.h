#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace pavix::net {

// What one request may cost the server. Anyone on the LAN can connect, so
// every wait ends and every buffer has a ceiling.
struct HttpLimits {
  // The whole request, head and body, must be in by a deadline: headTimeout
  // after the connection is served, plus one second for every
  // bodyBytesPerSecond bytes of body already received. A body earns its time
  // as it arrives, so a peer that trickles a few bytes cannot hold a
  // connection for longer than headTimeout, while a large job on a weak link
  // (far above this rate) passes.
  std::chrono::milliseconds headTimeout{30'000};
  std::int64_t bodyBytesPerSecond = 16 * 1024;
  std::chrono::milliseconds bodyStallTimeout{30'000};  // between two pieces of the body
  std::chrono::milliseconds sendTimeout{30'000};       // a peer that does not take the reply
  std::chrono::milliseconds noBodyWait{1};             // bytes after a head without a length
  // After the answer the server stops sending and drops what the peer still
  // sends, for a while, before it closes: closing on unread bytes would
  // reset the connection, and a reset can destroy the answer in transit.
  std::chrono::milliseconds lingerTimeout{2000};
  std::size_t lingerBytes = 256 * 1024;
  // Larger bodies get 413. A full-width raster (576 dots, 72 bytes a line)
  // of a ticket a metre long is under 600 KB of bytes and under 2.5 MB of
  // JSON; real receipts are a few kilobytes.
  std::int64_t maxBodySize = 4 * 1024 * 1024;
  // The bodies of all connections together (see BodyBudget): their text and
  // the JSON trees made of it must fit in memory at once. A tree costs up to
  // some 30 bytes per byte of text in a 64-bit build (a number object for
  // every two bytes of "0,0,..."), so 4 MiB of bodies are some 120 MB. A
  // body holds only what has arrived of it; one that finds no room for its
  // next bytes waits up to bodyBudgetWait and is then answered 503.
  // bodyBytesInFlight is for bodies larger than receiptBodySize and is at
  // least maxBodySize; receiptReserve on top of it is for the smaller ones
  // alone, so that large or slow bodies never crowd out the receipts.
  std::int64_t bodyBytesInFlight = 4 * 1024 * 1024;
  std::int64_t receiptBodySize = 64 * 1024;
  std::int64_t receiptReserve = 256 * 1024;
  std::chrono::milliseconds bodyBudgetWait{10'000};
  // A request that has come in below slowSenderBytesPerSecond on average
  // (head and body), once slowSenderGrace has passed since its connection
  // was served, is a slow sender's: when the bodies or the connections run
  // out of room, the slowest of those is closed first. A real job on a weak
  // link is far above this rate; a peer trickling bytes is far below it.
  std::chrono::milliseconds slowSenderGrace{3000};
  std::int64_t slowSenderBytesPerSecond = 1024;
  std::size_t maxLineLength = 16384;
  // A head may hold up to maximumHeaderLineCount + 1 header lines (1025 by
  // default, continuation lines not counted); the line after those fails
  // the request. The body's trailer lines have the same ceiling.
  std::size_t maximumHeaderLineCount = 1024;
};

}  // namespace pavix::net
