// The viewer's command line, drops and reloads, as a user meets them.
// gtest first: X11 defines macros (None, Bool) that clash with its names.
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "render/progress.h"
#include "render/views.h"
#include "tests/e2e/viewer_harness.h"
#include "tests/support/temp_dir.h"
#include "tools/tga_writer.h"

namespace fs = std::filesystem;

namespace {

// Starts the viewer as a separate process and judges it by what comes out: exit status and
// streams, pixels grabbed from its window, the caption and Log.txt. Runs that need no window go
// through runWithoutDisplay. Windowed tests prepare temporary folders, start the viewer on a
// private display, wait for the window and then act by key or drop. As the viewer works in its own
// time, results are mostly awaited by polling against a deadline, so a slow machine costs time and
// not a failure. Scenes and models are of one flat colour, which lets a count of pixels tell which
// one is on screen.
constexpr double kStartSeconds = 10.0;
// The bare caption. A scene or model that was given as a path or dropped adds " - " and its last
// path component; the program folder's own scene, shown at the start, adds nothing.
constexpr const char* kCaption = "Kessu Ejemplo 3 (Texture Coord Array)";
// Nearly all of the default client area: the wall fills the view, but for the frame-rate text.
constexpr int kMostOfTheWindow = 312 * 213 * 9 / 10;

// What one run left behind; both streams are kept whole, so that tests can match them from first
// to last character.
struct Finished {
  // Stays -1 unless the process exited by itself, so a crash can never pass for an expected
  // status.
  int status = -1;
  std::string out, err;
};

std::string textOf(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Runs the viewer with `args` and no display, and waits for it to end.
Finished runWithoutDisplay(const std::vector<std::string>& args) {
  // The streams go to files and not to pipes: the parent reads only after the process has ended,
  // and a full pipe would leave both waiting for each other.
  TempDir dir;
  const pid_t pid = fork();
  if (pid == 0) {
    // Taken away in the child only; the test process keeps its own environment for the tests that
    // follow.
    unsetenv("DISPLAY");
    dup2(open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    // execv wants pointers to non-const characters, hence the casts. They point into `args`, which
    // must stay alive and unchanged until the exec, and the list has to end in a null pointer.
    std::vector<char*> argv = {const_cast<char*>(VIEWER_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(VIEWER_BINARY, argv.data());
    // Reached only when execv failed. 127 is the shell's status for a command that could not be
    // run; _exit leaves without running the test program's exit handlers or flushing its copied
    // buffers a second time.
    _exit(127);
  }
  Finished run;
  int status = 0;
  // A process ended by a signal fails WIFEXITED and leaves the status at -1.
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  // Read after waitpid, when the viewer can write no more, so neither stream is cut short.
  run.out = textOf(dir.read("out"));
  run.err = textOf(dir.read("err"));
  return run;
}

// A scene whose one wall fills the start camera's view: a square across the +X axis, each half
// in both windings so that one of each survives the culling, textured from slot 0 in `bgr`.
void writeWallScene(const std::string& folder, std::vector<uint8_t> bgr) {
  // Four triangles of three corners, 12 vertices in all, in the plane x = 0 and 2000 units to a
  // side. The second triangle of each half repeats the first with its last two corners swapped,
  // which turns its winding round.
  const float x = 0, r = 1000;
  const std::vector<float> vertices = {x, -r, -r, x, r, -r, x, r,  r, x, -r, -r, x, r,  r, x, r, -r,
                                       x, -r, -r, x, r, r,  x, -r, r, x, -r, -r, x, -r, r, x, r, r};
  // With u and v at 0.5 everywhere the whole wall has one texture coordinate, so it shows one flat
  // colour in the texture view and in the coordinate view alike.
  const std::vector<float> texCoords(2 * 12, 0.5f);
  const std::vector<int32_t> slots(12, 0);
  auto put = [&folder](const char* name, const std::vector<uint8_t>& bytes) {
    std::string error;
    // ASSERT_TRUE returns from the lambda only: a failed write is recorded against the test, but
    // the remaining files are still written and the caller goes on.
    ASSERT_TRUE(
        writeFileBytes((fs::path(folder) / name).string(), bytes.data(), bytes.size(), error))
        << error;
  };
  // Three of the five .sng files named in the viewer's message are written; normals and colours
  // are left out, and the wall is still expected to show its texture's colour.
  put("Vertices.sng", bytesOf(vertices));
  put("TexCoords.sng", bytesOf(texCoords));
  put("TextureId.sng", bytesOf(slots));
  TgaImage image;
  // 8 x 8 pixels of three bytes each, so the loop below appends 64 times and yields 192 bytes.
  image.width = image.height = 8;
  for (int i = 0; i < 64; ++i) image.pixels.insert(image.pixels.end(), bgr.begin(), bgr.end());
  // The same image goes under all three texture names. A missing one would add a "Texture Lost"
  // line to the log, and the tests that compare the whole log would fail.
  for (const char* name : {"wall.tga", "ground.tga", "roof.tga"}) put(name, encodeTga(image));
}

// Channel order differs between the two pairs: these bytes go into the TGA as blue, green, red,
// while the RgbImage pixels below are red, green, blue. Red is therefore {0, 0, 255} here and
// {255, 0, 0} there.
const std::vector<uint8_t> kRedBgr = {0, 0, 255};
const std::vector<uint8_t> kGreenBgr = {0, 255, 0};
constexpr RgbImage::Pixel kRed = {255, 0, 0};
constexpr RgbImage::Pixel kGreen = {0, 255, 0};

// Counts by subtraction: all pixels less those that countDifferent finds to differ from `colour`,
// with 8 as its tolerance.
int countNear(const RgbImage& image, RgbImage::Pixel colour) {
  return image.width * image.height - image.countDifferent(colour, 8);
}

// Grabs until `pixels` of the window (by default nearly all) are `colour`; the last grab goes
// to `shot`.
bool waitForColour(ViewerProcess& viewer, RgbImage::Pixel colour, RgbImage& shot,
                   int pixels = kMostOfTheWindow) {
  // The deadline bounds the wait on a steady clock. On a timeout `shot` still holds the last grab,
  // which callers save to show what was on screen instead.
  const double deadline = steadySeconds() + kStartSeconds;
  while (steadySeconds() < deadline) {
    shot = viewer.grab();
    // An empty grab has width 0 and is passed over, so it cannot count as a match even when few
    // pixels are asked for.
    if (shot.width > 0 && countNear(shot, colour) >= pixels) return true;
    sleepSeconds(0.05);
  }
  return false;
}

// Waits until the file holds `text`; returns what it holds.
std::string waitForText(const std::string& path, const std::string& text, double seconds) {
  // Lives outside the loop so that a timeout returns the last contents read, or an empty string if
  // the file never appeared. The caller isn't told which happened and has to check the text
  // itself.
  std::string held;
  for (const double deadline = steadySeconds() + seconds; steadySeconds() < deadline;
       sleepSeconds(0.05)) {
    std::error_code err;
    // `continue` still runs the loop's sleep, so waiting for the file to appear does not spin. The
    // error_code form of exists reports trouble without throwing.
    if (!fs::exists(path, err)) continue;
    std::ifstream in(path, std::ios::binary);
    // Replaces the earlier contents with the whole file each round. Binary mode keeps the "\r\n"
    // line ends that the tests compare.
    held.assign(std::istreambuf_iterator<char>(in), {});
    if (held.find(text) != std::string::npos) break;
  }
  return held;
}

}  // namespace

// Runs each row of a table as a process of its own and checks status and both streams. Answers
// exit with 0, a PATH that cannot be shown with 1, and a wrong command line with 2 followed by the
// usage text.
TEST(CommandLine, AnswersAndRefusalsNeedNoWindow) {
  TempDir dir;
  // Opening a FIFO to read blocks until a writer comes, and none does here. A viewer that opened
  // the path before checking its kind would hang instead of refusing it.
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  // Folders with no scene in them: an empty one, and one of other files.
  fs::create_directory(dir.file("empty"));
  fs::create_directory(dir.file("notes"));
  dir.write("notes/todo.txt", "paint the roofs\n", 16);
  // The parentheses are escaped because the message is used as a regular expression. The list of
  // model formats may change freely as long as it names OBJ and stays within one pair of
  // parentheses.
  const std::string noScene =
      ": holds no scene \\(a scene folder holds Vertices.sng, Normals.sng, Colors.sng, "
      "TexCoords.sng and TextureId.sng\\); a model file \\([^)\n]*OBJ[^)\n]*\\) opens as it is\n";
  // In these patterns "[^]*" matches any text including line ends, which "." would not; "[^\n]*"
  // stays within one line. An empty pattern demands an empty stream.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // regular expressions for the whole of each stream
  } cases[] = {
      {{"--help"}, 0, "usage: texcoord-viewer \\[OPTIONS\\] \\[PATH\\]\n[^]*--size WxH[^]*", ""},
      {{"--version"}, 0, "texcoord-viewer \\d+\\.\\d+\\.\\d+\n", ""},
      {{"--bogus"},
       2,
       "",
       "texcoord-viewer: unknown option '--bogus'\nusage: texcoord-viewer [^]*"},
      {{"--size", "12"}, 2, "", "texcoord-viewer: bad size '12': [^\n]*\nusage: [^]*"},
      {{"a", "b"}, 2, "", "texcoord-viewer: more than one PATH: 'b'\nusage: [^]*"},
      {{dir.file("missing")},
       1,
       "",
       "texcoord-viewer: " + dir.file("missing") + ": No such file or directory\n"},
      {{dir.file("fifo")},
       1,
       "",
       "texcoord-viewer: " + dir.file("fifo") + ": neither a regular file nor a folder\n"},
      {{dir.file("empty")}, 1, "", "texcoord-viewer: " + dir.file("empty") + noScene},
      {{dir.file("notes"), "--output", dir.file("notes.png")},
       1,
       "",
       "texcoord-viewer: " + dir.file("notes") + noScene},
  };
  for (const Case& c : cases) {
    // Adds the arguments to any failure message below, since all rows share the same checks.
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Finished run = runWithoutDisplay(c.args);
    EXPECT_EQ(run.status, c.status);
    // regex_match must cover the whole stream, so an extra warning before or after the expected
    // text fails the row.
    EXPECT_TRUE(std::regex_match(run.out, std::regex(c.out))) << run.out;
    EXPECT_TRUE(std::regex_match(run.err, std::regex(c.err))) << run.err;
  }
}

TEST(CommandLine, SceneFolderIsShownInPlaceOfTheProgramFolders) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir program, scenes;
  // The program folder gets a complete scene of another colour, so that falling back to it would
  // show green and never satisfy the wait for red.
  writeWallScene(program.path(), kGreenBgr);
  // The space in the name, and the slash added after it in the arguments, test how the path is
  // handled: the caption must still end in "red wall" and not in an empty name.
  const std::string folder = scenes.file("red wall");
  fs::create_directory(folder);
  writeWallScene(folder, kRedBgr);
  fs::remove(fs::path(folder) / "roof.tga");
  ViewerLaunch launch;
  launch.args = {folder + "/", "--size", "400x300"};
  ViewerProcess viewer(display, program.path(), launch);
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
  RgbImage shot;
  // The default threshold is 312 * 213 * 9 / 10 = 59810 pixels. This window has 400 * 300 =
  // 120000, so here it asks for just under half of them.
  EXPECT_TRUE(waitForColour(viewer, kRed, shot)) << saveImage(shot, "cli-scene-folder");
  EXPECT_EQ(viewer.caption(), std::string(kCaption) + " - red wall");
  int width = 0, height = 0;
  viewer.clientSize(width, height);
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 300);
  // The one missing file is the scene folder's roof; nothing of the program folder is read.
  const std::string log = waitForText(program.file("Log.txt"), "roof.tga", kStartSeconds);
  // Compared whole, so any other line fails. It also shows a single slash before roof.tga,
  // although the folder was given with one at its end.
  EXPECT_EQ(log, "Texture Lost: " + folder + "/roof.tga\r\n");
}

// Changes the files under a running viewer, once for a good reload and once for a failing one.
// Colour tells which scene is shown, and the log tells when the failing reload has happened.
TEST(Reload, F5ShowsTheSceneAsItIsNowOnDiskAndKeepsItWhenItBroke) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir program, scene;
  writeWallScene(scene.path(), kRedBgr);
  ViewerLaunch launch;
  launch.args = {scene.path()};
  ViewerProcess viewer(display, program.path(), launch);
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
  RgbImage shot;
  ASSERT_TRUE(waitForColour(viewer, kRed, shot)) << saveImage(shot, "reload-before");

