// Every input in tests/corpus/ (seeds, and every input that ever crashed or hung a fuzzer)
// runs through the fuzz targets' own entry points, in every build, without libFuzzer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fuzz/fuzz_entries.h"

namespace fs = std::filesystem;

TEST(CorpusReplay, EveryInputKeepsEveryRule) {
  for (const FuzzTarget& target : fuzzTargets()) {
    const fs::path folder = fs::path(CORPUS_DIR) / target.name;
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    EXPECT_FALSE(inputs.empty()) << "no corpus in " << folder;
    for (const fs::path& input : inputs) {
      std::ifstream in(input, std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
      EXPECT_EQ(target.run(bytes.data(), bytes.size()), "") << target.name << ": " << input;
    }
  }
}
