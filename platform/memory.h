// How much memory the machine has, for refusing scenes it cannot hold before allocating them.
#pragma once

#include <cstdint>

namespace platform {

// Physical memory in bytes; 0 when it cannot be found.
uint64_t physicalMemoryBytes();

// While it lives, the process may map at most `bytes` more address space than it has mapped
// now: allocations beyond fail (std::bad_alloc) rather than take the machine's memory. Heap the
// process already holds free is reused without counting. Does nothing when `bytes` is 0, or
// under AddressSanitizer, whose shadow needs the address space.
class MemoryCap {
 public:
  explicit MemoryCap(uint64_t bytes);
  ~MemoryCap();
  MemoryCap(const MemoryCap&) = delete;
  MemoryCap& operator=(const MemoryCap&) = delete;
  bool active() const { return active_; }

 private:
  bool active_ = false;
  uint64_t oldSoft_ = 0;
  uint64_t oldHard_ = 0;
};

}  // namespace platform