  // Overwrites the same files in place, so the path the viewer was given now leads to a green
  // wall.
  writeWallScene(scene.path(), kGreenBgr);
  viewer.tapKey(XK_F5);
  EXPECT_TRUE(waitForColour(viewer, kGreen, shot)) << saveImage(shot, "reload-after");

  fs::remove(scene.file("Vertices.sng"));
  viewer.tapKey(XK_F5);
  const std::string line =
      "LoadScene(" + scene.file("Vertices.sng") + "): file not found; the scene shown stays\r\n";
  // Equality with a single line also shows that the first load and the good reload logged nothing.
  EXPECT_EQ(waitForText(program.file("Log.txt"), line, kStartSeconds), line);
  // The wall was already green before the key press, so this check means something only after the
  // log line has shown that the failed reload took place.
  EXPECT_TRUE(waitForColour(viewer, kGreen, shot)) << saveImage(shot, "reload-broken");
  EXPECT_TRUE(viewer.running());
}

TEST(Reload, WatchedSceneShowsEachSaveAndKeepsWhatWasShownWhenASaveBreaksIt) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir program, scene;
  writeWallScene(scene.path(), kRedBgr);
  ViewerLaunch launch;
  launch.args = {"--watch", scene.path()};
  ViewerProcess viewer(display, program.path(), launch);
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
  RgbImage shot;
  ASSERT_TRUE(waitForColour(viewer, kRed, shot)) << saveImage(shot, "watch-before");

  // Saved file by file, as a program writing a scene does: one reload, no key pressed.
  const double saved = steadySeconds();
  writeWallScene(scene.path(), kGreenBgr);
  // No key is sent between the write and this wait, so only the watching can bring the new colour
  // to the screen.
  EXPECT_TRUE(waitForColour(viewer, kGreen, shot)) << saveImage(shot, "watch-after");
  // For information only, nothing depends on it. The colour is polled every 0.05 seconds, so the
  // figure includes up to about one such pause and the time of a grab.
  std::printf("the save was on screen %.0f ms after it was written\n",
              1000 * (steadySeconds() - saved));

  fs::remove(scene.file("Vertices.sng"));
  const std::string line = "LoadScene(" + scene.file("Vertices.sng") +
                           "): file not found; the scene shown stays\r\n";
  // The log must hold this line alone. A reload that ran in the middle of the save above and
  // failed would have left a line of its own.
  EXPECT_EQ(waitForText(program.file("Log.txt"), line, kStartSeconds), line);
  EXPECT_TRUE(waitForColour(viewer, kGreen, shot)) << saveImage(shot, "watch-broken");

  // Writing the scene again brings back the missing file: watching has to go on after a reload
  // that failed.
  writeWallScene(scene.path(), kRedBgr);
  EXPECT_TRUE(waitForColour(viewer, kRed, shot)) << saveImage(shot, "watch-mended");
  EXPECT_TRUE(viewer.running());
}

