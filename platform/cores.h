// How many cores this process may run on, and work split over threads.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// The cores in the process's affinity mask (what taskset or a container allows), at most the
// machine's hardware threads; at least 1.
int usableCores();

// Runs work(0) ... work(parts - 1) at once, work(0) on this thread, and returns when all are
// done. A part whose thread cannot be had runs on this thread after the others started.
void runParts(int parts, const std::function<void(int part)>& work);

// Start of part `part` of `parts` over [0, count), the parts as even as they can be; part
// `parts` starts at `count`.
inline int64_t partStart(int64_t count, int parts, int part) {
  return count / parts * part + count % parts * part / parts;
}

}  // namespace platform
