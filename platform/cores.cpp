#include "platform/cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace platform {

int usableCores() {
  const int hardware = static_cast<int>(std::thread::hardware_concurrency());
  cpu_set_t mask;
  CPU_ZERO(&mask);
  const int allowed = sched_getaffinity(0, sizeof mask, &mask) == 0 ? CPU_COUNT(&mask) : 0;
  if (allowed > 0 && hardware > 0) return std::min(allowed, hardware);
  return std::max({allowed, hardware, 1});
}

}  // namespace platform
