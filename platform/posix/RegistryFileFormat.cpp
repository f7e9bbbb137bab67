/*
 * Reads and writes the registry export text that holds the settings. ParseRegistryFile settles the
 * encoding first: a UTF-16LE byte-order mark sends the bytes through DecodeUtf16Le into UTF-8,
 * while other text loses any UTF-8 mark, is parsed as it stands and is then scanned for bad UTF-8
 * so that the earlier fault is the one reported. Parser walks the text one line at a time,
 * gathering keys into slots found by case-folded path and marking deletions instead of removing
 * entries, so stored indices stay valid; Compact then builds the RegistryFile from what was not
 * deleted. FormatRegistryFile writes such a file back with kHeader, quoting names and strings and
 * copying other data verbatim.
 */
#include "RegistryFileFormat.h"

#include <unordered_map>
#include <utility>

#include "CodePage.h"
#include "NameValueList.h"

namespace pavix::platform {

namespace {

// Either header is accepted on the first line that is not blank; FormatRegistryFile always writes
// kHeader.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kOldHeader = "REGEDIT4";
// How much text is parsed between two questions whether to stop; settings
// files of a normal size never ask.
constexpr std::size_t kStopCheckInterval = 64 * 1024;

// Names are looked up without regard to ASCII letter case, as everywhere in the settings.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    // Only ASCII letters change; bytes of multi-byte UTF-8 sequences are all 0x80 or above and
    // stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// Empty text counts as blank too, so a line with nothing left on it passes.
bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// UTF-16LE (after its byte-order mark) to UTF-8; false, with the line of the
// fault, for a cut unit or a lone surrogate.
bool DecodeUtf16Le(std::string_view bytes, std::string& out, std::size_t& line) {
  line = 1;
  // A rough size guess only: each two-byte unit gives one to three UTF-8 bytes.
  out.reserve(bytes.size() / 2 + bytes.size() / 4);
  auto unit = [&](std::size_t at) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                 (static_cast<unsigned char>(bytes[at + 1]) << 8));
  };
  std::size_t at = 0;
  // The loop needs two whole bytes; with 5 bytes it decodes at 0 and 2, stops at 4, and the final
  // check fails because 4 is not 5.
  for (; at + 1 < bytes.size(); at += 2) {
    const char16_t first = unit(at);
    char32_t code = first;
    if (first >= 0xD800 && first <= 0xDBFF) {
      // A high surrogate needs four bytes from `at`, so at + 3 must still be inside.
      if (at + 3 >= bytes.size()) return false;
      const char16_t second = unit(at + 2);
      if (second < 0xDC00 || second > 0xDFFF) return false;
      // For D83D followed by DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      code = 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (second - 0xDC00);
      at += 2;
    } else if (first >= 0xDC00 && first <= 0xDFFF) {
      return false;
    }
    if (code == U'\n') ++line;
    AppendUtf8(out, code);
  }
  return at == bytes.size();
}

// The line of the first byte that is not well-formed UTF-8, or 0.
std::size_t FirstBadUtf8Line(std::string_view text) {
  std::size_t line = 1;
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      if (c == '\n') ++line;
      ++at;
      continue;
    }
    const auto sequence = DecodeUtf8Sequence(text, at);
    if (!sequence) return line;
    at += sequence->length;
  }
  return 0;
}

// Holds a view of the text and a reference to `stop`, so both must outlive the parser; Run is
// meant to be called once, since Compact moves the slots out.
class Parser {
 public:
  Parser(std::string_view text, const std::function<bool()>& stop) : text_(text), stop_(stop) {}

  RegistryFileParse Run() {
    while (!AtEnd()) {
      // The first question comes after 64 KiB, so a shorter text never calls `stop`.
      if (stop_ && pos_ >= nextStopCheck_) {
        nextStopCheck_ = pos_ + kStopCheckInterval;
        if (stop_()) return Fail(RegistryFileFault::Stopped, line_);
      }
      SkipSpaces();
      if (AtEnd()) break;
      const std::size_t line = line_;
      const char c = Peek();
      bool ok = true;
      // A line that starts with '\r' is blank only if nothing follows it but "\n"; "\r\r\n" leaves
      // "\r" and is an UnknownLine.
      if (c == '\r' || c == '\n') {
        ok = IsBlank(RestOfLine());  // a lone '\r' is not a line end
        if (!ok) fault_ = RegistryFileFault::UnknownLine;
      } else if (!headerSeen_) {
        const std::string_view header = TrimEnd(RestOfLine());
        headerSeen_ = header == kHeader || header == kOldHeader;
        if (!headerSeen_) fault_ = RegistryFileFault::NoHeader;
        ok = headerSeen_;
      } else if (c == ';') {
        RestOfLine();
      } else if (c == '[') {
        ok = KeyLine();
      } else if (c == '"' || c == '@') {
        ok = ValueLine();
      } else {
        fault_ = RegistryFileFault::UnknownLine;
        ok = false;
      }
      // The fault is reported at the line where the entry began, even when a quoted string ran on
      // over later lines.
      if (!ok) return Fail(fault_, line);
      // Every handler leaves the position on the line's '\n' (or the end), and only here is it
      // passed and counted.
      EndLine();
    }
    RegistryFileParse result;
    Compact(result.file);
    return result;
  }