// Presses keys one after another and waits for the colour each should give the wall. The steps
// build on each other: every press starts from the view the previous one left, so rows cannot be
// reordered or dropped singly.
TEST(LessonViews, KeysSwitchHowTheWallIsDrawnAndBackAgain) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir program, scene;
  writeWallScene(scene.path(), kRedBgr);  // every texture coordinate (0.5, 0.5)
  ViewerLaunch launch;
  launch.args = {scene.path()};
  ViewerProcess viewer(display, program.path(), launch);
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
  RgbImage shot;
  ASSERT_TRUE(waitForColour(viewer, kRed, shot)) << saveImage(shot, "views-start");

  // The palette's colour comes from the renderer's own function, so a changed palette needs no
  // change here. Its channels run from 0 to 1 and are rounded to bytes: 0.5 gives 127.5 and so
  // 128.
  const Color4 first = batchColor(1);
  const RgbImage::Pixel batch = {static_cast<uint8_t>(std::lround(first.r * 255)),
                                 static_cast<uint8_t>(std::lround(first.g * 255)),
                                 static_cast<uint8_t>(std::lround(first.b * 255))};
  // The checker's squares meet where u and v are 0.5: the wall shows one or the other grey.
  const RgbImage::Pixel light = {kCheckerLight, kCheckerLight, kCheckerLight},
                        dark = {kCheckerDark, kCheckerDark, kCheckerDark};
  const struct {
    KeySym key;
    // A step with one possible colour names it twice; only the checker needs the alternative.
    RgbImage::Pixel colour, orColour;
    const char* what;
  } steps[] = {
      {XK_b, batch, batch, "B: the one batch in the palette's first colour"},
      {XK_b, kRed, kRed, "B again: the texture"},
      {XK_t, {128, 128, 0}, {128, 128, 0}, "T: u and v of 0.5 as red and green"},
      {XK_t, light, dark, "T again: the checker"},
      {XK_t, kRed, kRed, "T a third time: the texture"},
  };
  for (const auto& step : steps) {
    viewer.tapKey(step.key);
    bool shown = false;
    for (const double deadline = steadySeconds() + kStartSeconds; !shown && steadySeconds() < deadline;) {
      shot = viewer.grab();
      // The second count is added only when the colours differ. Counting red twice would let a
      // wall half covered pass: 30000 matching pixels would count as 60000, above the limit of
      // 59810. Comparing the red channel is enough for the greys in the table.
      const int near = countNear(shot, step.colour) +
                       (step.orColour.r == step.colour.r ? 0 : countNear(shot, step.orColour));
      shown = shot.width > 0 && near >= kMostOfTheWindow;
      if (!shown) sleepSeconds(0.05);
    }
    EXPECT_TRUE(shown) << step.what << ": " << saveImage(shot, "views-step");
    ASSERT_TRUE(viewer.waitForFrameAfterInput());  // the release too, before the next press
  }

  // C: the calls panel darkens the window's top-right corner and lists the calls in white.
  viewer.tapKey(XK_c);
  // What follows is a single grab and not a poll, so the panel must be on screen already: one
  // frame after the key, and two more.
  ASSERT_TRUE(viewer.waitForFrameAfterInput());
  ASSERT_TRUE(viewer.waitForFrames(2));
  shot = viewer.grab();
  // The wall behind is pure red with 255 in this channel, so a value under 140 can only come from
  // something drawn over it.
  EXPECT_LT(shot.at(shot.width - 12, 12).r, 140) << saveImage(shot, "views-calls");
  // The scene itself has no white, so these pixels are the panel's lettering.
  EXPECT_GT(countNear(shot, {255, 255, 255}), 200) << saveImage(shot, "views-calls");
  EXPECT_TRUE(viewer.running());
}

