// libFuzzer target over the entry of fuzzTargets() that FUZZ_TARGET names at build time: a
// broken rule is reported under the target's name and aborts, as a crash would.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/fuzz_entries.h"

namespace {

FuzzTarget thisTarget() {
  for (const FuzzTarget& t : fuzzTargets())
    if (std::strcmp(t.name, FUZZ_TARGET) == 0) return t;
  std::fprintf(stderr, "no fuzz entry named %s\n", FUZZ_TARGET);
  std::abort();
}

const FuzzTarget kTarget = thisTarget();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = kTarget.run(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "%s: %s\n", kTarget.name, broken.c_str());
    std::abort();
  }
  return 0;
}
