#include "platform/child_process.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TEXCOORD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEXCOORD_ASAN 1
#endif
#endif

namespace platform {

namespace {

// The status of a child whose body threw.
constexpr int kChildThrew = 121;

// Signals a fault raises: the kernel ends the child on them, whatever handler the parent had.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                 SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};

// The address space mapped now, in bytes; 0 when it cannot be read. No allocation: it runs
// in a child forked from a process with threads.
uint64_t mappedBytes() {
  const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[64] = {};
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return 0;
  return std::strtoull(text, nullptr, 10) * pageBytes();
}

void capAddressSpace(uint64_t bytes) {
#ifndef TEXCOORD_ASAN
  rlimit old{};
  const uint64_t mapped = mappedBytes();
  if (bytes == 0 || mapped == 0 || getrlimit(RLIMIT_AS, &old) != 0) return;
  rlimit capped = old;
  capped.rlim_cur = mapped + bytes;
  if (old.rlim_max != RLIM_INFINITY && old.rlim_max < capped.rlim_cur)
    capped.rlim_cur = old.rlim_max;
  setrlimit(RLIMIT_AS, &capped);
#else
  (void)bytes;
#endif
}

void setLimit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit limit{soft, hard};
  setrlimit(resource, &limit);
}

// Moves the whole of `bytes` with pread or pwrite, on after short and interrupted calls.
template <class Byte, class Call>
bool whole(Byte* p, uint64_t offset, size_t bytes, Call call) {
  while (bytes > 0) {
    const ssize_t done = call(p, bytes, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    p += done;
    offset += static_cast<uint64_t>(done);
    bytes -= static_cast<size_t>(done);
  }
  return true;
}

// A child's heap is all new pages, a fault each: where the system gives transparent huge pages
// on request, the heap grows once by a share of the bound and asks for 2 MiB pages there, and
// large blocks come from it too rather than from mappings of their own.
void preferHugeHeapPages(uint64_t bound) {
#ifndef TEXCOORD_ASAN
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  constexpr size_t kGrowBlock = size_t{32} << 20;  // more than a small heap holds free
  constexpr uint64_t kMostPadding = uint64_t{1} << 30;
  const uint64_t share = bound ? bound / 4 : kMostPadding;
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  mallopt(M_TOP_PAD, static_cast<int>(std::min(share, kMostPadding)));
  const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
  void* grow = std::malloc(kGrowBlock);
  const auto top = reinterpret_cast<uintptr_t>(sbrk(0));
  const uintptr_t start = (before + kHugePage - 1) & ~(kHugePage - 1);
  if (grow && top > start)
    madvise(reinterpret_cast<void*>(start), (top - start) & ~(kHugePage - 1), MADV_HUGEPAGE);
  std::free(grow);
#else
  (void)bound;
#endif
}

[[noreturn]] void outOfMemory() {
  _exit(kChildOutOfMemory);
}

// Closes every descriptor above stderr but those in `keep` (-1 entries are none).
void closeInherited(std::array<int, 2> keep) {
  std::sort(keep.begin(), keep.end());
  unsigned from = 3;
  for (const int fd : keep) {
    if (fd < static_cast<int>(from)) continue;
    if (fd > static_cast<int>(from)) close_range(from, static_cast<unsigned>(fd) - 1, 0);
    from = static_cast<unsigned>(fd) + 1;
  }
  close_range(from, ~0U, 0);
}

// Everything the child does before its body: its own signals, no terminal, its limits.
void enterChild(const ChildLimits& limits, pid_t parent, std::array<int, 2> keep) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(kChildThrew);
  for (int signal : kFaultSignals) std::signal(signal, SIG_DFL);
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_UNBLOCK, &all, nullptr);
  const int null = open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3 && null >= 0; ++fd) dup2(null, fd);
  if (null > 2) close(null);
  closeInherited(keep);
  setLimit(RLIMIT_CORE, 0, 0);
  if (limits.cpuSeconds > 0)
    setLimit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpuSeconds),
             static_cast<rlim_t>(limits.cpuSeconds) + 1);
  capAddressSpace(limits.addressSpaceBytes);
  preferHugeHeapPages(limits.addressSpaceBytes);
  std::set_new_handler(outOfMemory);
}

// How a wait for a child ended.
enum class Wait { kReported, kEnded, kTimedOut };

// True once the child has ended (it stays to be reaped).
bool hasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// True once the child has said on `reported` that its result is whole.
bool hasReported(int reported) {
  if (reported < 0) return false;
  pollfd ready{reported, POLLIN, 0};
  char byte = 0;
  return poll(&ready, 1, 0) > 0 && read(reported, &byte, 1) == 1;
}

// Waits until the child reports its result on `reported`, ends, or passes the wall-clock
// limit (0: none).
Wait waitForChild(pid_t pid, int reported, int wallSeconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(wallSeconds);
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  Wait how = Wait::kTimedOut;
  while (wallSeconds <= 0 || Clock::now() < deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd ready[2] = {{reported, POLLIN, 0}, {pidfd, POLLIN, 0}};
    const int timeout =
        pidfd < 0 ? 10 : (wallSeconds <= 0 ? -1 : static_cast<int>(std::max<int64_t>(left, 0)) + 1);
    if (poll(ready, 2, timeout) < 0 && errno != EINTR)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A result is taken before an end: a child that reported and then ended has done both.
    if (hasReported(reported)) {
      how = Wait::kReported;
      break;
    }
    if (hasEnded(pid)) {
      how = Wait::kEnded;
      break;
    }
  }
  if (pidfd >= 0) close(pidfd);
  return how;
}

