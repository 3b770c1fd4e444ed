/*
 * Turns changes in a watched folder into reloads of the scene. Each call of reloadOnSave drains
 * the watch, passes the entries through changeCounts and restamps the timer for those that count;
 * once reloadDue finds the folder quiet long enough, it reloads. watchScene starts this state
 * afresh for another path, and the model name it stores picks the rule changeCounts applies.
 */
#include "app/scene_watch.h"

#include "app/frmMain.h"
#include "platform/clock.h"
#include "platform/file_watch.h"
#include "platform/files.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool startsWith(const std::string& text, const std::string& head) {
  return text.compare(0, head.size(), head) == 0;
}

}  // namespace

bool changeCounts(const std::string& entry, const std::string& modelName) {
  if (entry.empty()) return true;
  const std::string name = lower(entry);
  if (modelName.empty()) return endsWith(name, ".sng") || endsWith(name, ".tga");
  // Tested before the exclusions, so a model whose own name starts with "." or ends in ".tmp"
  // still reloads.
  if (entry == modelName) return true;
  if (name == "log.txt" || startsWith(name, "texcoord-viewer-")) return false;
  if (startsWith(name, ".") || startsWith(name, "#") || endsWith(name, "~") ||
      endsWith(name, ".swp") || endsWith(name, ".tmp") || endsWith(name, ".part"))
    return false;
  return true;
}

WatchTimer noteChange(WatchTimer timer, uint32_t nowMs) {
  timer.pending = true;
  timer.lastChangeMs = nowMs;
  return timer;
}

// With the last change at tick 4294967290 and now at 194, the difference is 6 + 194 = 200, so the
// reload is due.
bool reloadDue(const WatchTimer& timer, uint32_t nowMs) {
  // Unsigned difference: right across the tick count's wrap.
  return timer.pending && static_cast<uint32_t>(nowMs - timer.lastChangeMs) >= kWatchQuietMs;
}

// The frame loop's side: a watch on the folder of what is shown, polled once a frame.

void frmMain::watchScene() {
  platform::closeWatch(folderWatch);
  folderWatch = nullptr;
  // A change still pending from the previous folder must not reload the new scene.
  watchTimer = WatchTimer{};
  const std::string path = scenePath.empty() ? programFolder : scenePath;
  std::string error;
  const bool isModel = platform::inspectPath(path, error) == platform::PathKind::kFile;
  watchedModel = isModel ? platform::lastComponent(path) : std::string();
  const std::string parent = platform::parentFolder(path);
  // A bare "cube.obj" has no parent part; its folder is the current one.
  const std::string folder = !isModel ? path : parent.empty() ? "." : parent;
  folderWatch = platform::watchFolder(folder, error);
  if (!folderWatch) writeLog("Watch(" + folder + "): " + error + "; reload with F5");
}

void frmMain::reloadOnSave() {
  const uint32_t now = platform::tickCount();
  for (const std::string& entry : platform::changedEntries(folderWatch))
    if (changeCounts(entry, watchedModel)) watchTimer = noteChange(watchTimer, now);
  if (!reloadDue(watchTimer, now)) return;
  // Cleared before the reload, so one burst of changes asks for one reload.
  watchTimer = WatchTimer{};
  reloadScene();
}
