// Texts in fixed fields of the host's records (and of the slot and the SDK's
// device records, read the same way): the host may fill a field to its last
// byte without a terminator, so a field is read only within its size, and
// written cut to fit and always terminated, the rest of it left as it was.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "text/AsciiCase.h"

namespace tb::host {

// The text in a field: up to its terminator, or the whole field when it has none.
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

// Compares a field's text with a text, without regard to ASCII case.
template <size_t N>
bool FieldEqualsNoCase(const char (&field)[N], std::string_view text) {
  return tb::text::EqualsNoCase(FieldText(field), text);
}

// Writes `text` into a field, cut to its size less one and terminated.
template <size_t N>
void CopyToField(char (&field)[N], std::string_view text) {
  static_assert(N > 0, "a text field holds at least its terminator");
  const size_t length = text.size() < N - 1 ? text.size() : N - 1;
  std::memmove(field, text.data(), length);
  field[length] = '\0';
}

}  // namespace tb::host
