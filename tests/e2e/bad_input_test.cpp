// Bad input that needs the real program: broken textures, broken geometry and a log that
// cannot be written, a few representative scenes in one viewer run each. The program must
// start, keep drawing, report each problem on stderr, and end on Escape with status 0.
// gtest first: X11 defines macros (None, Bool) that clash with its names.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/e2e/viewer_harness.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr double kStartSeconds = 10.0;
constexpr double kRunSeconds = 1.0;
constexpr double kExitSeconds = 5.0;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct BadScene {
  const char* name;
  // Lays the scene out in the program folder (the default scene is there already).
  std::function<void(const TempDir&)> prepare;
  // Lines stderr must hold; "@" stands for the program folder.
  std::vector<std::string> stderrLines;
  // Whether anything but the clear colour and the read-out must be drawn.
  bool drawsGeometry;
};

void replaceWithFolder(const TempDir& dir, const char* name) {
  fs::remove(dir.file(name));
  fs::create_directory(dir.file(name));
}

void replaceWithFifo(const TempDir& dir, const char* name) {
  fs::remove(dir.file(name));
  ASSERT_EQ(mkfifo(dir.file(name).c_str(), 0644), 0);
}

std::vector<uint8_t> floats(std::vector<float> v) {
  return bytesOf(v);
}

std::vector<BadScene> badScenes() {
  return {
      {"textures that are a folder, a FIFO and a short file; the log a full disk",
       [](const TempDir& d) {
         replaceWithFolder(d, "wall.tga");
         replaceWithFifo(d, "ground.tga");
         d.write("roof.tga", std::vector<uint8_t>(10, 2));
         fs::create_symlink("/dev/full", d.file("Log.txt"));
       },
       {"texcoord-viewer: LoadTextureTGA(@/wall.tga): is a folder, not a file",
        "texcoord-viewer: LoadTextureTGA(@/ground.tga): not a regular file",
        "texcoord-viewer: LoadTextureTGA(@/roof.tga): only 10 bytes, fewer than the 18 of a TGA "
        "header",
        "(not written to @/Log.txt: is a device, not a regular file)"},
       true},
      {"the log a FIFO that no process reads: the viewer neither waits for it nor writes it",
       [](const TempDir& d) {
         fs::remove(d.file("wall.tga"));
         replaceWithFifo(d, "Log.txt");
       },
       {"texcoord-viewer: Texture Lost: @/wall.tga",
        "(not written to @/Log.txt: is a FIFO, not a regular file)"},
       true},
      {"odd floats, wild slots and a FIFO for normals; textures missing; the log a folder",
       [](const TempDir& d) {
         // Two big triangles across the view, one of each winding, so one survives culling;
         // then triangles of NaN, infinities and 1e38.
         d.write("Vertices.sng", floats({0,    -200, -200, 0,    200,   0,   0,     -200,   200,  //
                                         0,    -200, -200, 0,    -200,  200, 0,     200,    0,    //
                                         kNaN, 1,    2,    kInf, -kInf, 3,   1e38f, -1e38f, 0}));
         d.write("TexCoords.sng", floats({kNaN, kInf, -1e38f, 1e38f}));
         // The two big triangles in one batch; a slot change at every vertex of the odd one.
         d.write("TextureId.sng", bytesOf(std::vector<int32_t>{
                                      0, 0, 0, 0, 0, 0, 256, std::numeric_limits<int32_t>::max(),
                                      std::numeric_limits<int32_t>::min()}));
         replaceWithFifo(d, "Normals.sng");
         for (const char* t : {"wall.tga", "ground.tga", "roof.tga"}) fs::remove(d.file(t));
         fs::create_directory(d.file("Log.txt"));
       },
       {"texcoord-viewer: Texture Lost: @/wall.tga", "texcoord-viewer: Texture Lost: @/ground.tga",
        "texcoord-viewer: Texture Lost: @/roof.tga", "(not written to @/Log.txt: "},
       true},
      {"a vertex file of two vertices: nothing to draw, and it is said",
       [](const TempDir& d) {
         d.write("Vertices.sng", floats({0, -200, -200, 0, 200, 0}));
       },
       {"texcoord-viewer: LoadScene(@/Vertices.sng): too short for a triangle (24 of 36 bytes): "
        "nothing to draw"},
       false},
      {"no vertex file: an empty scene",
       [](const TempDir& d) { fs::remove(d.file("Vertices.sng")); },
       {"texcoord-viewer: LoadScene(@/Vertices.sng): file not found"},
       false},
  };
}

