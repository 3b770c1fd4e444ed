// Every input in tests/corpus/<target>/ (seeds, and every input that ever crashed or hung a
// fuzzer) runs through the fuzz targets' own entry points, in every build, without libFuzzer;
// those of tests/corpus/model-contained/, which assimp itself fails on, through the public import.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "tests/fuzz/fuzz_entries.h"

namespace fs = std::filesystem;

namespace {

// Every file in `folder`, by name, with its bytes.
std::vector<std::pair<fs::path, std::vector<uint8_t>>> inputsIn(const fs::path& folder) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<std::pair<fs::path, std::vector<uint8_t>>> inputs;
  for (const fs::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    inputs.emplace_back(path, std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                                   std::istreambuf_iterator<char>()));
  }
  return inputs;
}

}  // namespace

TEST(CorpusReplay, EveryInputKeepsEveryRule) {
  for (const FuzzTarget& target : fuzzTargets()) {
    const fs::path folder = fs::path(CORPUS_DIR) / target.name;
    const auto inputs = inputsIn(folder);
    EXPECT_FALSE(inputs.empty()) << "no corpus in " << folder;
    for (const auto& [path, bytes] : inputs)
      EXPECT_EQ(target.run(bytes.data(), bytes.size()), "") << target.name << ": " << path;
  }
}

// Inputs on which assimp 5.2 crashes, hangs or allocates without end: the public import runs
// them in a child process, and each costs that import alone.
TEST(CorpusReplay, EveryAssimpFaultIsACleanErrorOfTheImport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reports some of assimp's faults itself from inside the "
                  "child (an overflow seen by its interceptors, an allocation past its limit)";
#endif
  const fs::path folder = fs::path(CORPUS_DIR) / "model-contained";
  const auto inputs = inputsIn(folder);
  EXPECT_FALSE(inputs.empty()) << "no inputs in " << folder;
  for (const auto& [path, bytes] : inputs)
    EXPECT_EQ(replayContainedModel(bytes.data(), bytes.size(),
                                   path.filename().string().rfind(kSeenOnlyByAsan, 0) == 0),
              "")
        << path;
}