 private:
  // Keys and values as read, with what a later deletion removed marked out.
  struct Slot {
    // valueErased runs parallel to key.values and valueIndex maps folded names to positions in it;
    // erased marks a key removed by "[-path]".
    RegistryFileKey key;
    std::vector<bool> valueErased;
    std::unordered_map<std::string, std::size_t> valueIndex;
    bool erased = false;
  };

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }

  void SkipSpaces() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t')) ++pos_;
  }

  // Up to the line's end, without its "\r"; leaves the position on the "\n".
  std::string_view RestOfLine() {
    const std::size_t start = pos_;
    const std::size_t end = text_.find('\n', pos_);
    // Without a final '\n' the rest of the text is the line and the position ends at the text's
    // end.
    pos_ = end == std::string_view::npos ? text_.size() : end;
    std::string_view line = text_.substr(start, pos_ - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }

  void EndLine() {
    if (!AtEnd() && Peek() == '\n') {
      ++pos_;
      ++line_;
    }
  }

  bool Consume(char c) {
    if (AtEnd() || Peek() != c) return false;
    ++pos_;
    return true;
  }

  // A quoted text starting at the current '"'. Names end on their line;
  // string data may run over lines (a value we stored with a line break).
  bool Quoted(std::string& out, bool acrossLines) {
    ++pos_;
    while (!AtEnd()) {
      const std::size_t stop = text_.find_first_of("\"\\\n", pos_);
      const std::size_t end = stop == std::string_view::npos ? text_.size() : stop;
      out.append(text_.substr(pos_, end - pos_));
      pos_ = end;
      if (AtEnd()) break;
      // A backslash escapes only '\\' and '"'; any other backslash is kept, so a backslash before
      // n stays two characters.
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (c == '\n') {
        if (!acrossLines) return false;
        ++line_;
        out += c;
      } else if (!AtEnd() && (Peek() == '\\' || Peek() == '"')) {
        out += text_[pos_++];
      } else {
        out += c;
      }
    }
    // The text ended before a closing quote, which callers report as UnclosedText.
    return false;
  }

  bool KeyLine() {
    const std::string_view line = TrimEnd(RestOfLine());
    // "[]" and "[-]" pass this size check but are turned away as UnclosedKey once the path turns
    // out empty.
    if (line.size() < 2 || !line.ends_with(']')) {
      fault_ = RegistryFileFault::UnclosedKey;
      return false;
    }
    std::string_view path = line.substr(1, line.size() - 2);
    const bool erase = path.starts_with('-');
    if (erase) path.remove_prefix(1);
    if (path.empty()) {
      fault_ = RegistryFileFault::UnclosedKey;
      return false;
    }
    std::string folded = Folded(path);
    if (erase) {
      if (const auto found = keyIndex_.find(folded); found != keyIndex_.end()) {
        slots_[found->second].erased = true;
        // With the path gone from the index, a later "[path]" gets a new, empty slot after all the
        // others.
        keyIndex_.erase(found);
      }
      current_ = kNone;
      // Values under a deleted key are still checked for form, then dropped.
      inErasedKey_ = true;
      return true;
    }
    inErasedKey_ = false;
    // A repeated key line reopens its slot, so its values join the earlier ones and the first
    // spelling of the path stays.
    const auto [found, added] = keyIndex_.try_emplace(std::move(folded), slots_.size());
    if (added) slots_.push_back(Slot{RegistryFileKey{std::string(path), {}}, {}, {}, false});
    current_ = found->second;
    return true;
  }

  bool ValueLine() {
    RegistryFileValue value;
    if (Peek() == '@') {
      // The default value's name stays empty, which FormatRegistryFile writes back as '@'.
      ++pos_;
    } else if (!Quoted(value.name, false)) {
      fault_ = RegistryFileFault::UnclosedText;
      return false;
    }
    SkipSpaces();
    if (!Consume('=')) {
      fault_ = RegistryFileFault::BadData;
      return false;
    }
    if (current_ == kNone && !inErasedKey_) {
      fault_ = RegistryFileFault::UnknownLine;  // a value before any key
      return false;
    }
    SkipSpaces();
    bool erase = false;
    if (!AtEnd() && Peek() == '"') {
      value.isString = true;
      if (!Quoted(value.data, true)) {
        fault_ = RegistryFileFault::UnclosedText;
        return false;
      }
      // Only blanks may follow the closing quote on its line.
      if (!IsBlank(RestOfLine())) {
        fault_ = RegistryFileFault::BadData;
        return false;
      }
    } else if (!OtherData(value, erase)) {
      fault_ = RegistryFileFault::BadData;
      return false;
    }
    if (current_ != kNone) Store(std::move(value), erase);
    return true;
  }

  // dword:, hex:, hex(N): or "-" after "="; hex data may go on over lines ending in "\".
  bool OtherData(RegistryFileValue& value, bool& erase) {
    std::string raw(TrimEnd(RestOfLine()));
    // "hex:01,02,\" followed by "  03" joins into "hex:01,02,03".
    while (raw.ends_with('\\')) {
      raw.pop_back();
      EndLine();
      if (AtEnd()) return false;  // cut after the continuation
      SkipSpaces();
      raw.append(TrimEnd(RestOfLine()));
    }
    if (raw == "-") {
      erase = true;
      return true;
    }
    // The joined text is kept as data, so the value is written back on one line.
    value.data = raw;
    if (raw.starts_with("dword:")) {
      const std::string_view digits = std::string_view(raw).substr(6);
      if (digits.size() != 8) return false;
      for (const char c : digits) {
        if (HexDigit(c) < 0) return false;
      }
      return true;
    }
    std::string_view rest = raw;
    if (!rest.starts_with("hex")) return false;
    rest.remove_prefix(3);
    int type = 3;  // REG_BINARY
    if (rest.starts_with('(')) {
      const auto close = rest.find(')');
      // close == 1 is an empty "hex()"; close > 9 means more than eight type digits.
      if (close == std::string_view::npos || close == 1 || close > 9) return false;
      type = 0;
      for (const char c : rest.substr(1, close - 1)) {
        if (HexDigit(c) < 0) return false;
        type = type * 16 + HexDigit(c);
      }
      rest.remove_prefix(close + 1);
    }
    if (!rest.starts_with(':')) return false;
    rest.remove_prefix(1);
    std::string bytes;
    if (!HexBytes(rest, bytes)) return false;
    // Other types stay raw text, having been checked only for well-formed bytes.
    if (type == 1 || type == 2) return Utf16String(bytes, value);  // REG_SZ, REG_EXPAND_SZ
    return true;
  }

  // Bytes written as "01,a2, 3" (one or two digits each); nothing at all is no bytes.
  static bool HexBytes(std::string_view text, std::string& bytes) {
    // Any digit run longer than two, or a trailing comma, fails: "123" stops at '3', which is not
    // ','.
    if (IsBlank(text)) return true;
    std::size_t at = 0;
    for (;;) {
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
      int byte = 0;
      int digits = 0;
      while (at < text.size() && digits < 2 && HexDigit(text[at]) >= 0) {
        byte = byte * 16 + HexDigit(text[at++]);
        ++digits;
      }
      if (digits == 0) return false;
      bytes += static_cast<char>(byte);
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
      if (at == text.size()) return true;
      if (text[at++] != ',') return false;
    }
  }

  // A string the registry editor wrote as hex: UTF-16LE units, ending in NUL.
  static bool Utf16String(const std::string& bytes, RegistryFileValue& value) {
    std::size_t ignored = 0;
    std::string text;
    // An odd number of bytes or a broken surrogate makes the value BadData.
    if (!DecodeUtf16Le(bytes, text, ignored)) return false;
    value.isString = true;
    // raw keeps the hex text so the value is written back with its type, while data holds the
    // decoded text for readers.
    value.raw = std::move(value.data);
    value.data = std::move(text);
    return true;
  }

  void Store(RegistryFileValue value, bool erase) {
    Slot& slot = slots_[current_];
    std::string folded = Folded(value.name);
    const auto found = slot.valueIndex.find(folded);
    // Deleting a name that is not there does nothing.
    if (erase) {
      if (found != slot.valueIndex.end()) {
        slot.valueErased[found->second] = true;
        slot.valueIndex.erase(found);
      }
    } else if (found != slot.valueIndex.end()) {
      // The earlier value's position is kept; its entry is overwritten whole, name spelling
      // included.
      slot.key.values[found->second] = std::move(value);  // the last one wins, as on import
    } else {
      // After a deletion the name is appended anew at the end, and the deleted entry stays marked
      // out.
      slot.valueIndex.emplace(std::move(folded), slot.key.values.size());
      slot.key.values.push_back(std::move(value));
      slot.valueErased.push_back(false);
    }
  }

  void Compact(RegistryFile& file) {
    for (Slot& slot : slots_) {
      // Keys come out in the order of their first appearance, and values in the order of their
      // first appearance in their key.
      if (slot.erased) continue;
      RegistryFileKey& key = file.keys.emplace_back(RegistryFileKey{std::move(slot.key.path), {}});
      for (std::size_t i = 0; i < slot.key.values.size(); ++i) {
        if (!slot.valueErased[i]) key.values.push_back(std::move(slot.key.values[i]));
      }
    }
  }

  RegistryFileParse Fail(RegistryFileFault fault, std::size_t line) {
    // The file is left empty, as the header promises for any fault.
    RegistryFileParse result;
    result.fault = fault;
    result.line = line;
    return result;
  }

  // current_ holds this when no key is open: before the first key line or after a deleted key.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::string_view text_;
  const std::function<bool()>& stop_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t nextStopCheck_ = kStopCheckInterval;
  bool headerSeen_ = false;
  bool inErasedKey_ = false;
  std::size_t current_ = kNone;
  RegistryFileFault fault_ = RegistryFileFault::None;
  std::vector<Slot> slots_;
  std::unordered_map<std::string, std::size_t> keyIndex_;
};

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

