// halcon::Value: a host value held by the driver with its own copy of a text.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HalconStandin.h"

namespace halcon {

Value Value::Int(int64_t v) {
  Value value;
  value.type = LONG_PAR;
  value.l = v;
  return value;
}

Value Value::Real(double v) {
  Value value;
  value.type = DOUBLE_PAR;
  value.d = v;
  return value;
}

Value Value::Str(std::string v) {
  Value value;
  value.type = STRING_PAR;
  value.s = std::move(v);
  return value;
}

Value Value::FromHcpar(const Hcpar &par) {
  switch (par.type) {
    case LONG_PAR:
      return Int(par.par.l);
    case DOUBLE_PAR:
      return Real(par.par.d);
    case STRING_PAR:
      return Str(par.par.s != nullptr ? par.par.s : "");
    default: {
      // An unknown tag is kept with its raw bits so a test can see what came back.
      Value value;
      value.type = par.type;
      value.l = par.par.l;
      return value;
    }
  }
}

std::string Value::ToString() const {
  switch (type) {
    case LONG_PAR:
      return std::to_string(l);
    case DOUBLE_PAR: {
      // Shortest form that reads back as the same double.
      char text[64];
      for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, d);
        if (std::strtod(text, nullptr) == d) break;
      }
      return text;
    }
    case STRING_PAR:
      return "\"" + s + "\"";
    default:
      return "<type " + std::to_string(type) + ">";
  }
}

bool Value::operator==(const Value &other) const {
  if (type != other.type) return false;
  switch (type) {
    case DOUBLE_PAR:
      return d == other.d || (std::isnan(d) && std::isnan(other.d));
    case STRING_PAR:
      return s == other.s;
    default:
      return l == other.l;
  }
}

}  // namespace halcon
