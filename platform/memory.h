// How much memory the machine has, for refusing scenes it cannot hold before allocating them,
// and how the heap grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Physical memory in bytes; 0 when it cannot be found.
uint64_t physicalMemoryBytes();

// The heap grows, and gives back, this much beyond what is asked of it at a time.
inline constexpr int kHeapStepBytes = 64 << 20;

// Has the heap grow in steps of kHeapStepBytes rather than a few pages: the GL driver bins a
// large model's triangles into hundreds of small blocks a frame, and growing the heap for each
// one while its drawing threads run held the first frame of a million triangles up by a third.
void growHeapInLargeSteps();

// Heap memory faulted in ahead of need: blocks small enough to come from the heap, each page
// written once, held until released.
struct WarmHeap {
  std::vector<void*> blocks;
  size_t bytes = 0;
};

// Faults in one more step of heap memory, a megabyte, up to the kHeapStepBytes the heap keeps
// once it is given back. False once there, or when no more can be had.
bool warmHeapStep(WarmHeap& warm);

// Gives the blocks back. The heap keeps their pages, already faulted in, for the allocations
// that come next: the driver's binning of a large model's first frame (a third of its time went
// to faulting in fresh pages).
void releaseWarmHeap(WarmHeap& warm);

}  // namespace platform
