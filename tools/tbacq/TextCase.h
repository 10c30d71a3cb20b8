// The tool's one case folding of names, keys and host names: ASCII only, as
// the module compares names, whatever the process's locale.
#pragma once

#include <string>

namespace tbacq {

inline std::string AsciiLower(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace tbacq
