// The text/uri-list a file manager drops: one URI a line.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The local paths in a dropped list, in order: file: URIs on this machine (host empty or
// "localhost") with %XX escapes decoded, and bare absolute paths. Comments, blank lines, a path
// that holds a NUL byte, raw or as %00, and every other URI are passed over.
std::vector<std::string> pathsFromUriList(const std::string& text);

}  // namespace platform
