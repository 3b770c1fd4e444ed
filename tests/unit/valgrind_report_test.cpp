/*
 * Feeds hand-built Valgrind XML to errorsInProgram and checks which errors it puts down to the
 * program. The helpers turn lists of frames into stacks and stacks into errors; the table tries
 * one error at a time, and the last check puts two in one text to test count and order.
 */
#include "tests/support/valgrind_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kProgram = "/tmp/scene/texcoord-viewer";
constexpr const char* kAllocator = "/usr/libexec/valgrind/vgpreload_memcheck-amd64-linux.so";
constexpr const char* kLibrary = "/usr/lib/x86_64-linux-gnu/libfltk.so.1.3";

struct Frame {
  const char* obj;
  const char* fn;
};

// Address, file and line are the same in each frame, so cases differ by object and function alone.
std::string stack(const std::vector<Frame>& frames) {
  std::string xml = "<stack>";
  for (const Frame& f : frames)
    xml += std::string("<frame><ip>0x1</ip><obj>") + f.obj + "</obj><fn>" + f.fn +
           "</fn><file>a.cpp</file><line>7</line></frame>";
  return xml + "</stack>";
}

std::string error(const char* kind, const std::vector<std::vector<Frame>>& stacks) {
  std::string xml = std::string("<error><unique>0x0</unique><kind>") + kind + "</kind>";
  // rfind from position 0 matches at the start only, which makes it a prefix test. Leaks carry
  // their text inside xwhat, other errors in what.
  xml += std::string(kind).rfind("Leak_", 0) == 0 ? "<xwhat><text>8 bytes lost</text></xwhat>"
                                                  : "<what>Invalid read of size 4</what>";
  for (const auto& s : stacks) xml += stack(s);
  return xml + "</error>";
}

}  // namespace

TEST(ValgrindReport, AnErrorIsOursWithOurFrameOnAnyStackAndALeakWhenWeMadeTheBlock) {
  // Frames are listed innermost first: {library, ours} is our code calling into the library.
  const Frame ours{kProgram, "setPixelFormat"}, library{kLibrary, "Fl_Gl_Choice::find"};
  const Frame alloc{kAllocator, "malloc"};
  struct Case {
    const char* name;
    std::string xml;
    // For a leak the frame next to the allocator decides, so {alloc, library, ours} is not ours.
    bool ours;
  } cases[] = {
      {"a read in our code", error("InvalidRead", {{ours}}), true},
      {"a read in a library we called", error("InvalidRead", {{library, ours}}), true},
      {"a read in a library, the block freed by us", error("InvalidRead", {{library}, {ours}}),
       true},
      {"wholly inside libraries", error("InvalidRead", {{library, library}}), false},
      {"a block we allocated and lost", error("Leak_DefinitelyLost", {{alloc, ours}}), true},
      {"a library's block, allocated on our call",
       error("Leak_DefinitelyLost", {{alloc, library, ours}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string report = "<valgrindoutput>" + c.xml + "</valgrindoutput>";
    const std::vector<std::string> found = errorsInProgram(report, kProgram);
    // Stops before found[0] is read from an empty list.
    ASSERT_EQ(found.size(), c.ours ? 1u : 0u);
    if (c.ours) {
      // The star has to mark our frame even when a library frame stands before it.
      EXPECT_NE(found[0].find("* " + std::string(ours.fn) + " (a.cpp:7)"), std::string::npos)
          << found[0];
    }
  }
  // Every error of a report is looked at, in order.
  const std::string two = error("InvalidRead", {{ours}}) + error("UninitCondition", {{ours}});
  // This text has no root element, so errors must be found without one.
  const std::vector<std::string> found = errorsInProgram(two, kProgram);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].rfind("UninitCondition: ", 0), 0u) << found[1];
}
