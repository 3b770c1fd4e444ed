// The user's folders as the XDG user-dirs configuration names them.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The folder that `key` (for example "XDG_PICTURES_DIR") is set to in the text of a
// user-dirs.dirs file: the last valid assignment, with "$HOME" replaced by `home`. Only values
// that start with "$HOME" or "/" are valid; none gives nullopt. The file is read as the shell
// would read these lines, but nothing in it is run.
std::optional<std::string> userDirFromConfig(const std::string& configText, const std::string& key,
                                             const std::string& home);

// The user's home folder: $HOME, else the password database's entry; empty when neither says.
std::string homeFolder();

// Where pictures go: the XDG pictures folder from $XDG_CONFIG_HOME/user-dirs.dirs (default
// ~/.config) when it is an existing folder the user can write to, else the home folder.
std::string picturesFolder();

// The user's cache folder: $XDG_CACHE_HOME when it is absolute, else ~/.cache; empty when there
// is no home to put it in.
std::string cacheFolder();

}  // namespace platform
