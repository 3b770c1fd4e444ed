// The key table a frame acts on.
#pragma once

#include <cstdint>

#include "platform/keymap.h"

// A key counts as down for a frame while it is held, and also when it was pressed since the
// last frame began: a tap shorter than a frame, pressed and released in one dispatch, is
// never lost.
void keysForFrame(const int32_t (&keys)[kKeySlots], const int32_t (&pressedSinceFrame)[kKeySlots],
                  int32_t (&out)[kKeySlots]);
