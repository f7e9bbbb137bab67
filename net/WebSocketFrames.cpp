/*
 * Encodes outgoing client frames and decodes the server's bytes however they are split across
 * reads. EncodeFrame builds one whole frame with FIN and the mask bit set.
 * WebSocketFrameReader::Feed gathers each header into header_, checks its first two bytes in
 * StartFrame, then unmasks the payload into message_ (data) or control_ (control frames);
 * FinishFrame turns each completed frame into a WebSocketReceived appended to `out`. header_,
 * inPayload_, payloadRead_ and messageOpcode_ carry a frame or fragmented message over from one
 * Feed call to the next. Once Fail or a close frame sets failed_, Feed takes no more bytes.
 */
#include "WebSocketFrames.h"

#include <algorithm>

namespace pavix::net {

namespace {

constexpr std::uint8_t kFin = 0x80;
constexpr std::uint8_t kRsvBits = 0x70;
constexpr std::uint8_t kMaskBit = 0x80;
constexpr std::size_t kMaxControlPayload = 125;

// StartFrame refuses any opcode outside the data opcodes up to OpBinary and this control range.
bool IsControl(std::uint8_t opcode) { return opcode >= OpClose && opcode <= OpPong; }
bool IsKnown(std::uint8_t opcode) { return opcode <= OpBinary || IsControl(opcode); }

// 126 means a 2-byte length follows and 127 an 8-byte one; any smaller value is the payload length
// itself.
std::size_t ExtendedLengthSize(std::uint8_t lengthByte) {
  if (lengthByte == 126) return 2;
  if (lengthByte == 127) return 8;
  return 0;
}

}  // namespace

// Only client frames: FIN and masking always set, so each call sends one unfragmented message. The
// 14 reserved bytes are the largest header: 2 + 8 length bytes + 4 mask bytes.
std::string EncodeFrame(WebSocketOpcode opcode, std::string_view payload, std::string_view maskKey) {
  std::string frame;
  frame.reserve(payload.size() + 14);
  frame.push_back(static_cast<char>(kFin | opcode));
  const std::uint64_t length = payload.size();
  if (length < 126) {
    frame.push_back(static_cast<char>(kMaskBit | length));
  } else if (length <= 0xFFFF) {
    frame.push_back(static_cast<char>(kMaskBit | 126));
    // Big-endian 16-bit length: a 300-byte payload gives 0xFE (mask bit with 126), then 0x01 0x2C.
    for (int shift = 8; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((length >> shift) & 0xFF));
  } else {
    frame.push_back(static_cast<char>(kMaskBit | 127));
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((length >> shift) & 0xFF));
  }
  // Only the first four bytes of the key are used; with a non-empty payload the key must hold at
  // least four, since each byte is masked with maskKey[i % 4].
  frame.append(maskKey.substr(0, 4));
  for (std::size_t i = 0; i < payload.size(); ++i) frame.push_back(static_cast<char>(payload[i] ^ maskKey[i % 4]));
  return frame;
}

// The close code in network order, e.g. 1008 becomes 0x03 0xF0.
std::string ClosePayload(std::uint16_t code) {
  return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

bool IsAcceptedCloseCode(std::uint16_t code) {
  // Codes outside these ranges, such as 1005 or 2000, are refused by FinishClose as a protocol
  // error.
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) || (code >= 3000 && code <= 4999);
}

void WebSocketFrameReader::Fail(std::uint16_t replyCode, std::string text, std::vector<WebSocketReceived>& out,
                                std::uint16_t closeCode) {
  // Drops any partial message and control payload, so nothing half-read is reported later.
  failed_ = true;
  message_.clear();
  control_.clear();
  WebSocketReceived error = WebSocketReceived::Of(WebSocketReceived::Kind::Error);
  // replyCode is the code for the close frame sent back; closeCode keeps the code received, when a
  // close frame caused the failure.
  error.replyCode = replyCode;
  error.closeCode = closeCode;
  error.error = std::move(text);
  out.push_back(std::move(error));
}

bool WebSocketFrameReader::StartFrame(std::vector<WebSocketReceived>& out) {
  const auto first = static_cast<std::uint8_t>(header_[0]);
  const auto second = static_cast<std::uint8_t>(header_[1]);
  const std::uint8_t opcode = first & 0x0F;
  fin_ = (first & kFin) != 0;
  masked_ = (second & kMaskBit) != 0;
  const std::uint8_t lengthByte = second & 0x7F;
  // A continuation frame needs a fragmented message still open, which messageOpcode_ marks.
  if (opcode == OpContinuation && messageOpcode_ == OpNone) {
    Fail(kCloseProtocolError, "Unfragmented message after continuation frame with FIN", out);
  } else if ((opcode == OpText || opcode == OpBinary) && messageOpcode_ != OpNone) {
    Fail(kCloseProtocolError,
         std::string("OpCode error, received ") + (opcode == OpText ? "OpText" : "OpBinary") +
             " after Continuation not finished",
         out);
  } else if ((first & kRsvBits) != 0 && opcode != OpContinuation) {
    Fail(kCloseProtocolError, "Invalid value of RSV while no Extension Negotiated", out);
  } else if (IsControl(opcode) && !fin_) {
    Fail(kCloseProtocolError, "Control Message must not be fragmented", out);
  } else if (!IsKnown(opcode)) {
    Fail(kCloseProtocolError, "Invalid Control OptCode", out);
  } else if (IsControl(opcode) && lengthByte > kMaxControlPayload) {
    Fail(kCloseProtocolError, "Control frames are only allowed to have payload up to and including 125 octets", out);
  }
  // Set even after a failure; the false return stops Feed before the frame is used.
  frameOpcode_ = static_cast<WebSocketOpcode>(opcode);
  return !failed_;
}

