// The real viewer under valgrind memcheck: start-up, frames, the menu, a resize, a walk and
// Escape. Fails on every error that has the viewer's own code on a stack, and on every block
// the viewer's own code allocated and lost; errors wholly inside the libraries are left to the
// suppression file, each with its reason.
// gtest first: X11 defines macros (None, Bool) that clash with its names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/keysym.h>
// clang-format on

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/viewer_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/valgrind_report.h"

namespace fs = std::filesystem;

namespace {

// Everything runs some fifty times slower under valgrind.
constexpr double kStartSeconds = 240.0;
constexpr double kStepSeconds = 60.0;
constexpr double kExitSeconds = 240.0;
constexpr int kRightButton = 3, kLeftButton = 1;
constexpr int kResizedWidth = 400, kResizedHeight = 260;

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A start script in the program folder: valgrind with its report in `xml`, then the viewer.
std::string writeLauncher(const TempDir& dir, const std::string& viewer, const std::string& xml) {
  const std::string launcher = dir.file("memcheck-viewer");
  std::ofstream out(launcher);
  out << "#!/bin/sh\nexec valgrind --tool=memcheck --xml=yes --xml-file='" << xml
      << "' --num-callers=64 --track-origins=yes --leak-check=full"
         " --show-leak-kinds=definite --errors-for-leak-kinds=definite"
         " --suppressions='"
      << MEMCHECK_SUPPRESSIONS << "' '" << viewer << "'\n";
  out.close();
  fs::permissions(launcher, fs::perms::owner_all);
  return launcher;
}

}  // namespace

TEST(ViewerMemcheck, NoErrorInTheProgramsOwnCode) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir dir;
  copyDefaultScene(dir.path());
  const std::string viewer = fs::canonical(dir.path()).string() + "/texcoord-viewer";
  fs::copy_file(VIEWER_BINARY, viewer, fs::copy_options::overwrite_existing);
  const std::string xml = dir.file("memcheck.xml");
  ViewerProcess process(display, dir.path(), writeLauncher(dir, viewer, xml));

  // Start-up and the first frames: the scene is drawn.
  ASSERT_TRUE(process.waitForWindow(kStartSeconds)) << process.stderrText();
  ASSERT_TRUE(process.waitForPixelsOtherThan(kClearColour, 1000, kStartSeconds))
      << process.stderrText();

  // The menu: open it and choose its first item (Lighting).
  process.click(kRightButton, 60, 60);
  ViewerProcess::Popup menu;
  ASSERT_TRUE(process.waitForPopup(kStepSeconds, &menu));
  int wx = 0, wy = 0;
  process.rootPosition(wx, wy);
  process.click(kLeftButton, menu.x + menu.width / 2 - wx, menu.y + menu.height / 4 - wy);
  ASSERT_TRUE(process.waitForPopupClosed(kStepSeconds)) << "the menu stayed open";

  // A resize, drawn at the new size; then a walk forward that changes the view.
  process.resizeWindow(kResizedWidth, kResizedHeight);
  RgbImage resized;
  ASSERT_TRUE(process.waitForSteadyImage(kStepSeconds, resized, kResizedWidth, kResizedHeight));
  process.pressKey(XK_w);
  RgbImage walked;
  bool moved = false;
  for (double start = steadySeconds(); !moved && steadySeconds() - start < kStepSeconds;) {
    walked = process.grab();
    moved = walked.width == resized.width && walked.rgb != resized.rgb;
    if (!moved && !process.waitForFrames(1, kStepSeconds)) break;
  }
  process.releaseKey(XK_w);
  EXPECT_TRUE(moved) << "holding W never changed the view";

  process.tapKey(XK_Escape);
  int status = -1;
  ASSERT_TRUE(process.waitForExit(kExitSeconds, status)) << "no exit after Escape";
  EXPECT_EQ(status, 0) << process.stderrText();

  const std::string report = readFile(xml);
  ASSERT_NE(report.find("</valgrindoutput>"), std::string::npos)
      << "valgrind wrote no complete report to " << xml << "\n"
      << process.stderrText();
  for (const std::string& error : errorsInProgram(report, viewer)) ADD_FAILURE() << error;
}
