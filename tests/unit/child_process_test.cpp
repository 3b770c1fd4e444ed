// The child-process layer: every way a child can end badly comes back as its reason in words,
// the parent carries on, and a result crosses in shared memory.
#include "platform/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

using platform::ChildEnd;
using platform::ChildLimits;

namespace {

ChildLimits limits(uint64_t addressSpace, int cpu, int wall) {
  ChildLimits l;
  l.addressSpaceBytes = addressSpace;
  l.cpuSeconds = cpu;
  l.wallSeconds = wall;
  return l;
}

// True when `fd` is the null device.
bool isDevNull(int fd) {
  struct stat of {
  }, null{};
  return fstat(fd, &of) == 0 && stat("/dev/null", &null) == 0 && of.st_rdev == null.st_rdev &&
         S_ISCHR(of.st_mode);
}

}  // namespace

TEST(ChildProcess, EveryBadEndIsSaidInWordsAndTheParentCarriesOn) {
  struct Case {
    const char* name;
    ChildLimits limits;
    int (*body)();
    std::string failure;
    bool needsAddressSpace;  // the bound is not set under AddressSanitizer
  };
  const Case cases[] = {
      {"segfault", limits(0, 0, 60), [] { return std::raise(SIGSEGV); },
       "crashed (signal 11, Segmentation fault)", false},
      {"abort", limits(0, 0, 60), []() -> int { std::abort(); }, "crashed (signal 6, Aborted)",
       false},
      {"loop for ever", limits(0, 1, 60),
       []() -> int {
         volatile bool spin = true;
         while (spin) {
         }
         return 0;
       },
       "took more than 1 s of CPU", false},
      {"allocate without end", limits(uint64_t{64} << 20, 0, 60),
       []() -> int {
         for (;;) static_cast<volatile char*>(new char[1 << 20])[0] = 1;
       },
       "ran out of its 64 MiB", true},
      {"exit without a result", limits(0, 0, 60), [] { return 7; },
       "ended without a result (exit status 7)", false},
      {"throw", limits(0, 0, 60), []() -> int { throw std::runtime_error("no"); },
       "ended without a result (exit status 121)", false},
      {"hang", limits(0, 0, 1), [] { return pause(); }, "did not finish within 1 s", false},
  };
  for (const Case& c : cases) {
    if (c.needsAddressSpace && kAddressSanitizer) continue;
    const ChildEnd end = platform::runInChild(c.limits, c.body);
    EXPECT_FALSE(end.done) << c.name;
    EXPECT_EQ(end.failure, c.failure) << c.name;
    // The parent carries on: the next child is started and waited for as ever.
    const ChildEnd next = platform::runInChild(c.limits, [] { return platform::kChildDone; });
    EXPECT_TRUE(next.done) << "after " << c.name << ": " << next.failure;
  }
}

TEST(ChildProcess, TheChildHasNoTerminalNoDescriptorOfOursNoCoreFileAndItsLimits) {
  int ours[2] = {-1, -1};
  ASSERT_EQ(pipe(ours), 0);
  platform::SharedFile shared("child-process-test");
  ASSERT_TRUE(shared.ok());
  const ChildEnd end = platform::runInChild(
      limits(uint64_t{1} << 30, 30, 60),
      [&] {
        rlimit core{}, cpu{};
        getrlimit(RLIMIT_CORE, &core);
        getrlimit(RLIMIT_CPU, &cpu);
        const bool quiet = isDevNull(0) && isDevNull(1) && isDevNull(2);
        const bool closed = fcntl(ours[0], F_GETFD) < 0 && fcntl(ours[1], F_GETFD) < 0;
        const bool kept = fcntl(shared.descriptor(), F_GETFD) >= 0;
        if (!quiet) return 1;
        if (!closed || !kept) return 2;
        return core.rlim_cur == 0 && cpu.rlim_cur == 30 ? platform::kChildDone : 3;
      },
      &shared);
  EXPECT_TRUE(end.done) << end.failure;
  close(ours[0]);
  close(ours[1]);
}

TEST(ChildProcess, ASharedFileCarriesWhatTheChildWroteAndMapped) {
  platform::SharedFile file("child-process-test");
  ASSERT_TRUE(file.ok()) << file.problem();
  const size_t page = platform::pageBytes();
  const ChildEnd end = platform::runInChild(
      limits(uint64_t{256} << 20, 10, 60),
      [&] {
        if (!platform::widenChildAddressSpace(2 * page) || !file.resize(2 * page)) return 1;
        auto* mapped = static_cast<char*>(file.map(page, page, true));
        if (!mapped) return 2;
        std::strcpy(mapped, "mapped by the child");
        return file.write(0, "written", 8) ? platform::kChildDone : 3;
      },
      &file);
  ASSERT_TRUE(end.done) << end.failure;
  EXPECT_EQ(file.size(), static_cast<int64_t>(2 * page));
  char written[8] = {};
  ASSERT_TRUE(file.read(0, written, sizeof written));
  EXPECT_STREQ(written, "written");
  auto* mapped = static_cast<char*>(file.map(page, page, false));
  ASSERT_NE(mapped, nullptr);
  EXPECT_STREQ(mapped, "mapped by the child");
  platform::unmapShared(mapped, page);
  // Past its end the file has nothing to give.
  EXPECT_FALSE(file.read(2 * page - 4, written, sizeof written));
}

// A child that has its result is not waited for while it gives its memory back, and is reaped
// by the next run or on request: no zombie stays behind.
TEST(ChildProcess, AChildWithItsResultIsReapedAfterTheRunReturns) {
  // The child holds 256 MiB when it reports; the run returns without waiting for it to end.
  const platform::ChildEnd first = platform::runInChild({}, [] {
    static std::vector<char> held(size_t{256} << 20, 1);
    return held.back() == 1 ? platform::kChildDone : 1;
  });
  EXPECT_TRUE(first.done) << first.failure;
  const platform::ChildEnd second = platform::runInChild({}, [] { return platform::kChildDone; });
  EXPECT_TRUE(second.done) << second.failure;
  platform::waitForEndingChildren();
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child left unreaped";
  EXPECT_EQ(errno, ECHILD);
}
