// How much memory the machine has, for refusing scenes it cannot hold before allocating them,
// and how the heap grows.
#pragma once

#include <cstdint>

namespace platform {

// Physical memory in bytes; 0 when it cannot be found.
uint64_t physicalMemoryBytes();

// The heap grows, and gives back, this much beyond what is asked of it at a time.
inline constexpr int kHeapStepBytes = 64 << 20;

// Has the heap grow in steps of kHeapStepBytes rather than a few pages: the GL driver bins a
// large model's triangles into hundreds of small blocks a frame, and growing the heap for each
// one while its drawing threads run held the first frame of a million triangles up by a third.
void growHeapInLargeSteps();

}  // namespace platform
