#include "platform/frame_counter.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/environment.h"

namespace platform {

FrameCounter frameCounterFromEnvironment(Display* display) {
  FrameCounter counter;
  if (display && environmentValue(kFrameCounterVariable) == "1")
    counter.property = XInternAtom(display, kFrameCounterProperty, False);
  return counter;
}

void publishPresentedFrame(FrameCounter& counter, Display* display, unsigned long window) {
  if (!counter.property || !display || !window) return;
  ++counter.presented;
  // Xlib takes format-32 data as longs.
  const long value = counter.presented;
  XChangeProperty(display, window, counter.property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
  // Out now, not at the next dispatch: a slow frame would otherwise show the count late.
  XFlush(display);
}

}  // namespace platform
