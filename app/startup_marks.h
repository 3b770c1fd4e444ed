// Marks at the end of each start-up phase, so that a measuring build can see where the time
// to the first frame goes. Nothing is recorded unless a recorder has been set.
#pragma once

// Receives the name of each phase as it ends.
using StartupRecorder = void (*)(const char* phase);

void setStartupRecorder(StartupRecorder recorder);

// Reports that `phase` has just ended; costs one test when no recorder is set.
void markStartup(const char* phase);
