/*
 * Folds two key tables, slot by slot, into one holding only 0s and 1s.
 */
#include "frame/frame_keys.h"

void keysForFrame(const int32_t (&keys)[kKeySlots], const int32_t (&pressedSinceFrame)[kKeySlots],
                  int32_t (&out)[kKeySlots]) {
  for (int code = 0; code < kKeySlots; ++code)
    out[code] = (keys[code] != 0 || pressedSinceFrame[code] != 0) ? 1 : 0;
}
