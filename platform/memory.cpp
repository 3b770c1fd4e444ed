#include "platform/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#define TEXCOORD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEXCOORD_ASAN 1
#endif
#endif

namespace platform {

uint64_t physicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

namespace {

// The address space mapped now, in bytes; 0 when it cannot be read.
uint64_t mappedBytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  if (!(statm >> pages)) return 0;
  return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

MemoryCap::MemoryCap(uint64_t bytes) {
#ifndef TEXCOORD_ASAN
  rlimit old{};
  const uint64_t mapped = mappedBytes();
  if (bytes == 0 || mapped == 0 || getrlimit(RLIMIT_AS, &old) != 0) return;
  rlimit capped = old;
  const uint64_t limit = mapped + bytes;
  if (old.rlim_cur != RLIM_INFINITY && old.rlim_cur <= limit) return;
  capped.rlim_cur = limit;
  if (setrlimit(RLIMIT_AS, &capped) != 0) return;
  oldSoft_ = old.rlim_cur;
  oldHard_ = old.rlim_max;
  active_ = true;
#else
  (void)bytes;
#endif
}

MemoryCap::~MemoryCap() {
  if (!active_) return;
  rlimit old{};
  old.rlim_cur = oldSoft_;
  old.rlim_max = oldHard_;
  setrlimit(RLIMIT_AS, &old);
}

}  // namespace platform