// Children that reported their result and are still ending: a large one takes tens of
// milliseconds to give its memory back, which the caller need not wait for.
std::vector<pid_t>& endingChildren() {
  static std::vector<pid_t> pids;
  return pids;
}

void reapEnded(bool wait) {
  std::vector<pid_t>& pids = endingChildren();
  for (auto it = pids.begin(); it != pids.end();) {
    int status = 0;
    pid_t got;
    do {
      got = waitpid(*it, &status, wait ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    it = got == 0 ? it + 1 : pids.erase(it);
  }
}

std::string describeSignal(int signal, const rusage& usage, const ChildLimits& limits) {
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (limits.cpuSeconds > 0 &&
      (signal == SIGXCPU || (signal == SIGKILL && cpu >= limits.cpuSeconds)))
    return "took more than " + std::to_string(limits.cpuSeconds) + " s of CPU";
  const char* name = strsignal(signal);
  return "crashed (signal " + std::to_string(signal) + ", " + (name ? name : "unknown") + ")";
}

std::string describeExit(int status, const ChildLimits& limits) {
  if (status == kChildOutOfMemory)
    return limits.addressSpaceBytes > 0
               ? "ran out of its " +
                     std::to_string((limits.addressSpaceBytes + (uint64_t{1} << 20) - 1) >> 20) +
                     " MiB"
               : "ran out of memory";
  return "ended without a result (exit status " + std::to_string(status) + ")";
}

}  // namespace

ChildEnd runInChild(const ChildLimits& limits, const std::function<int()>& body,
                    const SharedFile* shared) {
  ChildEnd end;
  reapEnded(false);
  // The child writes a byte here once its result is whole; without the pipe, its end says so.
  int report[2] = {-1, -1};
  if (pipe2(report, O_CLOEXEC) != 0) report[0] = report[1] = -1;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    end.failure = std::string("could not be started: ") + std::strerror(errno);
    if (report[0] >= 0) close(report[0]), close(report[1]);
    return end;
  }
  if (pid == 0) {
    enterChild(limits, parent, {shared ? shared->descriptor() : -1, report[1]});
    int status = kChildThrew;
    try {
      status = body();
    } catch (...) {
    }
    if (status == kChildDone && report[1] >= 0 && write(report[1], "", 1) != 1)
      status = kChildThrew;
    _exit(status);
  }
  if (report[1] >= 0) close(report[1]);
  const Wait how = waitForChild(pid, report[0], limits.wallSeconds);
  if (report[0] >= 0) close(report[0]);
  if (how == Wait::kReported) {
    endingChildren().push_back(pid);
    end.done = true;
    return end;
  }
  const bool ended = how == Wait::kEnded;
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (!ended)
    end.failure = "did not finish within " + std::to_string(limits.wallSeconds) + " s";
  else if (WIFSIGNALED(status))
    end.failure = describeSignal(WTERMSIG(status), usage, limits);
  else if (WIFEXITED(status) && WEXITSTATUS(status) == kChildDone)
    end.done = true;
  else
    end.failure = describeExit(WIFEXITED(status) ? WEXITSTATUS(status) : -1, limits);
  return end;
}

void waitForEndingChildren() {
  reapEnded(true);
}

bool widenChildAddressSpace(uint64_t bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return false;
  if (limit.rlim_cur == RLIM_INFINITY) return true;
  const rlim_t wanted = limit.rlim_cur + bytes;
  if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max) return false;
  limit.rlim_cur = wanted;
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

SharedFile::SharedFile(const char* name) : fd_(memfd_create(name, MFD_CLOEXEC)) {
  if (fd_ < 0) problem_ = std::strerror(errno);
}

SharedFile::~SharedFile() {
  if (fd_ >= 0) close(fd_);
}

int64_t SharedFile::size() const {
  struct stat info {};
  return fstat(fd_, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

bool SharedFile::resize(uint64_t bytes) {
  return ftruncate(fd_, static_cast<off_t>(bytes)) == 0;
}

bool SharedFile::write(uint64_t offset, const void* data, size_t bytes) {
  return whole(static_cast<const char*>(data), offset, bytes,
               [this](const char* p, size_t n, off_t at) { return pwrite(fd_, p, n, at); });
}

bool SharedFile::read(uint64_t offset, void* data, size_t bytes) const {
  return whole(static_cast<char*>(data), offset, bytes,
               [this](char* p, size_t n, off_t at) { return pread(fd_, p, n, at); });
}

void* SharedFile::map(uint64_t offset, size_t bytes, bool writable) const {
  if (bytes == 0 || fd_ < 0) return nullptr;
  void* p = mmap(nullptr, bytes, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd_,
                 static_cast<off_t>(offset));
  return p == MAP_FAILED ? nullptr : p;
}

void unmapShared(void* data, size_t bytes) {
  if (data) munmap(data, bytes);
}

size_t pageBytes() {
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<size_t>(page) : 4096;
}

}  // namespace platform
