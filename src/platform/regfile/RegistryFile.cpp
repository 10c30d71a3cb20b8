#include "RegistryFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

#include "text/AsciiCase.h"

namespace tb::platform {
namespace {

constexpr std::string_view kHeaderVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeaderRegedit4 = "REGEDIT4";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

using tb::text::AsciiLower;
using tb::text::EqualsNoCase;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

void AppendUtf8(std::string &out, uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// UTF-16LE (after its byte order mark) to UTF-8. A lone surrogate or a final
// odd byte becomes U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes) {
  constexpr uint32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  auto unit_at = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) |
           (static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8);
  };
  size_t i = 0;
  while (i + 1 < bytes.size()) {
    const uint32_t unit = unit_at(i);
    i += 2;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 < bytes.size()) {
        const uint32_t low = unit_at(i);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          i += 2;
          AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
          continue;
        }
      }
      AppendUtf8(out, kReplacement);
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  if (i < bytes.size()) AppendUtf8(out, kReplacement);
  return out;
}

// Reads a quoted string starting at text[pos] == '"'. On success stores the
// unescaped text, moves pos past the closing quote and returns true.
bool ReadQuoted(std::string_view text, size_t &pos, std::string &out) {
  if (pos >= text.size() || text[pos] != '"') return false;
  out.clear();
  for (size_t i = pos + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      pos = i + 1;
      return true;
    }
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
      out += text[i + 1];
      ++i;
      continue;
    }
    out += c;  // any other byte, a lone backslash included, is kept as stored
  }
  return false;  // no closing quote
}

// The text to read: UTF-16LE (after its byte order mark) decoded into
// `decoded`, a UTF-8 byte order mark dropped, anything else as it is.
std::string_view WithoutByteOrderMark(std::string_view input, std::string &decoded) {
  if (input.size() >= 2 && static_cast<unsigned char>(input[0]) == 0xFF &&
      static_cast<unsigned char>(input[1]) == 0xFE) {
    decoded = Utf16LeToUtf8(input.substr(2));
    return decoded;
  }
  if (input.substr(0, kUtf8Bom.size()) == kUtf8Bom) input.remove_prefix(kUtf8Bom.size());
  return input;
}

// The lines of a text, LF or CRLF ended, each without its surrounding blanks.
// A text always has a first line (empty for an empty text), and a final line
// ending gives one more, empty line.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  bool Next(std::string_view &line) {
    if (start_ > text_.size()) return false;
    size_t end = text_.find('\n', start_);
    if (end == std::string_view::npos) end = text_.size();
    line = TrimBlanks(text_.substr(start_, end - start_));
    start_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  size_t start_ = 0;
};

bool IsHeaderLine(std::string_view line) {
  return line == kHeaderVersion5 || line == kHeaderRegedit4;
}

bool IsBlankOrComment(std::string_view line) {
  return line.empty() || line.front() == ';';
}

bool IsKeyLine(std::string_view line) {
  return !line.empty() && line.front() == '[';
}

// The path of a key line "[PATH]" without trailing backslashes, or nothing
// for a key deletion "[-PATH]" and for a damaged or empty key line.
std::optional<std::string_view> KeyPathOf(std::string_view line) {
  if (line.size() < 2 || line.back() != ']') return std::nullopt;
  std::string_view path = line.substr(1, line.size() - 2);
  if (!path.empty() && path.front() == '-') return std::nullopt;
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return std::nullopt;
  return path;
}

void SkipBlanks(std::string_view line, size_t &pos) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
}

// A string value line: "NAME"="TEXT", or @="TEXT" for the key's default value
// (an empty name), blanks allowed around '=', nothing after the text. False
// for anything else: dword and hex values, value deletions, damaged lines.
bool ReadStringValueLine(std::string_view line, std::string &name, std::string &text) {
  size_t pos = 0;
  if (!line.empty() && line.front() == '@') {
    name.clear();
    pos = 1;
  } else if (!ReadQuoted(line, pos, name)) {
    return false;
  }
  SkipBlanks(line, pos);
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  SkipBlanks(line, pos);
  if (!ReadQuoted(line, pos, text)) return false;
  return TrimBlanks(line.substr(pos)).empty();
}

// The keys read so far and the one the following value lines belong to.
// Lookups go by lower-case name, so that large files are read in linear time.
class KeyTable {
 public:
  // Makes the key at `path` current, adding it at its first key line.
  void Enter(std::string_view path) {
    const auto inserted = key_index_.emplace(AsciiLower(path), keys_.size());
    if (inserted.second) {
      keys_.push_back(RegistryFile::Key{std::string(path), {}});
      value_index_.emplace_back();
    }
    current_ = inserted.first->second;
  }

  // No key is current: the values that follow are skipped (after a key
  // deletion or a damaged key line).
  void Leave() { current_ = kNoKey; }

  bool HasCurrent() const { return current_ != kNoKey; }

  // Sets a value of the current key; a later line wins, as on import.
  void SetValue(const std::string &name, const std::string &text) {
    std::vector<RegistryFile::Value> &values = keys_[current_].values;
    const auto inserted = value_index_[current_].emplace(AsciiLower(name), values.size());
    if (inserted.second)
      values.push_back(RegistryFile::Value{name, text});
    else
      values[inserted.first->second].text = text;
  }

  std::vector<RegistryFile::Key> Take() { return std::move(keys_); }

 private:
  static constexpr size_t kNoKey = static_cast<size_t>(-1);

  std::vector<RegistryFile::Key> keys_;
  std::unordered_map<std::string, size_t> key_index_;
  std::vector<std::unordered_map<std::string, size_t>> value_index_;
  size_t current_ = kNoKey;
};

}  // namespace

RegistryFile RegistryFile::Parse(std::string_view input) {
  RegistryFile file;
  std::string decoded;
  Lines lines(WithoutByteOrderMark(input, decoded));

  std::string_view line;
  if (!lines.Next(line) || !IsHeaderLine(line)) return file;
  file.valid_ = true;

  KeyTable keys;
  std::string name;
  std::string text;
  while (lines.Next(line)) {
    if (IsBlankOrComment(line)) continue;
    if (IsKeyLine(line)) {
      if (const std::optional<std::string_view> path = KeyPathOf(line))
        keys.Enter(*path);
      else
        keys.Leave();
    } else if (keys.HasCurrent() && ReadStringValueLine(line, name, text)) {
      keys.SetValue(name, text);
    }
  }
  file.keys_ = keys.Take();
  return file;
}

const RegistryFile::Key *RegistryFile::FindKey(std::string_view path) const {
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  for (const Key &key : keys_)
    if (EqualsNoCase(key.path, path)) return &key;
  return nullptr;
}

bool RegistryFile::HasKey(std::string_view path) const {
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return false;
  for (const Key &key : keys_) {
    if (EqualsNoCase(key.path, path)) return true;
    if (key.path.size() > path.size() && key.path[path.size()] == '\\' &&
        EqualsNoCase(std::string_view(key.path).substr(0, path.size()), path))
      return true;
  }
  return false;
}

const std::string *RegistryFile::FindValue(std::string_view key_path, std::string_view name) const {
  const Key *key = FindKey(key_path);
  if (!key) return nullptr;
  for (const Value &value : key->values)
    if (EqualsNoCase(value.name, name)) return &value.text;
  return nullptr;
}

}  // namespace tb::platform
