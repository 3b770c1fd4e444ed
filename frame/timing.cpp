#include "frame/timing.h"

#include <algorithm>

#include "scene/rounding.h"

int32_t timeFactor(int32_t frameTime) {
  return roundToInt32(static_cast<double>(frameTime) / kTimeUnitMs);
}

void updateTiming(FrameTiming& t, const ClockReadings& clocks) {
  FpsCounter& c = t.counter;
  if (!c.initialized) {
    c.frames = kFpsWindowFrames;
    c.frequency = clocks.frequency;
    c.count = 0;
    t.fps = 0.0;
    c.startTime = clocks.counter;
    c.initialized = true;
    // Intervals count from the first reading, not from whenever the clock started.
    t.lastTick = static_cast<int32_t>(clocks.tick);
  }
  c.count += 1;

  // The tick count wraps at 2^32 ms; the difference of two readings does not care.
  const uint32_t elapsed = clocks.tick - static_cast<uint32_t>(t.lastTick);
  // A stall (a busy machine, the menu held open) is one bounded step, never a jump.
  t.frameTime = static_cast<int32_t>(std::min<uint32_t>(elapsed, kMaxFrameTimeMs));
  // An interval too short to make one time unit is not thrown away: it adds up until it does,
  // so held keys still move the camera at hundreds of frames a second.
  if (timeFactor(t.frameTime) != 0) t.lastTick = static_cast<int32_t>(clocks.tick);

  if (c.count >= c.frames) {
    c.endTime = clocks.counter;
    t.fps = (static_cast<double>(c.frames) * static_cast<double>(c.frequency)) /
            static_cast<double>(c.endTime - c.startTime);
    c.startTime = clocks.counter;
    c.count = 0;
  }
}
