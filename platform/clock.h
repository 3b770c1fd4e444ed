// Clocks: a monotonic millisecond tick count and a high-resolution counter.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary fixed start, wrapping at 2^32.
uint32_t tickCount();

// High-resolution counter value and its ticks per second.
int64_t performanceCounter();
int64_t performanceFrequency();

// A moment of the wall clock in the user's time zone.
struct CalendarTime {
  int year, month, day;  // month and day from 1
  int hour, minute, second;
};
CalendarTime localTime();

}  // namespace platform
