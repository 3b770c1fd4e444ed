// Reading valgrind memcheck's XML report (--xml=yes).
#pragma once

#include <string>
#include <vector>

// The errors of the report that are the program's: a frame of `program` (its path as valgrind
// names the object) on any stack of the error, or for a leak, a block `program` itself
// allocated. Each is told with its kind, what valgrind says, and its frames, the program's own
// marked *.
std::vector<std::string> errorsInProgram(const std::string& xml, const std::string& program);