RegistryFileKey* RegistryFile::FindKey(std::string_view path) {
  // Delegates to the const search and removes the const from its result.
  return const_cast<RegistryFileKey*>(std::as_const(*this).FindKey(path));
}

const RegistryFileKey* RegistryFile::FindKey(std::string_view path) const {
  for (const auto& key : keys) {
    // A linear search in which the first matching path wins.
    if (SameTextIgnoringCase(key.path, path)) return &key;
  }
  return nullptr;
}

RegistryFileValue* RegistryFile::FindValue(RegistryFileKey& key, std::string_view name) {
  for (auto& value : key.values) {
    if (SameTextIgnoringCase(value.name, name)) return &value;
  }
  return nullptr;
}

const RegistryFileValue* RegistryFile::FindValue(const RegistryFileKey& key, std::string_view name) {
  // The search does not change the key, so the result can be given back as const.
  return FindValue(const_cast<RegistryFileKey&>(key), name);
}

void RegistryFile::SetString(RegistryFileKey& key, std::string_view name, std::string_view data) {
  if (RegistryFileValue* value = FindValue(key, name)) {
    value->isString = true;
    value->data = data;
    // Clearing raw makes the value write as a quoted string from now on, dropping its hex type.
    value->raw.clear();
  } else {
    key.values.push_back({std::string(name), true, std::string(data), {}});
  }
}

