// An import's progress on a terminal: one line, rewritten in place as the percent rises.
#pragma once

#include <string>

// What to write for `fraction` (0 to 1) of the import of `name` done: the whole line again from
// its start once the whole percent has risen above `shown`, which then holds it; nothing
// otherwise. `shown` starts below 0.
std::string terminalProgress(const std::string& name, float fraction, int& shown);

// Takes the progress line away once the import has ended, so what follows starts clean.
inline constexpr const char* kTerminalProgressEnd = "\r\033[K";
