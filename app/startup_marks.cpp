/*
 * Passes each phase name to one shared recorder, or drops it while none is set.
 */
#include "app/startup_marks.h"

namespace {
StartupRecorder startupRecorder = nullptr;
}

void setStartupRecorder(StartupRecorder recorder) {
  startupRecorder = recorder;
}

void markStartup(const char* phase) {
  if (startupRecorder) startupRecorder(phase);
}
