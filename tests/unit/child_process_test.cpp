// The child-process layer: a child program started afresh, every way it can end badly said in
// words, the parent carrying on, a result crossing in a shared file sealed before it is read.
#include "platform/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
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
using platform::ChildHeard;
using platform::ChildLimits;

namespace {

ChildLimits limits(uint64_t addressSpace, int cpu, int wall) {
  ChildLimits l;
  l.addressSpaceBytes = addressSpace;
  l.cpuSeconds = cpu;
  l.wallSeconds = wall;
  return l;
}

// The probe's protocol: "R" is its report, "p" a note of how far it is, anything else is
// garbled.
ChildHeard listen(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] == 'R') return ChildHeard::kReported;
    if (bytes[i] != 'p') return ChildHeard::kGarbled;
  }
  return ChildHeard::kGoOn;
}

// Runs child_probe with `args` and waits for its report or its end.
ChildEnd runProbe(const std::vector<std::string>& args, const ChildLimits& l,
                  const std::vector<platform::ChildDescriptor>& handed = {},
                  const platform::ChildCancel* cancel = nullptr) {
  platform::Child child;
  std::string problem;
  if (!child.start(CHILD_PROBE, args, handed, l, problem)) {
    ChildEnd end;
    end.failure = problem;
    return end;
  }
  return child.waitForReport(listen, cancel);
}

}  // namespace

TEST(ChildProcess, EveryBadEndIsSaidInWordsAndTheParentCarriesOn) {
  struct Case {
    std::vector<std::string> args;
    ChildLimits limits;
    std::string failure;
    bool needsAddressSpace;  // the bound is not set under AddressSanitizer
  };
  const Case cases[] = {
      {{"segv"}, limits(0, 0, 60), "crashed (signal 11, Segmentation fault)", false},
      {{"abort"}, limits(0, 0, 60), "crashed (signal 6, Aborted)", false},
      {{"spin"}, limits(0, 1, 60), "took more than 1 s of CPU", false},
      {{"allocate"}, limits(uint64_t{64} << 20, 0, 60), "ran out of its 64 MiB", true},
      {{"exit", "7"}, limits(0, 0, 60), "ended without a result (exit status 7)", false},
      {{"exit", "0"}, limits(0, 0, 60), "ended without a result (exit status 0)", false},
      {{"garble"}, limits(0, 0, 60), "sent messages of no known form", false},
      {{"hang"}, limits(0, 0, 1), "did not finish within 1 s", false},
  };
  for (const Case& c : cases) {
    if (c.needsAddressSpace && kAddressSanitizer) continue;
    const ChildEnd end = runProbe(c.args, c.limits);
    EXPECT_FALSE(end.reported) << c.args[0];
    EXPECT_EQ(end.failure, c.failure) << c.args[0];
    // The parent carries on: the next child is started and waited for as ever.
    const ChildEnd next = runProbe({"report"}, c.limits);
    EXPECT_TRUE(next.reported) << "after " << c.args[0] << ": " << next.failure;
  }
  platform::Child missing;
  std::string problem;
  EXPECT_FALSE(missing.start("/nonexistent/helper", {}, {}, {}, problem));
  EXPECT_EQ(problem, "/nonexistent/helper could not be started: No such file or directory");
}

TEST(ChildProcess, TheChildHasNoTerminalNoDescriptorOfOursNoCoreFileAndItsLimits) {
  int ours[2] = {-1, -1};
  ASSERT_EQ(pipe(ours), 0);  // not close-on-exec: still the child must not have it
  platform::SharedFile shared("child-process-test");
  ASSERT_TRUE(shared.ok());
  const ChildEnd end = runProbe({"probe", "shared", "30"}, limits(uint64_t{1} << 30, 30, 60),
                                {{shared.descriptor(), 4}});
  EXPECT_TRUE(end.reported) << end.failure;
  close(ours[0]);
  close(ours[1]);
}

