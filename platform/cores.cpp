/*
 * Bounds a core count by affinity and hardware, and spreads numbered parts over threads joined
 * before returning.
 */
#include "platform/cores.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

int usableCores() {
  const int hardware = static_cast<int>(std::thread::hardware_concurrency());
  cpu_set_t mask;
  CPU_ZERO(&mask);
  const int allowed = sched_getaffinity(0, sizeof mask, &mask) == 0 ? CPU_COUNT(&mask) : 0;
  if (allowed > 0 && hardware > 0) return std::min(allowed, hardware);
  // Reached when either count is 0, meaning unknown: allowed 0 and hardware 8 give 8, both 0 give
  // 1.
  return std::max({allowed, hardware, 1});
}

void runParts(int parts, const std::function<void(int part)>& work) {
  std::vector<std::thread> threads;
  std::vector<int> leftOver;
  for (int part = 1; part < parts; ++part) {
    try {
      threads.emplace_back(work, part);
    } catch (const std::system_error&) {
      // Running it here would delay starting the remaining threads.
      leftOver.push_back(part);
    }
  }
  if (parts > 0) work(0);
  for (int part : leftOver) work(part);
  for (std::thread& t : threads) t.join();
}

}  // namespace platform