// Makes a picture with no display and reads the list of calls written beside it, then repeats the
// run with a list that cannot be written.
TEST(LessonViews, TraceFrameListsTheFirstFramesCallsForAHandout) {
  TempDir scene, out;
  writeWallScene(scene.path(), kRedBgr);
  const Finished run = runWithoutDisplay({"--output", out.file("wall.png"), "--trace-frame",
                                          out.file("calls.txt"), scene.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<uint8_t> bytes = out.read("calls.txt");
  const std::string text(bytes.begin(), bytes.end());
  // The wall's one batch, each call on a line of its own, in the order GL was given them.
  const std::vector<std::string> inOrder = {
      "glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)\n", "glLoadIdentity()\n",
      "glBindTexture(GL_TEXTURE_2D, ", "glVertexPointer(3, GL_FLOAT, 0, ...)\n",
      "glTexCoordPointer(2, GL_FLOAT, 8, ...)\n", "glDrawArrays(GL_TRIANGLES, 0, 12)\n",
      "glDisable(GL_TEXTURE_2D)\n"};
  // Where the next search starts. Moving it past each call found makes the order count, while
  // other calls may stand in between.
  size_t at = 0;
  for (const std::string& call : inOrder) {
    const size_t found = text.find(call, at);
    EXPECT_NE(found, std::string::npos) << call << " after offset " << at << " in:\n" << text;
    // A call that is missing leaves the position alone, so the later ones are still looked for and
    // one gap does not report them all as lost.
    if (found != std::string::npos) at = found + call.size();
  }
  // A file that cannot be written is said, and the picture is still made.
  const Finished bad = runWithoutDisplay(
      {"--output", out.file("again.png"), "--trace-frame", out.file("no/such/calls.txt"), scene.path()});
  // The folder for this list does not exist, so the trace fails; the status stays 0 because the
  // picture was made.
  EXPECT_EQ(bad.status, 0);
  EXPECT_NE(bad.err.find("Trace(" + out.file("no/such/calls.txt") + "): "), std::string::npos) << bad.err;
  EXPECT_FALSE(out.read("again.png").empty());
}

namespace {

// Pixels of the upper half that differ between two grabs of one size: the scene without the
// frame-rate text.
int upperHalfDifferences(const RgbImage& a, const RgbImage& b) {
  // One more than the number of pixels, so a change of size never reads as no difference. For an
  // empty first image the result is 1: above 0 and below 1000, so the loops that wait on either
  // limit go on to grab again.
  if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
  int n = 0;
  // Stops at half the height because the frame-rate text sits at the bottom and changes by itself.
  for (int y = 0; y < a.height / 2; ++y)
    for (int x = 0; x < a.width; ++x) {
      const RgbImage::Pixel p = a.at(x, y), q = b.at(x, y);
      // Adds 1 when a channel is more than 8 apart: 200 against 208 is taken as equal, 200 against
      // 209 is counted.
      n += std::abs(p.r - q.r) > 8 || std::abs(p.g - q.g) > 8 || std::abs(p.b - q.b) > 8;
    }
  return n;
}

std::string fileUri(const std::string& path) {
  std::string uri = "file://";
  for (const char c : path) uri += c == ' ' ? std::string("%20") : std::string(1, c);
  return uri + "\r\n";
}

}  // namespace

// One viewer takes five drops in a row: a scene, three that cannot be opened, and the first scene
// again. The log grows from drop to drop, so the expected texts build on one another.
TEST(Drop, AFolderOpensInPlaceWithTheCameraAtTheStartAndABadDropKeepsTheScene) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir program, scenes;
  copyDefaultScene(program.path());
  const std::string green = scenes.file("green wall");
  fs::create_directory(green);
  writeWallScene(green, kGreenBgr);
  ViewerProcess viewer(display, program.path());
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
  RgbImage start, shot;
  // Kept as the reference for two checks: that walking changed the view, and that the last drop
  // restored it.
  ASSERT_TRUE(viewer.waitForSteadyImage(kStartSeconds, start));

  // Walk away from the start, so that the camera has somewhere to come back from.
  viewer.pressKey(XK_w);
  // The key is held until 1000 pixels have changed and not for a fixed time, so a viewer with few
  // frames a second gets far enough too.
  for (const double deadline = steadySeconds() + kStartSeconds;
       steadySeconds() < deadline && upperHalfDifferences(shot, start) < 1000; sleepSeconds(0.02))
    shot = viewer.grab();
  viewer.releaseKey(XK_w);
  ASSERT_GE(upperHalfDifferences(shot, start), 1000) << saveImage(shot, "drop-walked");

  ASSERT_TRUE(viewer.dropUriList(fileUri(green)));
  EXPECT_TRUE(waitForColour(viewer, kGreen, shot)) << saveImage(shot, "drop-green");
  EXPECT_EQ(viewer.caption(), std::string(kCaption) + " - green wall");

  ASSERT_TRUE(viewer.dropUriList(fileUri(scenes.file("missing"))));
  const std::string line =
      "Drop: " + scenes.file("missing") + ": No such file or directory; the scene shown stays\r\n";
  EXPECT_EQ(waitForText(program.file("Log.txt"), line, kStartSeconds), line);
  EXPECT_TRUE(waitForColour(viewer, kGreen, shot)) << saveImage(shot, "drop-missing");

  // A folder with no scene says so once, and what would open.
  fs::create_directory(scenes.file("empty"));
  ASSERT_TRUE(viewer.dropUriList(fileUri(scenes.file("empty"))));
  // Cuts off the line already checked, leaving what this drop added. The cut relies on that line
  // being the first in the log.
  const std::string empty =
      waitForText(program.file("Log.txt"), "holds no scene", kStartSeconds).substr(line.size());
  // rfind with position 0 can match only at the beginning, so 0 means "starts with" and anything
  // else is npos.
  EXPECT_EQ(empty.rfind("Drop: " + scenes.file("empty") + ": holds no scene (", 0), 0u) << empty;
  EXPECT_NE(empty.find(") opens as it is; the scene shown stays\r\n"), std::string::npos) << empty;
  // Each log line ends in one newline, so a message written twice would count 2.
  EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 1) << empty;

  // A link to the web names nothing here.
  ASSERT_TRUE(viewer.dropUriList("https://example.org/house.glb\r\n"));
  const std::string nothing =
      "Drop: what was dropped names no local file or folder; the scene shown stays\r\n";
  // The log so far must be exactly the three messages in the order of the drops, which also shows
  // that the good drop before them logged nothing.
  EXPECT_EQ(waitForText(program.file("Log.txt"), nothing, kStartSeconds), line + empty + nothing);

  // The program folder's village again, seen from where the viewer started.
  ASSERT_TRUE(viewer.dropUriList(fileUri(program.path())));
  // Waits for no difference at all in the upper half. The right scene seen from the place walked
  // to would not do: the camera must be back where it began.
  for (const double deadline = steadySeconds() + kStartSeconds;
       steadySeconds() < deadline && upperHalfDifferences(shot, start) > 0; sleepSeconds(0.02))
    shot = viewer.grab();
  EXPECT_EQ(upperHalfDifferences(shot, start), 0) << saveImage(shot, "drop-back-at-start");
  // The same village had the bare caption at the start; opened by a drop, it carries the folder's
  // name.
  EXPECT_EQ(viewer.caption(),
            std::string(kCaption) + " - " + fs::path(program.path()).filename().string());
}

