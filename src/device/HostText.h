// Texts of the host's records: fixed fields that the host may fill to the
// last byte without a terminator. They are read only within their field and
// written bounded and always terminated.
#pragma once

#include <cstddef>
#include <cstring>

namespace tb::device {

// Length of the text in a field of `size` bytes (size when unterminated).
inline size_t FieldTextLength(const char *field, size_t size) {
  return strnlen(field, size);
}

inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares a field's text with a terminated text, without regard to ASCII case.
inline bool FieldEqualsNoCase(const char *field, size_t size, const char *text) {
  const size_t length = FieldTextLength(field, size);
  if (std::strlen(text) != length) return false;
  for (size_t i = 0; i < length; ++i)
    if (AsciiLower(field[i]) != AsciiLower(text[i])) return false;
  return true;
}

// Copies `length` bytes of `text` into a field of `size` bytes, cut to fit, terminated.
inline void CopyToField(char *field, size_t size, const char *text, size_t length) {
  if (size == 0) return;
  if (length > size - 1) length = size - 1;
  std::memmove(field, text, length);
  field[length] = '\0';
}

}  // namespace tb::device
