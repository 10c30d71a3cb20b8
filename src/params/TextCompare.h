// Name and value-text comparison of the parameter entries, on the host's
// terminated texts: without regard to ASCII case (text/AsciiCase.h).
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "text/AsciiCase.h"

namespace tb::params {

// True when the two texts are equal ignoring ASCII case. A null text equals nothing.
inline bool EqualsIgnoreCase(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return false;
  return tb::text::EqualsNoCase(a, b);
}

// True when `text` is `head` followed by `tail`, ignoring ASCII case.
inline bool EqualsIgnoreCase(const char *text, const char *head, const char *tail) {
  if (text == nullptr || head == nullptr || tail == nullptr) return false;
  const std::string_view whole(text);
  const std::string_view front(head);
  if (whole.size() < front.size()) return false;
  return tb::text::EqualsNoCase(whole.substr(0, front.size()), front) &&
         tb::text::EqualsNoCase(whole.substr(front.size()), tail);
}

// True when `text` ends in `suffix`, byte for byte (case-sensitive).
inline bool EndsWith(const char *text, const char *suffix) {
  if (text == nullptr || suffix == nullptr) return false;
  const size_t length = std::strlen(text);
  const size_t suffix_length = std::strlen(suffix);
  return length >= suffix_length && std::memcmp(text + length - suffix_length, suffix, suffix_length) == 0;
}

}  // namespace tb::params
