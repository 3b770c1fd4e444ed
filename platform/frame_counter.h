// The count of presented frames, published on the window as an X property for programs that
// watch the viewer (its end-to-end tests); off unless the environment asks for it.
#pragma once

#include <cstdint>

// Xlib's display, by its own name, so that this header brings in none of Xlib's macros.
struct _XDisplay;

namespace platform {

// Set to "1" in the environment to publish the count.
inline constexpr const char* kFrameCounterVariable = "TEXCOORD_FRAME_COUNTER";
// A 32-bit CARDINAL on the top-level window: frames presented since start, set after each swap.
inline constexpr const char* kFrameCounterProperty = "_TEXCOORD_FRAMES_PRESENTED";

struct FrameCounter {
  unsigned long property = 0;  // the property's atom; 0 while publishing is off
  uint32_t presented = 0;
};

// On when the environment variable is "1".
FrameCounter frameCounterFromEnvironment(_XDisplay* display);

// Counts one presented frame and publishes the count; requests sent before it, the swap
// among them, reach the server first, so a watcher that reads N sees frame N on screen.
void publishPresentedFrame(FrameCounter& counter, _XDisplay* display, unsigned long window);

}  // namespace platform
