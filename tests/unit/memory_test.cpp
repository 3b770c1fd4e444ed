#include "platform/memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {

// The pages of [block, block + bytes) that are in memory, and all of them.
void countResident(void* block, size_t bytes, size_t& resident, size_t& pages) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(block) / page * page;
  const uintptr_t end = reinterpret_cast<uintptr_t>(block) + bytes;
  std::vector<unsigned char> in((end - first + page - 1) / page);
  ASSERT_EQ(mincore(reinterpret_cast<void*>(first), end - first, in.data()), 0);
  for (unsigned char p : in) resident += p & 1;
  pages += in.size();
}

}  // namespace

// A picture's wait for a slow import warms the heap step by step: whatever the wait, it holds
// no more than the heap keeps once it is given back, and what it gave back stays in memory for
// the allocations that come next.
TEST(WarmHeap, HoldsNoMoreThanTheHeapKeepsAndItsPagesStayInMemoryOnceGivenBack) {
  platform::growHeapInLargeSteps();
  platform::WarmHeap warm;
  int steps = 0;
  while (platform::warmHeapStep(warm)) {
    ASSERT_LE(warm.bytes, static_cast<size_t>(platform::kHeapStepBytes));
    ASSERT_LT(++steps, 1000) << "no end to the warming";
  }
  EXPECT_GT(warm.bytes, static_cast<size_t>(platform::kHeapStepBytes) * 9 / 10);
  EXPECT_FALSE(platform::warmHeapStep(warm));
  const std::vector<void*> blocks = warm.blocks;
  const size_t blockBytes = warm.bytes / blocks.size();
  platform::releaseWarmHeap(warm);
  EXPECT_TRUE(warm.blocks.empty());
  EXPECT_EQ(warm.bytes, 0u);
  size_t resident = 0, pages = 0;
  for (void* block : blocks) countResident(block, blockBytes, resident, pages);
  EXPECT_GT(resident, pages * 9 / 10) << resident << " of " << pages << " pages";
}
