// Work run in a freshly executed program of its own, so that a crash, a hang or an allocation
// without end inside a library we cannot mend ends that process and not ours, and its bounds
// count only its own memory; and the shared memory the child leaves its result in, sealed
// before the parent reads a byte of it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct ChildLimits {
  // Address space the child may map beyond what it holds when it starts; 0: no bound. Not set
  // under AddressSanitizer, whose shadow needs the address space.
  uint64_t addressSpaceBytes = 0;
  int cpuSeconds = 0;   // CPU time of all its threads; 0: no bound
  int wallSeconds = 0;  // the parent kills it after this long; 0: no bound
};

// The status a child ends with when an allocation fails, whatever code was allocating.
inline constexpr int kChildOutOfMemory = 120;
// The status a child ends with when it was started by another process than the one it names.
inline constexpr int kChildOrphaned = 122;

// The descriptor a child writes its messages to (what it says to its parent, in a protocol
// of the caller's).
inline constexpr int kChildMessages = 3;

// One of our descriptors handed to the child as descriptor `as` (above kChildMessages).
struct ChildDescriptor {
  int fd = -1;
  int as = -1;
};

// Raised from any thread to end a child at once: the wait for it returns, the child is killed.
class ChildCancel {
 public:
  ChildCancel();
  ~ChildCancel();
  ChildCancel(const ChildCancel&) = delete;
  ChildCancel& operator=(const ChildCancel&) = delete;

  void cancel();
  bool cancelled() const { return cancelled_.load(); }
  // Readable once cancelled; -1 when none could be made (the wait then polls the flag).
  int descriptor() const { return fd_; }

 private:
  int fd_ = -1;
  std::atomic<bool> cancelled_{false};
};

// What a child's messages come to so far, as its reader says.
enum class ChildHeard {
  kGoOn,      // nothing final yet
  kReported,  // the child says its result is whole
  kGarbled,   // the messages are not of the protocol: the child is ended
};
using ChildListener = std::function<ChildHeard(const uint8_t* bytes, size_t size)>;

struct ChildEnd {
  bool reported = false;  // the child said its result is whole (it may still be ending)
  bool cancelled = false;
  std::string failure;  // otherwise why, in words: "crashed (signal 11, Segmentation fault)"
};

// A child program: started with posix_spawn, with /dev/null for stdin, stdout and stderr
// whichever of ours are closed, no descriptor of ours but those handed to it, every signal at
// its default, no signal blocked. Whoever holds it waits for it; once dropped, a child that
// still runs is reaped by a thread of its own when it ends: none is left a zombie.
class Child {
 public:
  Child() = default;
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Starts `program` with `args` (after argv[0]) under `limits`, which the child takes up by
  // calling enterChild first. False with the reason in `problem`.
  bool start(const std::string& program, const std::vector<std::string>& args,
             const std::vector<ChildDescriptor>& handed, const ChildLimits& limits,
             std::string& problem);

  // Hands every message byte to `listen` until it hears a report (the child may still be
  // ending then), the child ends, the wall-clock bound passes or `cancel` is raised; in all
  // but the first the child has ended, killed when need be, and been reaped.
  ChildEnd waitForReport(const ChildListener& listen, const ChildCancel* cancel);

  // Waits for the child's end, under the same bound and cancel; reported stays false.
  ChildEnd waitForEnd(const ChildCancel* cancel);

 private:
  // Kills the child when `kill`, reaps it, and says how it ended.
  ChildEnd reap(bool kill, const std::string& why);
  // True, with `end` set, when the wait is over before the child has ended: cancelled (the
  // child is killed and reaped in the background) or past the wall-clock bound (killed, reaped).
  bool overBeforeItsEnd(const ChildCancel* cancel, ChildEnd& end);
  // Sleeps until the child ends, `cancel` is raised, `messages` (when not -1) has bytes or the
  // wall-clock bound passes.
  void pollOnce(int messages, const ChildCancel* cancel) const;

