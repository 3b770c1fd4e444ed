#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "platform/cores.h"
#include "platform/environment.h"

extern char** environ;

#include "platform/files.h"

#if defined(__SANITIZE_ADDRESS__)
#define TEXCOORD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEXCOORD_ASAN 1
#endif
#endif

namespace platform {

namespace {

// The limits travel to the child in its environment: "PARENT CPU-SECONDS ADDRESS-SPACE".
constexpr const char* kLimitsVariable = "TEXCOORD_CHILD_LIMITS";

// Signals a fault raises: the kernel ends the child on them.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};


// The most a child's messages are read at once.
constexpr size_t kMessageChunk = 4096;

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The address space mapped now, in bytes; 0 when it cannot be read.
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

// Reads the whole of `bytes` with `call` (pread), on after short and interrupted calls.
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

// Calls visit(fd, pieceOffset, fileOffset, bytes) for each piece's share of [offset,
// offset + bytes) of a file of `pieces` laid end to end; false when the range passes its end.
template <class Visit>
bool forEachShare(const std::vector<int>& fds, const std::vector<uint64_t>& pieces,
                  uint64_t offset, uint64_t bytes, Visit visit) {
  uint64_t start = 0;
  const uint64_t end = offset + bytes;
  for (size_t k = 0; k < pieces.size() && start < end; ++k) {
    const uint64_t from = std::max(offset, start), to = std::min(end, start + pieces[k]);
    if (from < to && !visit(fds[k], from - start, from, to - from)) return false;
    start += pieces[k];
  }
  return start >= end;
}

// Seals `fd` against writes, shrinking and growth; 0, or why it could not be.
constexpr int kNeededSeals = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW;

// 0 when every seal we need is on `fd`, else the reason not.
int sealedFor(int fd, int why = EPERM) {
  const int seals = fcntl(fd, F_GET_SEALS);
  return seals >= 0 && (seals & kNeededSeals) == kNeededSeals ? 0 : why;
}

int sealOne(int fd) {
  if (fcntl(fd, F_ADD_SEALS, kNeededSeals | F_SEAL_SEAL) == 0) return 0;
  // Sealed already by someone else: good enough only when every seal we need is on.
  return sealedFor(fd, errno);
}

// The threads a file in pieces is sealed on.
constexpr int kSealThreads = 8;

[[noreturn]] void outOfMemory() {
  _exit(kChildOutOfMemory);
}

// Dropped children still running, each waited for by a thread of its own.
struct Reapers {
  std::mutex lock;
  std::condition_variable none;
  int running = 0;
};
Reapers& reapers() {
  static Reapers* r = new Reapers;  // left to the process's end: a reaper may outlive main
  return *r;
}

// Runs `work` on a detached thread that waitForEndingChildren waits for.
void runCounted(std::function<void()> work) {
  Reapers& r = reapers();
  {
    std::lock_guard<std::mutex> hold(r.lock);
    ++r.running;
  }
  std::thread([work = std::move(work), &r] {
    work();
    std::lock_guard<std::mutex> hold(r.lock);
    if (--r.running == 0) r.none.notify_all();
  }).detach();
}

void reapInBackground(pid_t pid) {
  runCounted([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  });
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

// The environment the child starts with: ours, with its limits in place of any we had.
std::vector<std::string> childEnvironment(const ChildLimits& limits) {
  std::vector<std::string> env;
  const std::string prefix = std::string(kLimitsVariable) + "=";
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) env.emplace_back(*e);
  env.push_back(prefix + std::to_string(getpid()) + " " + std::to_string(limits.cpuSeconds) + " " +
                std::to_string(limits.addressSpaceBytes));
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// The file actions and attributes of a spawn, released with the object.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

// Reads what the pipe holds now into `listen`; false at its end (or on an error).
bool drain(int fd, const ChildListener& listen, ChildHeard& heard) {
  uint8_t chunk[kMessageChunk];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return true;
    if (got <= 0) return false;
    heard = listen(chunk, static_cast<size_t>(got));
    if (heard != ChildHeard::kGoOn) return true;
  }
}

}  // namespace

ChildCancel::ChildCancel() : fd_(aboveStandardDescriptors(eventfd(0, EFD_CLOEXEC))) {}

ChildCancel::~ChildCancel() {
  if (fd_ >= 0) close(fd_);
}

void ChildCancel::cancel() {
  cancelled_.store(true);
  const uint64_t one = 1;
  if (fd_ >= 0 && ::write(fd_, &one, sizeof one) < 0) {
    // The flag alone still ends the wait at its next look.
  }
}

Child::~Child() {
  if (messages_ >= 0) close(messages_);
  if (pidfd_ >= 0) close(pidfd_);
  if (pid_ > 0) reapInBackground(pid_);
}

bool Child::start(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<ChildDescriptor>& handed, const ChildLimits& limits,
                  std::string& problem) {
  int pipeEnds[2] = {-1, -1};
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    problem = std::string("could not be started: ") + std::strerror(errno);
    return false;
  }
  // Copied above every number they go to first, so that no descriptor handed over lands on
  // another before it is used, whatever numbers ours have (0 to 2 among them, when those were
  // closed).
  std::vector<int> copies;
  std::vector<ChildDescriptor> moves = handed;
  moves.push_back({pipeEnds[1], kChildMessages});
  SpawnSetup setup;
  int highest = kChildMessages;
  for (const ChildDescriptor& d : moves) highest = std::max(highest, d.as);
  for (const ChildDescriptor& d : moves) {
    const int copy = fcntl(d.fd, F_DUPFD_CLOEXEC, highest + 1);
    copies.push_back(copy);
    posix_spawn_file_actions_adddup2(&setup.actions, copy, d.as);
  }
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, highest + 1);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = childEnvironment(limits);
  std::vector<char*> argp = pointers(argv), envp = pointers(env);
  pid_t pid = -1;
  const bool copied = std::find(copies.begin(), copies.end(), -1) == copies.end();
  const int failed = copied ? posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes,
                                          argp.data(), envp.data())
                            : errno;
  for (int copy : copies)
    if (copy >= 0) close(copy);
  close(pipeEnds[1]);
  if (failed != 0) {
    close(pipeEnds[0]);
    problem = program + " could not be started: " + std::strerror(failed);
    return false;
  }
  pid_ = pid;
  messages_ = aboveStandardDescriptors(pipeEnds[0]);
  fcntl(messages_, F_SETFL, O_NONBLOCK);
  pidfd_ = aboveStandardDescriptors(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  limits_ = limits;
  deadlineMs_ = limits.wallSeconds > 0 ? nowMs() + int64_t{limits.wallSeconds} * 1000 : 0;
  return true;
}