// Whichever of stdin, stdout and stderr are closed, the descriptors the child is handed land
// where they should and the child still has the null device on 0 to 2.
TEST(ChildProcess, AParentWithItsStandardDescriptorsClosedStillHandsOverTheRightOnes) {
  for (int closed : {0, 1, 2}) {
    const int saved = dup(closed);
    ASSERT_GE(saved, 0);
    close(closed);
    ChildEnd end;
    {
      platform::SharedFile shared("child-process-test");  // takes the free place, then leaves it
      EXPECT_GT(shared.descriptor(), 2);
      end = runProbe({"probe", "shared", "30"}, limits(0, 30, 60), {{shared.descriptor(), 4}});
    }
    dup2(saved, closed);
    close(saved);
    EXPECT_TRUE(end.reported) << "descriptor " << closed << " closed: " << end.failure;
  }
}

TEST(ChildProcess, ASharedFileCarriesWhatTheChildWroteAndMappedAndIsSealedAfter) {
  platform::SharedFile file("child-process-test");
  ASSERT_TRUE(file.ok()) << file.problem();
  const size_t page = platform::pageBytes();
  const ChildEnd end =
      runProbe({"map"}, limits(uint64_t{256} << 20, 10, 60), {{file.descriptor(), 4}});
  ASSERT_TRUE(end.reported) << end.failure;
  std::string problem;
  ASSERT_TRUE(file.seal(problem)) << problem;
  EXPECT_EQ(file.size(), static_cast<int64_t>(2 * page));
  char written[8] = {};
  ASSERT_TRUE(file.read(0, written, sizeof written));
  EXPECT_STREQ(written, "written");
  auto* mapped = static_cast<char*>(file.map(page, page, platform::Mapping::kCopy));
  ASSERT_NE(mapped, nullptr);
  EXPECT_STREQ(mapped, "mapped by the child");
  // A copy's writes stay here; the sealed file takes no write, no shrink, no growth.
  mapped[0] = 'M';
  platform::unmapShared(mapped, page);
  EXPECT_EQ(file.map(0, page, platform::Mapping::kWrite), nullptr);
  EXPECT_FALSE(file.write(0, "x", 1));
  EXPECT_FALSE(file.resize(page));
  EXPECT_FALSE(file.resize(4 * page));
  ASSERT_TRUE(file.read(page, written, 1));
  EXPECT_EQ(written[0], 'm');
  // Past its end the file has nothing to give.
  EXPECT_FALSE(file.read(2 * page - 4, written, sizeof written));
}

// A file kept in pieces (one of them empty, in the middle) reads, writes, grows, shrinks and
// maps as one file; pieces that are not whole pages cannot be mapped as one region.
TEST(ChildProcess, AFileInPiecesIsOneFileToEveryOperation) {
  const size_t page = platform::pageBytes();
  platform::SharedFile file("child-process-test", 4);
  ASSERT_TRUE(file.ok()) << file.problem();
  ASSERT_TRUE(file.cut({page, 3 * page, 3 * page, 5 * page}));
  EXPECT_EQ(file.size(), static_cast<int64_t>(5 * page));
  std::vector<uint8_t> pattern(5 * page);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + i / 251);
  ASSERT_TRUE(file.write(0, pattern.data(), pattern.size()));
  std::vector<uint8_t> back(2 * page + 16);
  ASSERT_TRUE(file.read(page - 8, back.data(), back.size()));  // across two boundaries
  EXPECT_TRUE(std::equal(back.begin(), back.end(), pattern.begin() + (page - 8)));
  for (const auto& [offset, bytes] : {std::pair<size_t, size_t>{0, 5 * page}, {page, 3 * page}}) {
    const auto* mapped = static_cast<const uint8_t*>(file.map(offset, bytes, platform::Mapping::kRead));
    ASSERT_NE(mapped, nullptr) << offset;
    EXPECT_TRUE(std::equal(mapped, mapped + bytes, pattern.begin() + offset)) << offset;
    platform::unmapShared(const_cast<uint8_t*>(mapped), bytes);
  }
  // A write past the end grows the last piece; a shrink empties the pieces past the new end.
  ASSERT_TRUE(file.write(5 * page, "tail", 4));
  EXPECT_EQ(file.size(), static_cast<int64_t>(5 * page + 4));
  char tail[5] = {};
  ASSERT_TRUE(file.read(5 * page, tail, 4));
  EXPECT_STREQ(tail, "tail");
  ASSERT_TRUE(file.resize(2 * page));
  EXPECT_EQ(file.size(), static_cast<int64_t>(2 * page));
  EXPECT_FALSE(file.read(2 * page - 4, back.data(), 8));
  ASSERT_TRUE(file.read(page, back.data(), page));
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + page, pattern.begin() + page));

  ASSERT_TRUE(file.cut({100, page + 100}));
  EXPECT_EQ(file.map(0, page + 100, platform::Mapping::kRead), nullptr);
  EXPECT_FALSE(file.cut({page, 2 * page, 3 * page, 4 * page, 5 * page}));  // more than it has
}

