// Frame interval and frame-rate measurement.
#pragma once

#include <cstdint>

// Frame-rate measurement over windows of `frames` frames, created zeroed.
struct FpsCounter {
  int32_t frames;     // length of a measuring window: 60
  int32_t count;      // frames counted in the current window
  int64_t startTime;  // performance counter at the start of the window
  int64_t endTime;    // performance counter at the end of the window
  int64_t frequency;  // performance-counter ticks per second
  bool initialized;   // false until the first update has set the fields above
};

// The frame interval and the frame rate, as the frame loop keeps them.
struct FrameTiming {
  double fps;          // last measured frame rate; 0 until the first measurement
  int32_t lastTick;    // tick count of the last frame whose interval counted
  int32_t frameTime;   // milliseconds from that frame to this one
  FpsCounter counter;  // the 60-frame measuring window
};

// The clocks as read once for a frame: only the platform turns clocks into these values.
struct ClockReadings {
  uint32_t tick;      // millisecond tick count
  int64_t counter;    // high-resolution counter
  int64_t frequency;  // counter ticks per second
};

inline constexpr int32_t kFpsWindowFrames = 60;
inline constexpr int32_t kTimeUnitMs = 10;
// The longest interval one frame may count: a stall longer than this moves as far as this.
inline constexpr int32_t kMaxFrameTimeMs = 250;

// One frame's timing update: the interval since the last frame that counted (0 at the first
// frame, at most kMaxFrameTimeMs), and every 60th frame a new mean frame rate.
void updateTiming(FrameTiming& timing, const ClockReadings& clocks);

// The interval in 10-ms units, rounded to nearest with ties to even.
int32_t timeFactor(int32_t frameTime);
