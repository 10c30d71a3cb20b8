// Texts of the host's records: fixed fields that the host may fill to the
// last byte without a terminator. They are read only within their field and
// written bounded and always terminated.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "text/AsciiCase.h"

namespace tb::device {

// Length of the text in a field of `size` bytes (size when unterminated).
inline size_t FieldTextLength(const char *field, size_t size) {
  return strnlen(field, size);
}

// Compares a field's text with a terminated text, without regard to ASCII case.
inline bool FieldEqualsNoCase(const char *field, size_t size, const char *text) {
  return tb::text::EqualsNoCase(std::string_view(field, FieldTextLength(field, size)), text);
}

// Copies `length` bytes of `text` into a field of `size` bytes, cut to fit, terminated.
inline void CopyToField(char *field, size_t size, const char *text, size_t length) {
  if (size == 0) return;
  if (length > size - 1) length = size - 1;
  std::memmove(field, text, length);
  field[length] = '\0';
}

}  // namespace tb::device
