// Watching a folder for files being written, renamed into place or removed (inotify).
#pragma once

#include <string>
#include <vector>

namespace platform {

struct FolderWatch;

// Starts watching `folder`; null with the reason in `error` when it cannot be watched.
FolderWatch* watchFolder(const std::string& folder, std::string& error);
// The names of the entries in the folder that changed since the last call, in the order the
// changes came, repeats included; an empty name where so many came that some were lost.
// Empty at once when nothing changed. Never waits.
std::vector<std::string> changedEntries(FolderWatch* watch);
// Stops watching and frees the watch; null does nothing.
void closeWatch(FolderWatch* watch);

}  // namespace platform