TEST(LogFile, GoesToTheStateFolderWhenTheProgramFolderIsReadOnly) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir program, state;
  // A copy of the viewer, so that the folder it runs from can have its permissions changed without
  // touching the build.
  const std::string binary = program.file("texcoord-viewer");
  fs::copy_file(VIEWER_BINARY, binary);
  // Open to the unprivileged viewer: the program folder to read only, the state folder to write.
  ASSERT_EQ(chmod(program.path().c_str(), 0555), 0);
  ASSERT_EQ(chmod(state.path().c_str(), 0777), 0);
  ViewerLaunch launch;
  // The "xdg" folder is not created here, so a log inside it shows that the viewer makes the
  // folders it needs.
  launch.env = {{"XDG_STATE_HOME", state.file("xdg")}, {"HOME", state.path()}};
  // Root may write in spite of mode 0555, so if the tests run as root the viewer has to give up
  // that right for the read-only folder to matter.
  launch.unprivileged = true;
  ViewerProcess viewer(display, state.path(), binary, launch);
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds)) << viewer.stderrText();
  // The log names the folder with symbolic links resolved, and the path of a temporary folder may
  // contain some.
  const std::string folder = fs::canonical(program.path()).string();
  const std::string first = "Texture Lost: " + folder + "/wall.tga\r\n";
  // The lost texture is the first line and the missing vertices come later, so waiting for the
  // later one ensures that both are in the text checked below.
  const std::string log =
      waitForText(state.file("xdg/texcoord-viewer/Log.txt"), "Vertices.sng", kStartSeconds);
  EXPECT_EQ(log.rfind(first, 0), 0u) << log;
  EXPECT_NE(log.find("LoadScene(" + folder + "/Vertices.sng): file not found\r\n"),
            std::string::npos)
      << log;
  EXPECT_FALSE(fs::exists(program.file("Log.txt")));
  EXPECT_EQ(viewer.stderrText().find("not written"), std::string::npos) << viewer.stderrText();
}

// A program folder that is not the user's (a package's is root's, and nobody else's to write)
// is not written even by root, who may write anywhere: the log goes to the state folder.
TEST(LogFile, AProgramFolderThatIsNotTheUsersOwnIsNotWrittenEvenByRoot) {
  // Giving a folder to another user with chown needs root as well, so the situation cannot be set
  // up otherwise.
  if (geteuid() != 0) GTEST_SKIP() << "only root may write a folder it does not own";
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir program, state;
  const std::string binary = program.file("texcoord-viewer");
  fs::copy_file(VIEWER_BINARY, binary);
  // Everybody may write here, so the mode cannot be what keeps the log out; the owner set on the
  // next line is the only difference.
  ASSERT_EQ(chmod(program.path().c_str(), 0777), 0);
  ASSERT_EQ(chown(program.path().c_str(), kNobody, kNobody), 0);
  ViewerLaunch launch;
  launch.env = {{"XDG_STATE_HOME", state.file("xdg")}, {"HOME", state.path()}};
  ViewerProcess viewer(display, state.path(), binary, launch);
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds)) << viewer.stderrText();
  const std::string log =
      waitForText(state.file("xdg/texcoord-viewer/Log.txt"), "Vertices.sng", kStartSeconds);
  EXPECT_NE(log.find("Texture Lost: "), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(program.file("Log.txt")));
}

