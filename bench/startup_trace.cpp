// Linked into the measuring build of the viewer only: writes the steady-clock time at the end
// of each start-up phase to stderr as "mark PHASE SECONDS", up to the first swapped frame.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/startup_marks.h"

namespace {

constexpr const char* kLastPhase = "frame_swap";

void writeMark(const char* phase) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  char line[128];
  const int n = std::snprintf(line, sizeof line, "mark %s %.6f\n", phase, seconds);
  // One write a mark: stdio's buffer would hold them back until the process ends.
  if (n > 0 && ::write(STDERR_FILENO, line, static_cast<size_t>(n)) < 0) return;
  if (std::strcmp(phase, kLastPhase) == 0) setStartupRecorder(nullptr);
}

// Set before main runs, so that the first mark is the time main was reached.
const bool recorderSet = [] {
  setStartupRecorder(writeMark);
  writeMark("main");
  return true;
}();

}  // namespace
