// libFuzzer target: the five geometry files, their load and the batch building.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = fuzzGeometry(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "geometry: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