namespace {

// A cube in Wavefront OBJ of one material whose colour is `kd` (r g b), with its MTL file.
void writeColouredCube(const TempDir& dir, const std::string& name, const std::string& kd) {
  // Eight corners at -1 and 1 and six faces of four corners each, numbered from 1 as OBJ does. The
  // material's name must be the same here and in the MTL text, or the cube would lose its colour.
  const std::string obj = "mtllib " + name +
                          ".mtl\nusemtl paint\n"
                          "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                          "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                          "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 5 8 4 1\n";
  const std::string mtl = "newmtl paint\nKd " + kd + "\n";
  // Both files share `name` and the folder because the OBJ refers to its MTL by file name alone.
  dir.write(name + ".obj", obj.data(), obj.size());
  dir.write(name + ".mtl", mtl.data(), mtl.size());
}

// A model standing in front of the camera covers a good part of the default window.
constexpr int kModelPixels = 2000;

std::vector<std::string> filesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  // A directory is listed in no particular order; sorting lets the result be compared with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(ModelFile, GivenAsPathItIsShownAndADroppedModelTakesItsPlace) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir program, models;
  writeColouredCube(models, "red", "1 0 0");
  writeColouredCube(models, "green", "0 1 0");
  ViewerLaunch launch;
  launch.args = {models.file("red.obj")};
  ViewerProcess viewer(display, program.path(), launch);
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds)) << viewer.stderrText();
  RgbImage shot;
  EXPECT_TRUE(waitForColour(viewer, kRed, shot, kModelPixels)) << saveImage(shot, "model-red");
  EXPECT_EQ(viewer.caption(), std::string(kCaption) + " - red.obj");

  ASSERT_TRUE(viewer.dropUriList(fileUri(models.file("green.obj"))));
  EXPECT_TRUE(waitForColour(viewer, kGreen, shot, kModelPixels)) << saveImage(shot, "model-green");
  // The dropped model must replace the first and not join it. A few stray pixels are allowed for.
  EXPECT_LT(countNear(shot, kRed), 10) << saveImage(shot, "model-green");
  EXPECT_EQ(viewer.caption(), std::string(kCaption) + " - green.obj");

  // The models are read in memory: nothing is written beside them.
  EXPECT_EQ(filesIn(models),
            (std::vector<std::string>{"green.mtl", "green.obj", "red.mtl", "red.obj"}));
  EXPECT_TRUE(viewer.running());
}

TEST(ModelFile, OneThatCannotBeReadFailsAPictureWithItsNameAndADropOfItKeepsTheScene) {
  TempDir models;
  // A lone opening brace is unfinished JSON, so the import fails for its content and not because
  // the file is missing.
  models.write("broken.gltf", std::vector<uint8_t>{'{'});
  const Finished run =
      runWithoutDisplay({"--output", models.file("out.png"), models.file("broken.gltf")});
  EXPECT_EQ(run.status, 1);
  // Exactly one line is expected: the program's name, the file and some reason, whose wording is
  // left open.
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex("texcoord-viewer: " + models.file("broken.gltf") + ": [^\n]+\n")))
      << run.err;
  EXPECT_FALSE(fs::exists(models.file("out.png")));

  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir program;
  writeWallScene(program.path(), kRedBgr);
  ViewerProcess viewer(display, program.path());
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
  RgbImage shot;
  ASSERT_TRUE(waitForColour(viewer, kRed, shot));
  ASSERT_TRUE(viewer.dropUriList(fileUri(models.file("broken.gltf"))));
  const std::string log =
      waitForText(program.file("Log.txt"), "the scene shown stays", kStartSeconds);
  // The line begins with the file's path, unlike a path that could not be opened at all, whose
  // line begins with "Drop: ".
  EXPECT_EQ(log.rfind(models.file("broken.gltf") + ": ", 0), 0u) << log;
  EXPECT_NE(log.find("; the scene shown stays\r\n"), std::string::npos) << log;
  EXPECT_TRUE(waitForColour(viewer, kRed, shot)) << saveImage(shot, "model-broken-drop");
  // Still bare: a failed drop must not put its name in the caption.
  EXPECT_EQ(viewer.caption(), kCaption);
}

TEST(ModelFile, AnImporterThatCrashesIsALogLineAndTheViewerKeepsItsScene) {
  TempDir program, models;
  writeWallScene(program.path(), kRedBgr);
  writeColouredCube(models, "green", "0 1 0");
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  ViewerLaunch launch;
  // Makes the importer end by a segmentation fault; the log line below names the same signal, 11.
  launch.env = {{"TEXCOORD_IMPORT_FAULT", "segv"}};
  ViewerProcess viewer(display, program.path(), launch);
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
  RgbImage shot;
  ASSERT_TRUE(waitForColour(viewer, kRed, shot));
  ASSERT_TRUE(viewer.dropUriList(fileUri(models.file("green.obj"))));
  const std::string log =
      waitForText(program.file("Log.txt"), "the scene shown stays", kStartSeconds);
  EXPECT_NE(log.find(models.file("green.obj") +
                     ": the importer crashed (signal 11, Segmentation fault); the scene shown "
                     "stays\r\n"),
            std::string::npos)
      << log;
  EXPECT_TRUE(waitForColour(viewer, kRed, shot)) << saveImage(shot, "model-importer-crash");
  // The crash has to stay within the importer's own process for the viewer to be still running
  // here.
  EXPECT_TRUE(viewer.running());
  EXPECT_EQ(viewer.caption(), kCaption);
}

TEST(ModelFile, AnInstalledViewerStartedThroughItsLinkFindsItsImporter) {
  TempDir prefix, models;
  // Installs the build into a temporary prefix, as a user's installation would lay it out, with
  // the command's normal output thrown away.
  const std::string install = std::string(CMAKE_COMMAND_PATH) + " --install " + BUILD_DIR +
                              " --prefix " + prefix.path() + " >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0);
  writeColouredCube(models, "red", "1 0 0");
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  ViewerLaunch launch;
  launch.args = {models.file("red.obj")};
  ViewerProcess viewer(display, models.path(), prefix.file("bin/texcoord-viewer"), launch);
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds)) << viewer.stderrText();
  RgbImage shot;
  EXPECT_TRUE(waitForColour(viewer, kRed, shot, kModelPixels))
      << saveImage(shot, "model-installed") << viewer.stderrText();
}