ChildEnd Child::reap(bool kill, const std::string& why) {
  ChildEnd end;
  if (pid_ <= 0) return end;
  if (kill) ::kill(pid_, SIGKILL);
  int status = 0;
  rusage usage{};
  while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (!why.empty())
    end.failure = why;
  else if (WIFSIGNALED(status))
    end.failure = describeSignal(WTERMSIG(status), usage, limits_);
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    end.failure = describeExit(WIFEXITED(status) ? WEXITSTATUS(status) : -1, limits_);
  return end;
}

namespace {

// True once the child has ended (it stays to be reaped).
bool hasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

}  // namespace

bool Child::overBeforeItsEnd(const ChildCancel* cancel, ChildEnd& end) {
  if (cancel && cancel->cancelled()) {
    end = ChildEnd{};
    end.cancelled = true;
    end.failure = "was stopped";
    if (pid_ > 0) ::kill(pid_, SIGKILL);  // reaped in the background once it has gone
    return true;
  }
  if (deadlineMs_ && deadlineMs_ <= nowMs()) {
    end = reap(true, "did not finish within " + std::to_string(limits_.wallSeconds) + " s");
    return true;
  }
  return false;
}

void Child::pollOnce(int messages, const ChildCancel* cancel) const {
  pollfd ready[3] = {
      {pidfd_, POLLIN, 0}, {cancel ? cancel->descriptor() : -1, POLLIN, 0}, {messages, POLLIN, 0}};
  const int64_t left = deadlineMs_ ? deadlineMs_ - nowMs() + 1 : INT_MAX;
  // Without a descriptor to wake it, the wait looks again every 10 ms.
  const bool blind = pidfd_ < 0 || (cancel && cancel->descriptor() < 0);
  const int wait = blind ? 10 : static_cast<int>(std::clamp<int64_t>(left, 0, INT_MAX));
  if (poll(ready, 3, wait) < 0 && errno != EINTR)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

ChildEnd Child::waitForReport(const ChildListener& listen, const ChildCancel* cancel) {
  ChildEnd end;
  while (!overBeforeItsEnd(cancel, end)) {
    pollOnce(messages_, cancel);
    ChildHeard heard = ChildHeard::kGoOn;
    // The end is looked at before the pipe: all that an ended child wrote is in the pipe by
    // then, so a report sent just before the end is read, never taken for its absence.
    const bool ended = hasEnded(pid_);
    // A report is taken before an end: a child that reported and then ended has done both.
    if (messages_ >= 0 && !drain(messages_, listen, heard)) {
      close(messages_);
      messages_ = -1;
    }
    if (heard == ChildHeard::kReported) {
      end.reported = true;
      return end;
    }
    if (heard == ChildHeard::kGarbled) return reap(true, "sent messages of no known form");
    if (ended) {
      end = reap(false, "");
      if (end.failure.empty()) end.failure = "ended without a result (exit status 0)";
      return end;
    }
  }
  return end;
}

ChildEnd Child::waitForEnd(const ChildCancel* cancel) {
  ChildEnd end;
  while (!overBeforeItsEnd(cancel, end)) {
    if (pid_ <= 0 || hasEnded(pid_)) return reap(false, "");
    pollOnce(-1, cancel);
  }
  return end;
}

bool enterChild() {
  const std::string limits = environmentValue(kLimitsVariable);
  unsetenv(kLimitsVariable);
  char* at = nullptr;
  const long parent = std::strtol(limits.c_str(), &at, 10);
  const long cpu = std::strtol(at, &at, 10);
  const unsigned long long addressSpace = std::strtoull(at, &at, 10);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (parent <= 0 || getppid() != static_cast<pid_t>(parent)) return false;
  // A fault ends the child as the kernel ends it, whatever handler a runtime put in place.
  for (int signal : kFaultSignals) std::signal(signal, SIG_DFL);
  setLimit(RLIMIT_CORE, 0, 0);
  if (cpu > 0) setLimit(RLIMIT_CPU, static_cast<rlim_t>(cpu), static_cast<rlim_t>(cpu) + 1);
  capAddressSpace(addressSpace);
  std::set_new_handler(outOfMemory);
  return true;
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

void letGoInBackground(std::function<void()> release) {
  runCounted(std::move(release));
}

void waitForEndingChildren() {
  Reapers& r = reapers();
  std::unique_lock<std::mutex> hold(r.lock);
  r.none.wait(hold, [&] { return r.running == 0; });
}

SharedFile::SharedFile(const char* name, int pieces) {
  for (int k = 0; k < pieces; ++k) {
    const int fd = aboveStandardDescriptors(memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (fd < 0) {
      problem_ = std::strerror(errno);
      for (int made : fds_) close(made);
      fds_.clear();
      return;
    }
    fds_.push_back(fd);
  }
}

SharedFile SharedFile::adopt(int firstFd, int mostPieces) {
  SharedFile file;
  for (int fd = firstFd; firstFd >= 0 && fd - firstFd < mostPieces; ++fd) {
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) break;
    file.fds_.push_back(fd);
  }
  if (!file.ok()) file.problem_ = "no such descriptor";
  return file;
}

SharedFile::SharedFile(SharedFile&& other) noexcept
    : fds_(std::move(other.fds_)), problem_(std::move(other.problem_)) {
  other.fds_.clear();
}

SharedFile::~SharedFile() {
  for (int fd : fds_) close(fd);
}

std::vector<uint64_t> SharedFile::lengths() const {
  std::vector<uint64_t> out;
  for (int fd : fds_) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return {};
    out.push_back(static_cast<uint64_t>(info.st_size));
  }
  return out;
}

int64_t SharedFile::size() const {
  const std::vector<uint64_t> pieces = lengths();
  if (pieces.empty()) return -1;
  uint64_t total = 0;
  for (uint64_t length : pieces) total += length;
  return static_cast<int64_t>(total);
}

int64_t SharedFile::storedBytes() const {
  if (fds_.empty()) return -1;
  int64_t total = 0;
  for (int fd : fds_) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return -1;
    total += static_cast<int64_t>(info.st_blocks) * 512;
  }
  return total;
}

