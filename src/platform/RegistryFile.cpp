/*
 * Turns registry-export text into keys with string values held in memory, and answers lookups on
 * them. Parse brings the input to UTF-8, checks the header line, then walks the lines while
 * remembering the current key, to which the value lines that follow are added. Its hash indexes
 * exist only during parsing; later lookups scan the stored entries. Both sides fold ASCII case
 * alike, so names that count as duplicates while parsing are also equal in a lookup. Pointers
 * returned by lookups refer to the object's own entries.
 */
#include "platform/RegistryFile.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace tb::platform {
namespace {

constexpr std::string_view kHeaderVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeaderRegedit4 = "REGEDIT4";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerKey(std::string_view text) {
  std::string lower(text);
  for (char &c : lower) c = LowerAscii(c);
  return lower;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Carriage returns are dropped too, so CRLF lines compare like LF lines. The result is a view into
// the caller's text.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Writes one to four bytes by range; 0x20AC, for example, becomes E2 82 AC. Surrogates are not
// checked here: Utf16LeToUtf8 replaces lone ones before calling.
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
  // One two-byte unit gives at most three UTF-8 bytes, so half as much again suffices, except for
  // the replacement of an odd last byte.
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
          // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
          AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
          continue;
        }
      }
      // Only the high unit has been consumed, so the unit after it is still decoded on its own.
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
  // On failure pos stays unchanged, but out may already hold part of the text.
  if (pos >= text.size() || text[pos] != '"') return false;
  out.clear();
  for (size_t i = pos + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      pos = i + 1;
      return true;
    }
    // Stored C:\\Data reads as C:\Data, and an escaped quote does not end the string.
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
      out += text[i + 1];
      ++i;
      continue;
    }
    out += c;  // any other byte, a lone backslash included, is kept as stored
  }
  return false;  // no closing quote
}

}  // namespace

bool RegistryFile::SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

RegistryFile RegistryFile::Parse(std::string_view input) {
  RegistryFile file;

  // Declared outside the branch because text, and the lines cut from it, may view this buffer
  // until parsing ends.
  std::string decoded;
  std::string_view text = input;
  if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xFE) {
    decoded = Utf16LeToUtf8(text.substr(2));
    text = decoded;
  } else if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    text.remove_prefix(kUtf8Bom.size());
  }

  // Index of the current key in keys_; none until a key line is read, and
  // none again after a deletion line, so their values are skipped.
  constexpr size_t kNoKey = static_cast<size_t>(-1);
  size_t current = kNoKey;
  bool first_line = true;
  // Lookup by lower-case name, so that large files parse in linear time.
  std::unordered_map<std::string, size_t> key_index;
  // Runs parallel to file.keys_: element i maps the lower-case value names of key i to their
  // positions, so both must grow together.
  std::vector<std::unordered_map<std::string, size_t>> value_index;
  std::string name;
  std::string value;

  size_t line_start = 0;
  // With <=, empty input still yields one blank line, which then fails the header check.
  while (line_start <= text.size()) {
    size_t line_end = text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    const std::string_view line = TrimBlanks(text.substr(line_start, line_end - line_start));
    line_start = line_end + 1;

    if (first_line) {
      first_line = false;
      if (line != kHeaderVersion5 && line != kHeaderRegedit4) return file;
      file.valid_ = true;
      continue;
    }
    if (line.empty() || line.front() == ';') continue;

    if (line.front() == '[') {
      // Cleared before the line is checked, so values after a malformed key line are skipped
      // instead of landing in the previous key.
      current = kNoKey;
      if (line.size() < 2 || line.back() != ']') continue;
      std::string_view path = line.substr(1, line.size() - 2);
      if (!path.empty() && path.front() == '-') continue;  // key deletion
      while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
      if (path.empty()) continue;
      // A repeated key keeps its first entry and spelling; its further values are merged there.
      const auto inserted = key_index.emplace(LowerKey(path), file.keys_.size());
      if (inserted.second) {
        file.keys_.push_back(Key{std::string(path), {}});
        value_index.emplace_back();
      }
      current = inserted.first->second;
      continue;
    }

    if (current == kNoKey) continue;

    size_t pos = 0;
    // The @ value is stored under an empty name, and FindValue returns it when asked for one.
    if (line.front() == '@') {
      name.clear();
      pos = 1;
    } else if (!ReadQuoted(line, pos, name)) {
      continue;
    }
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != '=') continue;
    ++pos;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (!ReadQuoted(line, pos, value)) continue;  // not a string value: dword, hex, deletion
    // Anything but blanks after the closing quote discards the whole line.
    if (!TrimBlanks(line.substr(pos)).empty()) continue;

    std::vector<Value> &values = file.keys_[current].values;
    const auto inserted = value_index[current].emplace(LowerKey(name), values.size());
    if (inserted.second)
      values.push_back(Value{name, value});
    else
      values[inserted.first->second].text = value;  // a later line wins, as on import
  }
  return file;
}

// Finds only keys that had a line of their own, unlike HasKey, which also accepts their parents.
const RegistryFile::Key *RegistryFile::FindKey(std::string_view path) const {
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  for (const Key &key : keys_)
    if (SameName(key.path, path)) return &key;
  return nullptr;
}

bool RegistryFile::HasKey(std::string_view path) const {
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return false;
  for (const Key &key : keys_) {
    if (SameName(key.path, path)) return true;
    // A parent counts as present when only a subkey is listed: A\B makes A exist. Requiring the
    // backslash at the boundary keeps AB from doing so.
    if (key.path.size() > path.size() && key.path[path.size()] == '\\' &&
        SameName(std::string_view(key.path).substr(0, path.size()), path))
      return true;
  }
  return false;
}

// Null means that either the key or the value is missing; a value stored with empty text still
// gives a pointer.
const std::string *RegistryFile::FindValue(std::string_view key_path, std::string_view name) const {
  const Key *key = FindKey(key_path);
  if (!key) return nullptr;
  for (const Value &value : key->values)
    if (SameName(value.name, name)) return &value.text;
  return nullptr;
}

}  // namespace tb::platform
