// Work run in a forked process of its own, so that a crash, a hang or an allocation without end
// inside a library we cannot mend ends that process and not ours; and the shared memory the
// child leaves its result in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct ChildLimits {
  // Address space the child may map beyond what it holds at the fork; 0: no bound. Not set
  // under AddressSanitizer, whose shadow needs the address space.
  uint64_t addressSpaceBytes = 0;
  int cpuSeconds = 0;   // CPU time of all its threads; 0: no bound
  int wallSeconds = 0;  // the parent kills it after this long; 0: no bound
};

// The status a child's body returns once its result is written.
inline constexpr int kChildDone = 0;
// The status a child ends with when an allocation fails, whatever code was allocating.
inline constexpr int kChildOutOfMemory = 120;

struct ChildEnd {
  bool done = false;    // ended with kChildDone
  std::string failure;  // otherwise why, in words: "crashed (signal 11, Segmentation fault)"
};

class SharedFile;

// Runs `body` in a forked child under `limits` and waits until it has its result (body returned
// kChildDone; the child may still be giving its memory back) or has ended. The child has /dev/null
// for stdin, stdout and stderr and no other descriptor of the parent's (its display connection
// among them) but `shared`'s, writes no core file, takes the default action on every fault
// signal, dies with the parent, and ends with _exit(body's status): no exit handlers run.
ChildEnd runInChild(const ChildLimits& limits, const std::function<int()>& body,
                    const SharedFile* shared = nullptr);

// Waits for the children that reported their result and were still ending when runInChild
// returned; until then they count in no getrusage(RUSAGE_CHILDREN).
void waitForEndingChildren();

// Called in the child: lets it map `bytes` more than its bound allowed, for its result. False
// when the bound cannot be raised that far.
bool widenChildAddressSpace(uint64_t bytes);

// A file in memory that a parent and the children it forks after making it all reach: the
// child writes and maps it, the parent maps what the child left. Closed with the object;
// regions mapped from it stay until unmapped.
class SharedFile {
 public:
  explicit SharedFile(const char* name);
  ~SharedFile();
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  // Why the file could not be made.
  const std::string& problem() const { return problem_; }
  // Its length in bytes; -1 when it cannot be read.
  int64_t size() const;
  bool resize(uint64_t bytes);
  // The whole of `bytes` at `offset`, or false.
  bool write(uint64_t offset, const void* data, size_t bytes);
  bool read(uint64_t offset, void* data, size_t bytes) const;
  // Maps `bytes` from `offset` (a multiple of pageBytes()), to write as well when `writable`;
  // nullptr when it cannot.
  void* map(uint64_t offset, size_t bytes, bool writable) const;
  int descriptor() const { return fd_; }

 private:
  int fd_ = -1;
  std::string problem_;
};

// Unmaps what SharedFile::map mapped; the release of an array that owns such a region.
void unmapShared(void* data, size_t bytes);

size_t pageBytes();

}  // namespace platform
