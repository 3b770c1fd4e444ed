// The user's folders as the XDG user-dirs configuration names them.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The folder that `key` (for example "XDG_PICTURES_DIR") is set to in the text of a
// user-dirs.dirs file: the last valid assignment, with "$HOME" replaced by `home`. Only values
// that start with "$HOME" or "/" and hold no control character are valid; none gives nullopt.
// The file is read as the shell would read these lines, but nothing in it is run.
std::optional<std::string> userDirFromConfig(const std::string& configText, const std::string& key,
                                             const std::string& home);

// The home folder of `homeVariable` ($HOME) when it is an absolute path, else the password
// database's `passwordEntry` when that is; empty when neither is. An empty or relative HOME
// would put files wherever the program was started.
std::string homeFolderFrom(const std::string& homeVariable, const std::string& passwordEntry);

// The user's home folder by homeFolderFrom. It asks the password database, which is not for
// other threads: found once at start-up and handed to whatever needs it.
std::string homeFolder();

// Where pictures go: the XDG pictures folder from $XDG_CONFIG_HOME/user-dirs.dirs (default
// ~/.config under `home`) when it is an existing folder the user can write to, else `home`
// (empty when there is none).
std::string picturesFolder(const std::string& home);

// The user's cache folder: $XDG_CACHE_HOME when it is absolute, else `home`/.cache; empty when
// there is no home to put it in.
std::string cacheFolder(const std::string& home);

}  // namespace platform
