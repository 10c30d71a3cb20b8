// Name and value-text comparison of the parameter entries: ASCII letters
// compare without regard to case, every other byte exactly (the C run-time's
// case-insensitive comparison in the C locale), on every platform alike.
#pragma once

#include <cstddef>
#include <cstring>

namespace tb::params {

constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when the two texts are equal ignoring ASCII case. A null text equals nothing.
inline bool EqualsIgnoreCase(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return false;
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (AsciiLower(*a) != AsciiLower(*b)) return false;
  return *a == *b;
}

// True when `text` is `head` followed by `tail`, ignoring ASCII case.
inline bool EqualsIgnoreCase(const char *text, const char *head, const char *tail) {
  if (text == nullptr || head == nullptr || tail == nullptr) return false;
  for (; *head != '\0'; ++text, ++head)
    if (*text == '\0' || AsciiLower(*text) != AsciiLower(*head)) return false;
  return EqualsIgnoreCase(text, tail);
}

// True when `text` ends in `suffix`, byte for byte (case-sensitive).
inline bool EndsWith(const char *text, const char *suffix) {
  if (text == nullptr || suffix == nullptr) return false;
  const size_t length = std::strlen(text);
  const size_t suffix_length = std::strlen(suffix);
  return length >= suffix_length && std::memcmp(text + length - suffix_length, suffix, suffix_length) == 0;
}

}  // namespace tb::params