namespace {

// The processes `parent` has started and not yet reaped, as /proc lists them.
std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code err;
  // Much of /proc is not a process. Entries without a readable "stat", and processes that ended
  // since the listing, fail at getline and are passed over.
  for (const auto& entry : fs::directory_iterator("/proc", err)) {
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    // Reads on after the last parenthesis. From "812 (a) b) S 700 ..." that leaves " S 700 ...",
    // so the state is S and the parent 700, while atol takes the leading 812 as the process.
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == parent)
      children.push_back(static_cast<pid_t>(std::atol(stat.c_str())));
  }
  return children;
}

// Gone, or a zombie: it runs no more.
bool ended(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  // No stat file to read means that the process is gone and has been reaped.
  if (!std::getline(in, stat)) return true;
  const size_t close = stat.rfind(')');
  // The state letter stands two places after the parenthesis, beyond a space. npos is ruled out
  // first because adding 2 to it would wrap round to a small index.
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

bool waitForEnd(pid_t pid, double seconds) {
  for (const double deadline = steadySeconds() + seconds; steadySeconds() < deadline;
       sleepSeconds(0.02))
    if (ended(pid)) return true;
  // One more look after the deadline, so that an end during the last pause still counts.
  return ended(pid);
}

// The importer the viewer started: the one process it has started, once it has.
pid_t waitForImporter(ViewerProcess& viewer) {
  for (const double deadline = steadySeconds() + kStartSeconds; steadySeconds() < deadline;
       sleepSeconds(0.02)) {
    std::vector<pid_t> children = childrenOf(viewer.pid());
    // Asks for exactly one child, still running. With two there would be no telling which is
    // meant, so the wait goes on; a timeout gives -1, which callers must rule out before using it.
    if (children.size() == 1 && !ended(children[0])) return children[0];
  }
  return -1;
}

// What a held import says it has done.
constexpr int kHeldPercent = 25;

// The progress panel in the middle of the window: a dark box, a bar framed in white and done
// as far as a held import says.
bool progressShown(const RgbImage& shot) {
  // The same layout function the renderer offers gives the positions, so the points tested follow
  // the window's size.
  const ProgressBox box = progressBox(shot.width, shot.height, kHeldPercent);
  const auto white = [&](int x, int y) {
    const RgbImage::Pixel p = shot.at(x, y);
    return p.r == 255 && p.g == 255 && p.b == 255;
  };
  const auto dark = [&](int x, int y) {
    const RgbImage::Pixel p = shot.at(x, y);
    // The panel darkens what lies behind it. The limit is what pure white would become, plus 2 for
    // rounding, so the test holds over any scene.
    return std::max({p.r, p.g, p.b}) <= 255 * (1.0f - kPanelShade) + 2;
  };
  const int middle = (box.barTop + box.barBottom) / 2;
  // The width is checked first, so that the points lie properly apart. White two pixels before the
  // end of the filled part and dark two pixels after it pin the bar to 25 percent; a bar further
  // on or further back fails.
  return box.right - box.left > 20 && white(box.barLeft, middle) &&
         white(box.barRight - 1, middle) && white(box.barRight - 3, box.barTop) &&
         dark(box.left + 1, box.top + 1) && dark(box.right - 2, box.bottom - 2) &&
         white(box.filledRight - 2, middle) && dark(box.filledRight + 2, middle) &&
         dark(box.barRight - 3, middle);
}

bool waitForProgress(ViewerProcess& viewer, RgbImage& shot) {
  for (const double deadline = steadySeconds() + kStartSeconds; steadySeconds() < deadline;
       sleepSeconds(0.02)) {
    shot = viewer.grab();
    // The width is checked first because progressShown reads single pixels, which an empty grab
    // does not have.
    if (shot.width > 0 && progressShown(shot)) return true;
  }
  return false;
}

// An import that says a quarter is done and waits for a file of the test's before it reads: it
// runs for as long as needed.
struct HeldImport {
  // Only the path is made up here. The file must not exist yet, as its appearance is what lets the
  // import go on.
  explicit HeldImport(const TempDir& dir) : gate(dir.file("gate")) {}
  std::pair<std::string, std::string> fault() const {
    // Goes into the viewer's environment at the start, so every import of that viewer waits at the
    // same gate.
    return {"TEXCOORD_IMPORT_FAULT", "hold:" + gate};
  }
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // when this returns.
  void release() const { std::ofstream(gate).put('\n'); }
  std::string gate;
};

}  // namespace

TEST(BackgroundImport, StartedWithAModelTheWindowComesAtOnceOnAnEmptySceneUnderTheProgress) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir program, models;
  writeColouredCube(models, "red", "1 0 0");
  const HeldImport held(models);
  ViewerLaunch launch;
  launch.args = {models.file("red.obj")};
  launch.env = {held.fault()};
  ViewerProcess viewer(display, program.path(), launch);
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds)) << viewer.stderrText();
  RgbImage shot;
  ASSERT_TRUE(waitForProgress(viewer, shot)) << saveImage(shot, "import-at-start");
  // The frames go on while the import waits, over nothing but the clear colour.
  EXPECT_TRUE(viewer.waitForFrames(10));
  // Uses the grab that showed the panel. More than three quarters of it must be the clear colour,
  // which leaves room for the panel but not for a scene.
  EXPECT_GT(countNear(shot, kClearColour), shot.width * shot.height * 3 / 4)
      << saveImage(shot, "import-at-start");
  // The model's name joins the caption only once the model is shown, which is checked after the
  // release.
  EXPECT_EQ(viewer.caption(), kCaption);

  held.release();
  EXPECT_TRUE(waitForColour(viewer, kRed, shot, kModelPixels)) << saveImage(shot, "import-done");
  // Looks at the very grab in which the model appeared, so the panel must be gone by the time the
  // model is drawn.
  EXPECT_FALSE(progressShown(shot)) << saveImage(shot, "import-done");
  EXPECT_EQ(viewer.caption(), std::string(kCaption) + " - red.obj");
}

