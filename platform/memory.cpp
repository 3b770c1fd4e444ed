#include "platform/memory.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

// Well below the size from which the allocator maps memory of its own, which it gives back on
// free, pages and all.
constexpr size_t kWarmBlockBytes = 64 << 10;
constexpr size_t kWarmStepBytes = 1 << 20;

}  // namespace

uint64_t physicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

void growHeapInLargeSteps() {
  mallopt(M_TOP_PAD, kHeapStepBytes);
}

bool warmHeapStep(WarmHeap& warm) {
  const long pageSize = sysconf(_SC_PAGESIZE);
  const size_t page = pageSize > 0 ? static_cast<size_t>(pageSize) : 4096;
  for (size_t step = 0; step < kWarmStepBytes; step += kWarmBlockBytes) {
    if (warm.bytes + kWarmBlockBytes > kHeapStepBytes) return false;
    void* block = std::malloc(kWarmBlockBytes);
    if (!block) return false;
    // Volatile, so that the writes to memory freed unread are still made.
    auto* bytes = static_cast<volatile char*>(block);
    for (size_t at = 0; at < kWarmBlockBytes; at += page) bytes[at] = 0;
    warm.blocks.push_back(block);
    warm.bytes += kWarmBlockBytes;
  }
  return true;
}

void releaseWarmHeap(WarmHeap& warm) {
  for (void* block : warm.blocks) std::free(block);
  warm.blocks.clear();
  warm.bytes = 0;
}

}  // namespace platform
