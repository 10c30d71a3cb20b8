#include "tbacq/view/CodeLiteral.h"

#include <cstdio>

namespace tbacq {
namespace {

std::string Hex(char32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*lX", digits, static_cast<unsigned long>(value));
  return text;
}

// The escapes Python and C# share; `quote` is the literal's delimiter. False
// when the character needs the language's numeric escape.
bool SimpleEscape(char32_t c, char quote, std::string *out) {
  switch (c) {
    case '\\':
      *out += "\\\\";
      return true;
    case '\n':
      *out += "\\n";
      return true;
    case '\r':
      *out += "\\r";
      return true;
    case '\t':
      *out += "\\t";
      return true;
    default:
      break;
  }
  if (c == static_cast<char32_t>(quote)) {
    *out += '\\';
    *out += quote;
    return true;
  }
  if (c >= 0x20 && c < 0x7F) {
    *out += static_cast<char>(c);
    return true;
  }
  return false;
}

}  // namespace

std::vector<char32_t> DecodeUtf8(const std::string &text) {
  std::vector<char32_t> points;
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = byte(i);
    size_t length;
    char32_t point;
    char32_t least;
    if (lead < 0x80) {
      points.push_back(lead);
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, point = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, point = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, point = lead & 0x07, least = 0x10000;
    } else {
      throw NotUtf8Error("byte " + std::to_string(i) + " of the text is not the start of a UTF-8 character");
    }
    if (i + length > text.size()) throw NotUtf8Error("the text ends inside a UTF-8 character");
    for (size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80)
        throw NotUtf8Error("byte " + std::to_string(i + k) + " of the text breaks a UTF-8 character");
      point = (point << 6) | (byte(i + k) & 0x3F);
    }
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
      throw NotUtf8Error("bytes " + std::to_string(i) + " to " + std::to_string(i + length - 1) +
                         " of the text are no Unicode character");
    points.push_back(point);
    i += length;
  }
  return points;
}

std::string PythonString(const std::string &text) {
  std::string out = "'";
  for (char32_t c : DecodeUtf8(text)) {
    if (SimpleEscape(c, '\'', &out)) continue;
    if (c < 0x100)
      out += "\\x" + Hex(c, 2);
    else if (c < 0x10000)
      out += "\\u" + Hex(c, 4);
    else
      out += "\\U" + Hex(c, 8);
  }
  return out + "'";
}

std::string CSharpString(const std::string &text) {
  std::string out = "\"";
  for (char32_t c : DecodeUtf8(text)) {
    if (SimpleEscape(c, '"', &out)) continue;
    // \uXXXX always has four digits (C#'s \x takes one to four, so a digit
    // after it would join the escape).
    if (c < 0x10000)
      out += "\\u" + Hex(c, 4);
    else
      out += "\\U" + Hex(c, 8);
  }
  return out + "\"";
}

}  // namespace tbacq
