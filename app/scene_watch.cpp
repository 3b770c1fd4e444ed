#include "app/scene_watch.h"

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

bool reloadDue(const WatchTimer& timer, uint32_t nowMs) {
  // Unsigned difference: right across the tick count's wrap.
  return timer.pending && static_cast<uint32_t>(nowMs - timer.lastChangeMs) >= kWatchQuietMs;
}
