// child_probe: a child program for the child-process tests. It takes up its limits as every
// child does, then behaves as its first argument says; "R" on its message pipe is its report.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/child_process.h"

namespace {

// The descriptor a probe is handed its shared file at.
constexpr int kShared = 4;

int report() {
  return write(platform::kChildMessages, "R", 1) == 1 ? 0 : 1;
}

bool isDevNull(int fd) {
  struct stat of {
  }, null{};
  return fstat(fd, &of) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(of.st_mode) &&
         of.st_rdev == null.st_rdev;
}

// 0 when descriptors 0 to 2 are the null device, `handed` (or none) is open and nothing else
// is, no core file is written and the CPU bound is `cpu` seconds.
int probe(int handed, rlim_t cpu) {
  if (!isDevNull(0) || !isDevNull(1) || !isDevNull(2)) return 11;
  for (int fd = 4; fd < 1024; ++fd)
    if (fd != handed && fcntl(fd, F_GETFD) >= 0) return 12;
  if (handed >= 0 && fcntl(handed, F_GETFD) < 0) return 13;
  rlimit core{}, limit{};
  getrlimit(RLIMIT_CORE, &core);
  getrlimit(RLIMIT_CPU, &limit);
  if (core.rlim_cur != 0 || limit.rlim_cur != cpu) return 14;
  return report();
}

int mapShared() {
  platform::SharedFile file = platform::SharedFile::adopt(kShared);
  const size_t page = platform::pageBytes();
  if (!platform::widenChildAddressSpace(2 * page) || !file.resize(2 * page)) return 21;
  auto* mapped = static_cast<char*>(file.map(page, page, platform::Mapping::kWrite));
  if (!mapped) return 22;
  std::strcpy(mapped, "mapped by the child");
  platform::unmapShared(mapped, page);
  return file.write(0, "written", 8) ? report() : 23;
}

}  // namespace

int main(int argc, char** argv) {
  if (!platform::enterChild()) return platform::kChildOrphaned;
  const std::string what = argc > 1 ? argv[1] : "";
  const std::string arg = argc > 2 ? argv[2] : "";
  if (what == "segv") std::raise(SIGSEGV);
  if (what == "abort") std::abort();
  if (what == "exit") return std::atoi(arg.c_str());
  if (what == "report") return report();
  // A note of how far it is ("p"), then the report and the end straight after.
  if (what == "note-report") return write(platform::kChildMessages, "p", 1) == 1 ? report() : 1;
  if (what == "garble") return write(platform::kChildMessages, "?", 1) == 1 ? 0 : 1;
  if (what == "hang") pause();
  if (what == "spin") {
    volatile bool spin = true;
    while (spin) {
    }
  }
  if (what == "allocate")
    for (;;) static_cast<volatile char*>(new char[1 << 20])[0] = 1;
  if (what == "probe") return probe(arg.empty() ? -1 : kShared, argc > 3 ? std::atoi(argv[3]) : 0);
  if (what == "map") return mapShared();
  if (what == "hold") {
    // Reports while holding 256 MiB, then takes its time to end.
    static std::vector<char> held(size_t{256} << 20, 1);
    const int status = report();
    usleep(200 * 1000);
    return held.back() == 1 ? status : 1;
  }
  return 99;
}
