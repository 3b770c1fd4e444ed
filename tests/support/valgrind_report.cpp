/*
 * Picks one program's errors out of a memcheck XML report by plain tag search. Each error's text
 * is cut out first, then searched again for its kind, frames and message, so no lookup strays into
 * the next error.
 */
#include "tests/support/valgrind_report.h"

#include <sstream>

namespace {

// Every text between `open` and `close` tags in `xml`, in order.
std::vector<std::string> elements(const std::string& xml, const std::string& tag) {
  // The brackets are part of the search: "what" does not match "xwhat", and a tag with attributes
  // is not found.
  const std::string open = "<" + tag + ">", close = "</" + tag + ">";
  std::vector<std::string> found;
  for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
    const size_t begin = at + open.size();
    const size_t end = xml.find(close, begin);
    // An element with no closing tag ends the search, keeping those already found.
    if (end == std::string::npos) break;
    found.push_back(xml.substr(begin, end - begin));
    at = end + close.size();
  }
  return found;
}

std::string firstOr(const std::vector<std::string>& values, const std::string& fallback) {
  return values.empty() ? fallback : values.front();
}

}  // namespace

std::vector<std::string> errorsInProgram(const std::string& xml, const std::string& program) {
  std::vector<std::string> ours;
  for (const std::string& error : elements(xml, "error")) {
    std::ostringstream told;
    const std::string kind = firstOr(elements(error, "kind"), "?");
    // A leak is ours when our code made the block; libraries' caches live until the process
    // ends, which ends with no clean-up.
    const bool leak = kind.rfind("Leak_", 0) == 0;
    bool inProgram = false, allocator = true;
    for (const std::string& frame : elements(error, "frame")) {
      const std::string obj = firstOr(elements(frame, "obj"), "?");
      const bool ours = obj == program;
      // Tested before `allocator` is updated, so a leak's first frame outside vgpreload still
      // counts: malloc, program is ours; malloc, library, program is not.
      if (!leak || allocator) inProgram = inProgram || ours;
      allocator = allocator && obj.find("vgpreload") != std::string::npos;
      told << "\n  " << (ours ? "* " : "  ") << firstOr(elements(frame, "fn"), "?") << " ("
           << (ours ? firstOr(elements(frame, "file"), "?") + ":" +
                          firstOr(elements(frame, "line"), "?")
                    : obj)
           << ")";
    }
    // Leak records hold their message in a text element within xwhat.
    const std::string what = firstOr(elements(error, "what"), firstOr(elements(error, "text"), ""));
    if (inProgram) ours.push_back(kind + ": " + what + told.str());
  }
  return ours;
}