bool SharedFile::resize(uint64_t bytes) {
  const std::vector<uint64_t> pieces = lengths();
  if (pieces.empty()) return false;
  // The piece the new end falls in (growing: the last that holds anything) takes the change;
  // those after it are emptied.
  size_t last = 0;
  uint64_t start = 0, lastStart = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (pieces[k] > 0 || k == 0) last = k, lastStart = start;
    if (bytes < start + pieces[k]) {
      last = k;
      lastStart = start;
      break;
    }
    start += pieces[k];
  }
  for (size_t k = last + 1; k < pieces.size(); ++k)
    if (pieces[k] > 0 && ftruncate(fds_[k], 0) != 0) return false;
  return ftruncate(fds_[last], static_cast<off_t>(bytes - lastStart)) == 0;
}

bool SharedFile::cut(const std::vector<uint64_t>& ends) {
  if (fds_.empty() || ends.size() > fds_.size()) return false;
  uint64_t start = 0;
  for (size_t k = 0; k < fds_.size(); ++k) {
    const uint64_t end = k < ends.size() ? ends[k] : start;
    if (end < start || ftruncate(fds_[k], static_cast<off_t>(end - start)) != 0) return false;
    start = end;
  }
  return true;
}

bool SharedFile::write(uint64_t offset, const void* data, size_t bytes) {
  const int64_t length = size();
  if (length < 0) return false;
  if (offset + bytes > static_cast<uint64_t>(length) && !resize(offset + bytes)) return false;
  const auto* from = static_cast<const uint8_t*>(data);
  return forEachShare(fds_, lengths(), offset, bytes,
                      [&](int fd, uint64_t at, uint64_t fileAt, uint64_t n) {
                        return writeAllAt(fd, static_cast<int64_t>(at), from + (fileAt - offset),
                                          static_cast<size_t>(n));
                      });
}

