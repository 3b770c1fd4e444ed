/*
 * Checks roundToInt32 on ordinary values and on doubles no int32_t can hold.
 */
#include "scene/rounding.h"

#include <gtest/gtest.h>

#include <limits>

// Both 1.5 and 2.5 must give 2: truncation fails the first, rounding halves away from zero the
// second.
TEST(Rounding, NearestWithTiesToEven) {
  struct Case {
    double in;
    int32_t out;
  } cases[] = {{2.5, 2}, {3.5, 4},  {-2.5, -2}, {0.5, 0}, {1.5, 2}, {1.4999, 1},
               {1.6, 2}, {-0.5, 0}, {-1.5, -2}, {0.0, 0}, {7.0, 7}, {2.5000001, 3}};
  for (const Case& c : cases) EXPECT_EQ(roundToInt32(c.in), c.out) << c.in;
}

TEST(Rounding, SaturatesOutsideInt32AndMapsNaNToZero) {
  EXPECT_EQ(roundToInt32(1e300), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(roundToInt32(-1e300), std::numeric_limits<int32_t>::min());
  // NaN compares false with every bound, so range checks alone can miss it.
  EXPECT_EQ(roundToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}
