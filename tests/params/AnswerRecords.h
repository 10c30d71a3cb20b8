// Answer records rendered as text for comparison: "i:8" an integer, "r:0.1" a
// real (compared exactly, with 17 digits), "s:text" a string.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "halcon/HalconTypes.h"

namespace paramstest {

inline std::string RenderReal(double value) {
  char text[40];
  std::snprintf(text, sizeof(text), "r:%.17g", value);
  return text;
}

// One answer record, rendered; reals exactly (17 digits).
inline std::string Render(const Hcpar &par) {
  switch (par.type) {
    case LONG_PAR:
      return "i:" + std::to_string(par.par.l);
    case DOUBLE_PAR:
      return RenderReal(par.par.d);
    case STRING_PAR:
      return par.par.s == nullptr ? std::string("s:<null>") : "s:" + std::string(par.par.s);
    default:
      return "?:" + std::to_string(par.type);
  }
}

// An expected record in the rendering of Render ("r:4.0" becomes the 17-digit form).
inline std::string Normalise(const std::string &expected) {
  if (expected.compare(0, 2, "r:") == 0) return RenderReal(std::strtod(expected.c_str() + 2, nullptr));
  return expected;
}

inline std::vector<std::string> Normalise(const std::vector<std::string> &expected) {
  std::vector<std::string> out;
  for (const std::string &item : expected) out.push_back(Normalise(item));
  return out;
}

inline std::vector<std::string> Render(const Hcpar *values, int32_t count) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < count; ++i) out.push_back(Render(values[i]));
  return out;
}

}  // namespace paramstest