bool SharedFile::read(uint64_t offset, void* data, size_t bytes) const {
  auto* to = static_cast<char*>(data);
  return forEachShare(fds_, lengths(), offset, bytes,
                      [&](int fd, uint64_t at, uint64_t fileAt, uint64_t n) {
                        return whole(to + (fileAt - offset), at, static_cast<size_t>(n),
                                     [fd](char* p, size_t left, off_t where) {
                                       return pread(fd, p, left, where);
                                     });
                      });
}

void* SharedFile::map(uint64_t offset, size_t bytes, Mapping use) const {
  if (bytes == 0 || fds_.empty()) return nullptr;
  const int protection = use == Mapping::kRead ? PROT_READ : PROT_READ | PROT_WRITE;
  const int sharing = use == Mapping::kCopy ? MAP_PRIVATE : MAP_SHARED;
  if (fds_.size() == 1) {
    void* p = mmap(nullptr, bytes, protection, sharing, fds_[0], static_cast<off_t>(offset));
    return p == MAP_FAILED ? nullptr : p;
  }
  // The region is taken first, then each piece mapped into its place; what lies past the end
  // of the file stays unreadable, as the pages past a file's end are.
  void* region = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) return nullptr;
  auto* base = static_cast<uint8_t*>(region);
  const uint64_t page = pageBytes();
  const std::vector<uint64_t> pieces = lengths();
  uint64_t start = 0;
  bool mapped = !pieces.empty();
  for (size_t k = 0; mapped && k < pieces.size() && start < offset + bytes; ++k) {
    const uint64_t from = std::max(offset, start);
    const uint64_t to = std::min<uint64_t>(offset + bytes, start + pieces[k]);
    if (from < to) {
      mapped = (from - offset) % page == 0 && (from - start) % page == 0 &&
               mmap(base + (from - offset), to - from, protection, sharing | MAP_FIXED, fds_[k],
                    static_cast<off_t>(from - start)) != MAP_FAILED;
    }
    start += pieces[k];
  }
  if (!mapped) {
    munmap(region, bytes);
    return nullptr;
  }
  return region;
}

bool SharedFile::seal(std::string& problem) {
  if (fds_.empty()) {
    problem = "no such file";
    return false;
  }
  // A file sealed already (every piece against writes, shrinking and growth) needs no threads.
  if (std::all_of(fds_.begin(), fds_.end(), [](int fd) { return sealedFor(fd) == 0; }))
    return true;
  // A seal against writes first looks at every page of the file: the pieces are sealed on
  // several threads at once.
  std::vector<int> failures(fds_.size(), 0);
  const int parts = std::min<int>(kSealThreads, static_cast<int>(fds_.size()));
  runParts(parts, [&](int part) {
    for (size_t k = static_cast<size_t>(part); k < fds_.size(); k += static_cast<size_t>(parts))
      failures[k] = sealOne(fds_[k]);
  });
  for (int why : failures) {
    if (why == 0) continue;
    problem = why == EBUSY ? "it is still mapped for writing" : std::strerror(why);
    return false;
  }
  return true;
}

void unmapShared(void* data, size_t bytes) {
  if (data) munmap(data, bytes);
}

int descriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > INT_MAX ? INT_MAX
                                                                       : static_cast<int>(limit.rlim_cur);
}

size_t pageBytes() {
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<size_t>(page) : 4096;
}

int aboveStandardDescriptors(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

}  // namespace platform
