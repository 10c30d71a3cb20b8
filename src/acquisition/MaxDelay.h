// The maximum-delay argument of the asynchronous entries, kept rounded.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace tb::acquisition {

// Adds 0.5 and truncates toward zero (2.5 gives 3, 2.4 gives 2, -1 gives 0).
// A value that is not a number gives 0 and values beyond the 64-bit range
// give its ends, where a plain conversion would be undefined.
inline int64_t RoundMaxDelay(double max_delay) {
  const double rounded = max_delay + 0.5;
  if (std::isnan(rounded)) return 0;
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (rounded >= kLimit) return std::numeric_limits<int64_t>::max();
  if (rounded <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(rounded);
}

}  // namespace tb::acquisition
