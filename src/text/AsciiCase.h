// Comparison of names without regard to ASCII case: letters A-Z and a-z
// match each other, every other byte only itself, on every platform and in
// every locale alike (the C run-time's case-insensitive comparison in the
// C locale). Parameter names and value texts, the host's camera names and
// registry key paths and value names all compare this way, in the module and
// in tbacq (its option keys, script words and host names too).
#pragma once

#include <string>
#include <string_view>

namespace tb::text {

constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with its letters A-Z lowered, every other byte as it was.
inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char &c : lower) c = AsciiLower(c);
  return lower;
}

// True when the two texts have the same length and equal bytes ignoring ASCII case.
constexpr bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

}  // namespace tb::text
