/*
 * Reads steady_clock for ticks and counters, and the system's wall clock for calendar time.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace platform {

using Steady = std::chrono::steady_clock;

uint32_t tickCount() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch());
  // Keeps the low 32 bits; unsigned subtraction still spans a wrap: 5 - 4294967290 gives 11.
  return static_cast<uint32_t>(ms.count());
}

int64_t performanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch())
      .count();
}

int64_t performanceFrequency() {
  // Must match the nanoseconds performanceCounter casts to.
  return 1'000'000'000;
}

CalendarTime localTime() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

}  // namespace platform
