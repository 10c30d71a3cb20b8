// Reading the host's value of a parameter (one Hcpar) by its type tag.
//
// Numeric parameters take numbers of either kind: an integer parameter given
// a real takes it truncated toward zero, a real parameter given an integer
// takes its value. A text given to a numeric parameter is the wrong type.
// Parameters that insist on one tag test it before reading (see SetParam).
#pragma once

#include <cmath>
#include <cstdint>

#include "halcon/HalconTypes.h"
#include "halcon/HostErrors.h"

namespace tb::params {

// Integer value: LONG_PAR as it is, DOUBLE_PAR truncated toward zero. A real that is
// not finite or lies outside the 64-bit range is not a value the camera could
// be given: kErrValueNotSupported. Any other tag: kErrWrongType.
inline Herror ReadInteger(const Hcpar &value, int64_t *out) {
  if (value.type == LONG_PAR) {
    *out = value.par.l;
    return kOk;
  }
  if (value.type == DOUBLE_PAR) {
    const double truncated = std::trunc(value.par.d);
    // 2^63 is exactly representable; every double below it and at or above -2^63 fits.
    if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)) return kErrValueNotSupported;
    *out = static_cast<int64_t>(truncated);
    return kOk;
  }
  return kErrWrongType;
}

// Real value: DOUBLE_PAR as it is, LONG_PAR converted. Any other tag: kErrWrongType.
inline Herror ReadReal(const Hcpar &value, double *out) {
  if (value.type == DOUBLE_PAR) {
    *out = value.par.d;
    return kOk;
  }
  if (value.type == LONG_PAR) {
    *out = static_cast<double>(value.par.l);
    return kOk;
  }
  return kErrWrongType;
}

// Text value: STRING_PAR with a text; a null text is no value (kErrValueNotSupported).
inline Herror ReadText(const Hcpar &value, const char **out) {
  if (value.type != STRING_PAR) return kErrWrongType;
  if (value.par.s == nullptr) return kErrValueNotSupported;
  *out = value.par.s;
  return kOk;
}

// The low 32 bits of a value, as the signed 32-bit integer the SDK takes.
inline int32_t Low32(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}
inline uint32_t Low32Unsigned(int64_t value) {
  return static_cast<uint32_t>(value);
}

// A real truncated toward zero to a signed 32-bit integer; false when it does
// not fit (or is not a number).
inline bool TruncateToInt32(double value, int32_t *out) {
  const double truncated = std::trunc(value);
  if (!(truncated >= -2147483648.0 && truncated <= 2147483647.0)) return false;
  *out = static_cast<int32_t>(truncated);
  return true;
}

}  // namespace tb::params
