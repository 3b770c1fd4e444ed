// Reloading the scene shown when its files change: which changes count, and when to reload.
#pragma once

#include <cstdint>
#include <string>

// Changes this close together are one save: the reload waits this long after the last.
inline constexpr uint32_t kWatchQuietMs = 200;

// True when a change to `entry` of the watched folder can change what is shown: for a scene
// folder its geometry and texture files, for a model (`modelName` not empty) anything beside it
// but the program's own files and an editor's hidden or temporary ones. An empty `entry`
// (changes lost) always counts.
bool changeCounts(const std::string& entry, const std::string& modelName);

// Changes seen and not yet reloaded, by the tick of the last one.
struct WatchTimer {
  bool pending = false;
  uint32_t lastChangeMs = 0;
};

// A change came at `nowMs`.
WatchTimer noteChange(WatchTimer timer, uint32_t nowMs);
// True once kWatchQuietMs have passed since the last change of a pending reload.
bool reloadDue(const WatchTimer& timer, uint32_t nowMs);
