#include "platform/clock.h"

#include <chrono>

namespace platform {

using Steady = std::chrono::steady_clock;

uint32_t tickCount() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      Steady::now().time_since_epoch());
  return static_cast<uint32_t>(ms.count());
}

int64_t performanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch())
      .count();
}

int64_t performanceFrequency() { return 1'000'000'000; }

}  // namespace platform
