// libFuzzer target: the shared file of an import's result, read as the parent reads it. Besides
// the rules every result keeps, the read may hold at any moment no more memory than the file's
// bytes allow: a header or a count that claims more must be refused before anything is
// allocated for it.
#include <sanitizer/allocator_interface.h>

#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_entries.h"

namespace {

// Every string, list entry and image of a result comes from bytes of the file: the factor covers
// the copy of the file and a list's own entries (32 bytes for a string of four bytes).
constexpr size_t kHeldPerFileByte = 16;
constexpr size_t kHeldFixedBytes = size_t{16} << 10;

// Heap held by the execution, counted only inside it.
bool counting = false;
int64_t held = 0;
int64_t mostHeld = 0;

void onAllocate(const volatile void*, size_t bytes) {
  if (!counting) return;
  held += static_cast<int64_t>(bytes);
  if (held > mostHeld) mostHeld = held;
}

void onFree(const volatile void* p) {
  if (counting) held -= static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<void*>(p)));
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  // A random change of a byte almost never keeps the lengths agreeing with each other, so what
  // lies behind their checks would hardly be reached: half the mutations are mended.
  if (seed & 1) mendResultLengths(data, size);
  return size;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(onAllocate, onFree);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  held = mostHeld = 0;
  counting = true;
  const std::string broken = fuzzResult(data, size);
  counting = false;
  const size_t bound = kHeldFixedBytes + kHeldPerFileByte * size;
  if (!broken.empty() || static_cast<size_t>(mostHeld) > bound) {
    std::fprintf(stderr, "result: %s (held %lld bytes at most, %zu allowed)\n",
                 broken.empty() ? "more memory held than the file allows" : broken.c_str(),
                 static_cast<long long>(mostHeld), bound);
    std::abort();
  }
  return 0;
}
