// libFuzzer target: a model file of one of several formats, imported from memory.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = fuzzModel(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "model: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