TEST(BackgroundImport, TheVillageWalksWhileADroppedModelImportsThenTheModelIsShown) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir program, models;
  copyDefaultScene(program.path());
  writeColouredCube(models, "red", "1 0 0");
  const HeldImport held(models);
  ViewerLaunch launch;
  launch.args = {"--lighting", "off"};  // the model in its own colour, to be found by it
  launch.env = {held.fault()};
  ViewerProcess viewer(display, program.path(), launch);
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
  RgbImage start, shot;
  ASSERT_TRUE(viewer.waitForSteadyImage(kStartSeconds, start));

  ASSERT_TRUE(viewer.dropUriList(fileUri(models.file("red.obj"))));
  // Overwrites `start` with a view that has the panel in it. Compared with the earlier picture,
  // the panel itself would count as change and the walk would seem to have happened.
  ASSERT_TRUE(waitForProgress(viewer, start)) << saveImage(start, "import-dropped");
  viewer.pressKey(XK_w);
  for (const double deadline = steadySeconds() + kStartSeconds;
       steadySeconds() < deadline && upperHalfDifferences(shot, start) < 1000; sleepSeconds(0.02))
    shot = viewer.grab();
  viewer.releaseKey(XK_w);
  EXPECT_GE(upperHalfDifferences(shot, start), 1000) << saveImage(shot, "import-walked");
  // Taken from the last grab of the walk: the camera moved while the import was still held.
  EXPECT_TRUE(progressShown(shot)) << saveImage(shot, "import-walked");

  held.release();
  EXPECT_TRUE(waitForColour(viewer, kRed, shot, kModelPixels)) << saveImage(shot, "import-shown");
  EXPECT_FALSE(progressShown(shot));
  EXPECT_EQ(viewer.caption(), std::string(kCaption) + " - red.obj");
}

TEST(BackgroundImport, EscapeDuringAnImportEndsTheViewerAndItsImporterAtOnce) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir program, models;
  writeColouredCube(models, "red", "1 0 0");
  const HeldImport held(models);
  ViewerLaunch launch;
  launch.env = {held.fault()};
  ViewerProcess viewer(display, program.path(), launch);
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
  ASSERT_TRUE(viewer.dropUriList(fileUri(models.file("red.obj"))));
  RgbImage shot;
  ASSERT_TRUE(waitForProgress(viewer, shot)) << saveImage(shot, "import-escape");
  // Found before the key is pressed, because once the viewer has gone the importer can no longer
  // be found as its child.
  const pid_t importer = waitForImporter(viewer);
  ASSERT_GT(importer, 0);

  // The held import would wait for as long as its bound allows; neither waits for it.
  viewer.tapKey(XK_Escape);
  int status = -1;
  ASSERT_TRUE(viewer.waitForExit(kStartSeconds, status));
  EXPECT_EQ(status, 0);
  // The importer is still held at its gate, which is never opened in this test, so it ends only if
  // the viewer's exit ends it.
  EXPECT_TRUE(waitForEnd(importer, kStartSeconds)) << "the importer outlived the viewer";
}

TEST(BackgroundImport, ASecondDropReplacesTheFirstAndEndsItsImporter) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir program, models;
  writeColouredCube(models, "red", "1 0 0");
  writeColouredCube(models, "green", "0 1 0");
  const HeldImport held(models);
  ViewerLaunch launch;
  launch.args = {"--lighting", "off"};  // the model in its own colour, to be found by it
  launch.env = {held.fault()};
  ViewerProcess viewer(display, program.path(), launch);
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
  ASSERT_TRUE(viewer.dropUriList(fileUri(models.file("red.obj"))));
  // Remembers the first importer by its process, since both imports look alike on screen.
  const pid_t first = waitForImporter(viewer);
  ASSERT_GT(first, 0);

  ASSERT_TRUE(viewer.dropUriList(fileUri(models.file("green.obj"))));
  // The gate is still closed, so the first importer cannot have finished by itself; it has to be
  // ended by the second drop.
  EXPECT_TRUE(waitForEnd(first, kStartSeconds)) << "the replaced import still runs";
  RgbImage shot;
  // The second import waits at the same gate, so the panel shows again until the release.
  EXPECT_TRUE(waitForProgress(viewer, shot)) << saveImage(shot, "import-replaced");
  held.release();
  EXPECT_TRUE(waitForColour(viewer, kGreen, shot, kModelPixels))
      << saveImage(shot, "import-second");
  // Red would mean that the replaced import had still delivered its model.
  EXPECT_LT(countNear(shot, kRed), 10) << saveImage(shot, "import-second");
  EXPECT_EQ(viewer.caption(), std::string(kCaption) + " - green.obj");
}

// The same broken file makes a run with --output exit with 1; with a window the viewer has to stay
// open and put the reason in the log.
TEST(BackgroundImport, StartedWithAModelThatCannotBeReadTheWindowStaysAndTheLogSaysWhy) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir program, models;
  models.write("broken.gltf", std::vector<uint8_t>{'{'});
  ViewerLaunch launch;
  launch.args = {models.file("broken.gltf")};
  ViewerProcess viewer(display, program.path(), launch);
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds)) << viewer.stderrText();
  const std::string log =
      waitForText(program.file("Log.txt"), "the scene shown stays", kStartSeconds);
  EXPECT_NE(log.find(models.file("broken.gltf") + ": "), std::string::npos) << log;
  // The viewer must still be drawing after the failure, not merely exist as a process.
  EXPECT_TRUE(viewer.waitForFrames(5));
  EXPECT_TRUE(viewer.running());
  RgbImage shot;
  // Waits until the picture no longer changes, so that the panel is not caught in its last frames.
  ASSERT_TRUE(viewer.waitForSteadyImage(kStartSeconds, shot));
  EXPECT_FALSE(progressShown(shot)) << saveImage(shot, "import-broken-start");
}
