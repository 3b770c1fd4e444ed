// Text on its way to the log or a terminal.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// `text` with every control character and every byte that is not part of valid UTF-8 written
// as an escape ("\n", "\t", "\x1b"), so that a path, a model's name or a library's message
// stays one line of plain text: it can neither start a line of its own nor steer a terminal.
std::string printableText(const std::string& text);

// Writes `prefix` and the printable form of `message` as one line on `out`.
void printLine(std::FILE* out, const char* prefix, const std::string& message);

}  // namespace platform