  int pid_ = -1;
  int pidfd_ = -1;
  int messages_ = -1;  // our end of the child's message pipe
  ChildLimits limits_;
  int64_t deadlineMs_ = 0;  // steady clock; 0: none
};

// Called first in a child program: takes up the limits its parent set (no core file, the CPU
// and address-space bounds), dies with the parent, and ends with kChildOutOfMemory when an
// allocation fails. False (and the program should end) when the parent is not the one that
// started it.
bool enterChild();

// Called in the child: lets it map `bytes` more than its bound allowed, for its result. False
// when the bound cannot be raised that far.
bool widenChildAddressSpace(uint64_t bytes);

// Runs `release` on a thread of its own: for memory and descriptors whose return need not hold
// up the caller (unmapping and closing what a large import leaves takes milliseconds).
void letGoInBackground(std::function<void()> release);

// Waits until every dropped child that was still running has ended and been reaped, and every
// release handed to letGoInBackground is done: until then the children count in no
// getrusage(RUSAGE_CHILDREN).
void waitForEndingChildren();

// How a mapping of a SharedFile may be used.
enum class Mapping {
  kRead,   // read only
  kWrite,  // read and written, what is written reaches the file (not once it is sealed)
  kCopy,   // read and written, what is written stays in this process
};

// A file in memory that a parent and its children reach: the child writes and maps it, the
// parent seals it and maps what the child left. Closed with the object; regions mapped from
// it stay until unmapped.
//
// It may be kept in several pieces, shared files of their own laid end to end: one file's
// pages are added under one lock, and threads filling different parts of a large file at once
// would queue on it. Every operation but cut() sees the pieces as one file, the last piece
// that holds anything growing when the file does; every piece but the last one holding bytes
// is a whole number of pages long, or the file cannot be mapped.
class SharedFile {
 public:
  explicit SharedFile(const char* name, int pieces = 1);
  // Takes over the descriptors handed to this process from `firstFd` on, as its pieces: as many
  // as are open one after the other, at most `mostPieces`.
  static SharedFile adopt(int firstFd, int mostPieces = 1);
  ~SharedFile();
  SharedFile(SharedFile&& other) noexcept;
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;

  bool ok() const { return !fds_.empty(); }
  // Why the file could not be made.
  const std::string& problem() const { return problem_; }
  // Its length in bytes; -1 when it cannot be read.
  int64_t size() const;
  // The bytes it really holds (its pages in use), which a sparse length does not show.
  int64_t storedBytes() const;
  bool resize(uint64_t bytes);
  // Lays the file out afresh: piece k ends at ends[k] (ascending, at most pieces() of them),
  // the pieces after the last empty. False when it cannot.
  bool cut(const std::vector<uint64_t>& ends);
  // The whole of `bytes` at `offset`, or false.
  bool write(uint64_t offset, const void* data, size_t bytes);
  bool read(uint64_t offset, void* data, size_t bytes) const;
  // Maps `bytes` from `offset` (a multiple of pageBytes()) as one region; nullptr when it cannot.
  void* map(uint64_t offset, size_t bytes, Mapping use) const;
  // From now on no process can write, shrink or grow it. False, with why, while any process
  // still has a writable mapping of it (or it cannot be sealed at all).
  bool seal(std::string& problem);
  int pieces() const { return static_cast<int>(fds_.size()); }
  int descriptor(int piece = 0) const { return fds_.empty() ? -1 : fds_[piece]; }

 private:
  SharedFile() = default;
  // Each piece's length, or empty when one cannot be read.
  std::vector<uint64_t> lengths() const;
  std::vector<int> fds_;
  std::string problem_;
};

// Unmaps what SharedFile::map mapped; the release of an array that owns such a region.
void unmapShared(void* data, size_t bytes);

size_t pageBytes();

// How many descriptors this process may have open (its soft limit).
int descriptorLimit();

// `fd` moved above the standard descriptors when it is one of them (their place was free, so
// stdin, stdout or stderr was closed): nothing written to stderr lands in it. -1 stays -1.
int aboveStandardDescriptors(int fd);

}  // namespace platform
