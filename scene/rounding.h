// The program's one rounding rule: nearest int32, ties to the even neighbour.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// 2.5 gives 2, 3.5 gives 4. Values beyond int32 saturate; NaN gives 0.
inline int32_t roundToInt32(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  if (value <= kMin) return std::numeric_limits<int32_t>::min();
  if (value >= kMax) return std::numeric_limits<int32_t>::max();
  // The default floating-point rounding mode rounds to nearest, ties to even.
  return static_cast<int32_t>(std::nearbyint(value));
}