std::string withFolder(std::string line, const std::string& folder) {
  for (size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, folder);
  return line;
}

}  // namespace

TEST(BadInputViewer, RunsOnAndEndsOnEscapeWithEveryProblemReported) {
  for (const BadScene& scene : badScenes()) {
    SCOPED_TRACE(scene.name);
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    TempDir dir;
    copyDefaultScene(dir.path());
    scene.prepare(dir);
    const std::string folder = fs::canonical(dir.path()).string();

    ViewerProcess viewer(display, dir.path());
    ASSERT_TRUE(viewer.waitForWindow(kStartSeconds)) << viewer.stderrText();
    // A frame is drawn once the clear colour shows; then the read-out alone is a few dozen
    // pixels of another colour, and a drawn triangle thousands.
    constexpr int kGeometryPixels = 2000;
    RgbImage shot;
    for (double waited = 0; waited < kStartSeconds; waited += 0.05) {
      shot = viewer.grab();
      if (shot.width > 0 && shot.width * shot.height - shot.countDifferent(kClearColour) >= 1000)
        break;
      sleepSeconds(0.05);
    }
    EXPECT_EQ(shot.countDifferent(kClearColour) >= kGeometryPixels, scene.drawsGeometry)
        << saveImage(shot, "bad-input-scene");
    sleepSeconds(kRunSeconds);
    ASSERT_TRUE(viewer.running()) << viewer.stderrText();

    viewer.tapKey(XK_Escape);
    int status = -1;
    ASSERT_TRUE(viewer.waitForExit(kExitSeconds, status));
    EXPECT_EQ(status, 0) << viewer.stderrText();
    const std::string err = viewer.stderrText();
    for (const std::string& line : scene.stderrLines)
      EXPECT_NE(err.find(withFolder(line, folder)), std::string::npos)
          << withFolder(line, folder) << "\nin:\n"
          << err;
  }
}

// With the menu open and the pointer moved off it, nothing is highlighted; keys that step
// backwards from there once crashed the program inside the menu code (found by the soak run).
TEST(BadInputViewer, MenuKeysWithNoItemHighlightedLeaveTheProgramRunning) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir dir;
  copyDefaultScene(dir.path());
  ViewerProcess viewer(display, dir.path());
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds)) << viewer.stderrText();
  const std::vector<std::pair<const char*, std::vector<KeySym>>> keys = {
      {"BackSpace", {XK_BackSpace}}, {"Shift+Tab", {XK_Shift_L, XK_Tab}}, {"Up", {XK_Up}}};
  for (const auto& [name, chord] : keys) {
    SCOPED_TRACE(name);
    viewer.click(3, 40, 40);
    ASSERT_TRUE(viewer.waitForPopup(kStartSeconds));
    viewer.movePointer(250, 180);  // off the menu, still in the window
    sleepSeconds(0.1);
    for (KeySym k : chord) viewer.pressKey(k);
    for (auto k = chord.rbegin(); k != chord.rend(); ++k) viewer.releaseKey(*k);
    sleepSeconds(0.3);
    ASSERT_TRUE(viewer.running()) << viewer.stderrText();
    viewer.click(1, 250, 180);  // beside the menu: closes it
    ASSERT_TRUE(viewer.waitForPopupClosed(kStartSeconds)) << "the menu stayed open";
    ASSERT_TRUE(viewer.noPopupFor(0.3));
  }
  viewer.tapKey(XK_Escape);
  int status = -1;
  ASSERT_TRUE(viewer.waitForExit(kExitSeconds, status));
  EXPECT_EQ(status, 0) << viewer.stderrText();
}
