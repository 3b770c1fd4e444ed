// libFuzzer target: the TGA parse over the bytes of one file.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = fuzzTga(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "tga: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