void WebSocketFrameReader::Feed(std::string_view bytes, std::vector<WebSocketReceived>& out) {
  while (!failed_ && !bytes.empty()) {
    if (!inPayload_) {
      // The header: 2 bytes, then the extended length and the masking key.
      std::size_t needed = 2;
      if (header_.size() >= 2) {
        const auto second = static_cast<std::uint8_t>(header_[1]);
        // The second byte fixes the full header size: 2, plus 0, 2 or 8 length bytes, plus 4 when
        // masked.
        needed += ExtendedLengthSize(second & 0x7F) + ((second & kMaskBit) != 0 ? 4 : 0);
      }
      const std::size_t take = std::min(needed - header_.size(), bytes.size());
      header_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      // Reached once per frame, when the first two bytes have just arrived; with more header bytes
      // to come the loop goes round to gather them under the larger `needed`.
      if (header_.size() == 2 && needed == 2) {
        if (!StartFrame(out)) return;
        const auto second = static_cast<std::uint8_t>(header_[1]);
        if (ExtendedLengthSize(second & 0x7F) + ((second & kMaskBit) != 0 ? 4 : 0) > 0) continue;
      } else if (header_.size() < needed) {
        continue;
      }
      const auto lengthByte = static_cast<std::uint8_t>(header_[1]) & 0x7F;
      const std::size_t extended = ExtendedLengthSize(lengthByte);
      payloadLength_ = lengthByte;
      if (extended > 0) {
        payloadLength_ = 0;
        for (std::size_t i = 0; i < extended; ++i)
          payloadLength_ = (payloadLength_ << 8) | static_cast<std::uint8_t>(header_[2 + i]);
      }
      if (masked_) {
        for (std::size_t i = 0; i < 4; ++i) mask_[i] = static_cast<std::uint8_t>(header_[2 + extended + i]);
      }
      header_.clear();
      payloadRead_ = 0;
      // Checked before a byte is kept: a frame longer than the client can
      // hold is refused, not allocated.
      const std::size_t held = frameOpcode_ == OpContinuation || !IsControl(frameOpcode_) ? message_.size() : 0;
      if (payloadLength_ > maxMessageSize_ - held) {
        Fail(kCloseMessageTooBig, "Message too big: more than " + std::to_string(maxMessageSize_) + " bytes", out);
        return;
      }
      // A frame with no payload finishes here, as the payload branch below would never run with
      // nothing to read.
      if (payloadLength_ == 0) {
        FinishFrame(out);
        continue;
      }
      inPayload_ = true;
      continue;
    }
    // The mask index counts from the frame's start through payloadRead_, so a payload split over
    // several reads is unmasked correctly.
    std::string& target = IsControl(frameOpcode_) ? control_ : message_;
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(payloadLength_ - payloadRead_, bytes.size()));
    const std::size_t start = target.size();
    target.append(bytes.substr(0, take));
    if (masked_) {
      for (std::size_t i = 0; i < take; ++i)
        target[start + i] = static_cast<char>(target[start + i] ^ mask_[(payloadRead_ + i) % 4]);
    }
    payloadRead_ += take;
    bytes.remove_prefix(take);
    if (payloadRead_ == payloadLength_) {
      inPayload_ = false;
      FinishFrame(out);
    }
  }
}

void WebSocketFrameReader::FinishFrame(std::vector<WebSocketReceived>& out) {
  switch (frameOpcode_) {
    case OpText:
    case OpBinary:
    case OpContinuation:
      // A continuation frame keeps the opcode of the message's first frame, so the message is
      // reported as text or binary.
      if (frameOpcode_ != OpContinuation) messageOpcode_ = frameOpcode_;
      if (fin_) {
        WebSocketReceived message =
            WebSocketReceived::Of(WebSocketReceived::Kind::Message, messageOpcode_, std::move(message_));
        out.push_back(std::move(message));
        message_.clear();
        messageOpcode_ = OpNone;
      }
      return;
    case OpPing:
    case OpPong:
      out.push_back(
          WebSocketReceived::Of(frameOpcode_ == OpPing ? WebSocketReceived::Kind::Ping : WebSocketReceived::Kind::Pong,
                                frameOpcode_, std::move(control_)));
      control_.clear();
      return;
    case OpClose: FinishClose(out); return;
    case OpNone: return;
  }
}

void WebSocketFrameReader::FinishClose(std::vector<WebSocketReceived>& out) {
  const std::string payload = std::move(control_);
  control_.clear();
  // A close payload is empty or at least two bytes; exactly one cannot hold a code.
  if (payload.size() == 1) {
    Fail(kCloseProtocolError, "Invalid Payload length for close code", out);
    return;
  }
  std::uint16_t code = 0;
  if (!payload.empty()) {
    code = static_cast<std::uint16_t>((static_cast<std::uint8_t>(payload[0]) << 8) |
                                      static_cast<std::uint8_t>(payload[1]));
    if (!IsAcceptedCloseCode(code)) {
      Fail(kCloseProtocolError, "Invalid close code", out, code);
      return;
    }
  }
  WebSocketReceived close = WebSocketReceived::Of(WebSocketReceived::Kind::Close, OpClose);
  close.closeCode = code;
  out.push_back(std::move(close));
  // Nothing after a close frame counts.
  failed_ = true;
}

}  // namespace pavix::net
