// A text in double quotes, with '"' and '\' escaped by a backslash: a string
// value as the registry-export format writes it, and a script token that
// reads back as exactly this text (TokenizeScriptLine).
#pragma once

#include <string>

namespace tbacq {

inline std::string Quoted(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace tbacq
