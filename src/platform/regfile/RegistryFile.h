// Reader of the registry-export text format ("reg" files), which stands in for
// the machine's registry where there is none. The same file configures a
// Windows machine with `reg import`.
//
//   Windows Registry Editor Version 5.00        (or REGEDIT4)
//   ; a comment
//   [HKEY_LOCAL_MACHINE\Software\Industry Camera]
//   "Company"="Talbrix"
//   "SdkPath"="C:\\Program Files\\Talbrix"       (\\ and \" are the escapes)
//
// Key paths and value names compare without regard to ASCII case, as on
// Windows; value texts are returned as stored. Only string values are kept
// (dword:, hex: and deletions are skipped), and lines that are not understood
// are skipped, so a damaged line costs only itself. The reader accepts any
// bytes: LF or CRLF line ends, a UTF-8 byte order mark, or UTF-16LE text with
// its byte order mark (as regedit writes it), which is read as UTF-8. It never
// reads outside its input and keeps at most a small multiple of its size.
//
// Pure code: no globals, no file access.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tb::platform {

class RegistryFile {
 public:
  struct Value {
    std::string name;  // "" for the key's default value (@)
    std::string text;
  };
  struct Key {
    std::string path;  // full path as written, root included: HKEY_LOCAL_MACHINE\Software\...
    std::vector<Value> values;
  };

  // Parses a whole file. A text whose first line is not one of the two
  // headers gives an empty registry (valid() is false).
  static RegistryFile Parse(std::string_view text);

  bool valid() const { return valid_; }
  const std::vector<Key> &keys() const { return keys_; }

  // The key at `path` (root included), or null. A key also exists when only
  // keys below it are written, as a registry import creates their parents.
  bool HasKey(std::string_view path) const;
  // The key's own record, or null when the file writes no line for it.
  const Key *FindKey(std::string_view path) const;
  // The text of a string value, or null.
  const std::string *FindValue(std::string_view key_path, std::string_view name) const;

 private:
  bool valid_ = false;
  std::vector<Key> keys_;
};

}  // namespace tb::platform
