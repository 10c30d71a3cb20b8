// Without a desktop the message box is one line on standard error, in UTF-8,
// and nobody is waited for.
#include "platform/MessageBox.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace tb::platform {
namespace {

constexpr const char *kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// Text in `code_page` to UTF-8; texts of a code page without a converter
// (ASCII) pass unchanged. A byte the converter refuses (or every non-ASCII
// byte, when no converter is available) becomes U+FFFD, so the line stays
// valid UTF-8 whatever the bytes.
std::string ToUtf8(const std::string &text, int code_page) {
  const char *from = IconvNameOfCodePage(code_page);
  if (!from) return text;
  std::string out;
  iconv_t converter = iconv_open("UTF-8", from);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    for (char c : text) {
      if (static_cast<unsigned char>(c) < 0x80)
        out += c;
      else
        out += kReplacementCharacter;
    }
    return out;
  }
  std::string input = text;
  char *in = input.data();
  size_t in_left = input.size();
  char buffer[256];
  while (in_left > 0) {
    char *out_ptr = buffer;
    size_t out_left = sizeof buffer;
    const size_t result = iconv(converter, &in, &in_left, &out_ptr, &out_left);
    out.append(buffer, sizeof buffer - out_left);
    if (result == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip the byte that cannot be read.
      out += kReplacementCharacter;
      ++in;
      --in_left;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(converter);
  return out;
}

}  // namespace

void ShowMessageBox(const char *text, const char *caption, int code_page) {
  try {
    std::string line;
    if (caption && *caption) {
      line += caption;
      line += ": ";
    }
    if (text) line += text;
    line = ToUtf8(line, code_page);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  } catch (...) {
    // A message that cannot be shown must not take the caller down.
  }
}

}  // namespace tb::platform