TEST(ChildProcess, AFileMappedForWritingCannotBeSealed) {
  platform::SharedFile file("child-process-test");
  ASSERT_TRUE(file.resize(platform::pageBytes()));
  void* writable = file.map(0, platform::pageBytes(), platform::Mapping::kWrite);
  ASSERT_NE(writable, nullptr);
  std::string problem;
  EXPECT_FALSE(file.seal(problem));
  EXPECT_EQ(problem, "it is still mapped for writing");
  platform::unmapShared(writable, platform::pageBytes());
  EXPECT_TRUE(file.seal(problem)) << problem;

  // In pieces: one piece still mapped for writing keeps the whole file from being sealed.
  const size_t page = platform::pageBytes();
  platform::SharedFile pieces("child-process-test", 3);
  ASSERT_TRUE(pieces.cut({page, 2 * page, 3 * page}));
  writable = pieces.map(2 * page, page, platform::Mapping::kWrite);
  ASSERT_NE(writable, nullptr);
  EXPECT_FALSE(pieces.seal(problem));
  platform::unmapShared(writable, page);
  EXPECT_TRUE(pieces.seal(problem)) << problem;
  EXPECT_FALSE(pieces.write(2 * page, "x", 1));
  EXPECT_FALSE(pieces.resize(4 * page));
}

TEST(ChildProcess, ACancelFromAnotherThreadEndsTheWaitAtOnce) {
  platform::ChildCancel cancel;
  std::thread canceller([&] { cancel.cancel(); });
  const ChildEnd end = runProbe({"hang"}, limits(0, 0, 600), {}, &cancel);
  canceller.join();
  EXPECT_TRUE(end.cancelled);
  EXPECT_FALSE(end.reported);
}

// A child that sends a note, then reports and ends at once, has reported, however the report
// and the end fall between the parent's looks at the pipe and at the child: the note wakes the
// parent while the child is still at work, as an import's progress does. Many runs, each heard.
TEST(ChildProcess, AReportJustBeforeTheEndIsHeard) {
  for (int run = 0; run < 300; ++run) {
    const ChildEnd end = runProbe({"note-report"}, {});
    ASSERT_TRUE(end.reported) << "run " << run << ": " << end.failure;
  }
}

// A child that has reported (and then takes its time to end) is reaped when it ends, without
// anyone asking: no zombie stays behind.
TEST(ChildProcess, AChildIsReapedWhenItEndsWithoutBeingWaitedFor) {
  const auto start = std::chrono::steady_clock::now();
  const ChildEnd first = runProbe({"hold"}, {});
  EXPECT_TRUE(first.reported) << first.failure;
  const ChildEnd second = runProbe({"report"}, {});
  EXPECT_TRUE(second.reported) << second.failure;
  // Wait for the reapers' work by what they did: no child of ours is left, zombie or not.
  for (;;) {
    siginfo_t info{};
    errno = 0;
    const int got = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT);
    if (got < 0 && errno == ECHILD) break;
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
        << "a child left unreaped";
    std::this_thread::yield();
  }
}
