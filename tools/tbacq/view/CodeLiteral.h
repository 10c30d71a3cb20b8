// Texts of the session written as literals of the languages the code view
// exports (Python, C#), so that they read back byte for byte. (Numbers are
// written by CodeNumber, SessionCode.h, for every language alike.)
//
// Texts come out as plain ASCII: printable ASCII stays, quote and backslash
// are escaped, every control character (NUL, CR, LF, DEL, ...) and every other
// character is written as an escape of the language (\xNN, \uXXXX,
// \UXXXXXXXX), so no byte of a value can end a literal, a line or a comment.
// A text that is not UTF-8 has no faithful literal and is refused.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tbacq {

class NotUtf8Error : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The Unicode code points of a UTF-8 text; throws NotUtf8Error for a malformed
// sequence, an overlong form, a surrogate or a value beyond U+10FFFF.
std::vector<char32_t> DecodeUtf8(const std::string &text);

// 'text' as a Python str literal.
std::string PythonString(const std::string &text);
// "text" as a C# string literal.
std::string CSharpString(const std::string &text);

}  // namespace tbacq