RegistryFileParse ParseRegistryFile(std::string_view text, const std::function<bool()>& stop) {
  RegistryFileParse failed;
  failed.fault = RegistryFileFault::BadEncoding;
  // DecodeUtf16Le fills failed.line on a fault; its output comes from AppendUtf8, so no UTF-8 scan
  // follows.
  if (text.starts_with("\xFF\xFE")) {
    std::string decoded;
    if (!DecodeUtf16Le(text.substr(2), decoded, failed.line)) return failed;
    return Parser(decoded, stop).Run();
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // The earlier of the two faults is the one to fix first; random bytes are
  // then "not a registry file" at line 1 rather than bad text further down.
  RegistryFileParse parse = Parser(text, stop).Run();
  failed.line = FirstBadUtf8Line(text);
  if (failed.line == 0 || parse.fault == RegistryFileFault::Stopped ||
      (parse.fault != RegistryFileFault::None && parse.line <= failed.line)) {
    return parse;
  }
  return failed;
}

std::string FormatRegistryFile(const RegistryFile& file) {
  std::string out(kHeader);
  out += "\n";
  for (const auto& key : file.keys) {
    // Each key follows a blank line, as the registry editor lays out its exports.
    out += "\n[" + key.path + "]\n";
    for (const auto& value : key.values) {
      if (value.name.empty()) {
        out += '@';
      } else {
        AppendQuoted(out, value.name);
      }
      out += '=';
      // A string read from hex data has raw set and is copied out verbatim, like non-string data.
      if (value.isString && value.raw.empty()) {
        AppendQuoted(out, value.data);
      } else {
        out += value.isString ? value.raw : value.data;
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace pavix::platform
