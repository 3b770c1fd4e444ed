// gtest first: X11 defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/viewer_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tga_cases.h"
#include "tools/tga_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr double kStartSeconds = 10.0;
// Enough pixels of a kind that they cannot be an accident of filtering at an edge.
constexpr int kManyPixels = 200;

const char* const kTextureNames[] = {"wall.tga", "ground.tga", "roof.tga"};

std::string textOf(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// The folder as the viewer sees it: the resolved path of its executable's folder.
std::string resolved(const TempDir& dir) {
  return fs::canonical(dir.path()).string();
}

template <class Keep>
int countPixels(const RgbImage& image, Keep keep) {
  int n = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) n += keep(image.at(x, y)) ? 1 : 0;
  return n;
}

// Pixels of exactly `colour`.
int countExactly(const RgbImage& image, RgbImage::Pixel colour) {
  return image.width * image.height - image.countDifferent(colour, 0);
}

// Waits until the log holds `text`, or the time runs out; returns what it holds.
std::string waitForLog(const TempDir& dir, const std::string& text, double seconds) {
  std::string held;
  for (double waited = 0; waited < seconds; waited += 0.05) {
    held = textOf(dir.read("Log.txt"));
    if (held == text) break;
    sleepSeconds(0.05);
  }
  return held;
}

// Waits for a drawn frame: the sky in the clear colour shows over the village at the start.
// Returns the last grab.
RgbImage waitForFrame(ViewerProcess& viewer, double seconds) {
  RgbImage shot;
  for (double waited = 0; waited < seconds; waited += 0.05) {
    shot = viewer.grab();
    if (shot.width > 0 &&
        shot.width * shot.height - shot.countDifferent(kClearColour, 0) >= kManyPixels)
      break;
    sleepSeconds(0.05);
  }
  return shot;
}

// A solid-colour TGA: `bgr` is the colour as the file stores it.
std::vector<uint8_t> solidTga(std::vector<uint8_t> bgr, int bits) {
  TgaImage image;
  image.width = image.height = 8;
  image.bitsPerPixel = bits;
  if (bits == 32) bgr.push_back(255);
  for (int i = 0; i < 64; ++i) image.pixels.insert(image.pixels.end(), bgr.begin(), bgr.end());
  return encodeTga(image);
}

// A quad of `slot` facing the camera at its start, 28 units ahead, over y0..y1 and z0..z1; both
// windings, so it shows whichever faces are culled.
void appendFacingQuad(float y0, float y1, float z0, float z1, int32_t slot, std::vector<float>& xyz,
                      std::vector<float>& uv, std::vector<int32_t>& slots) {
  const float x = -100.0f;
  const float corners[4][2] = {{y0, z0}, {y1, z0}, {y1, z1}, {y0, z1}};
  for (const std::array<int, 3>& tri :
       {std::array{0, 1, 2}, std::array{0, 2, 3}, std::array{0, 2, 1}, std::array{0, 3, 2}})
    for (const int k : tri) {
      xyz.insert(xyz.end(), {x, corners[k][0], corners[k][1]});
      uv.insert(uv.end(), {k == 2 || k == 3 ? 1.0f : 0.0f, k == 1 || k == 2 ? 1.0f : 0.0f});
      slots.push_back(slot);
    }
}

}  // namespace

TEST(Textures, DefaultSceneShowsBricksGrassAndSlateTiles) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir dir;
  copyDefaultScene(dir.path());
  ViewerProcess viewer(display, dir.path());
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
  const RgbImage shot = waitForFrame(viewer, kStartSeconds);

  // Each texture's own colours: red-brown brick, green grass, blue-grey slate.
  const int brick =
      countPixels(shot, [](RgbImage::Pixel p) { return p.r > p.g + 50 && p.r > p.b + 60; });
  const int grass =
      countPixels(shot, [](RgbImage::Pixel p) { return p.g > p.r + 20 && p.g > p.b + 40; });
  const int slate = countPixels(shot, [](RgbImage::Pixel p) {
    return p.b > p.r + 5 && p.b < p.r + 50 && p.b >= p.g && p.r < 140;
  });
  EXPECT_GE(brick, kManyPixels);
  EXPECT_GE(grass, kManyPixels);
  EXPECT_GE(slate, kManyPixels);
  if (HasFailure()) ADD_FAILURE() << "screen at " << saveImage(shot, "default_scene_textured");
  EXPECT_FALSE(fs::exists(dir.file("Log.txt"))) << textOf(dir.read("Log.txt"));
  EXPECT_TRUE(viewer.running());
}

TEST(Textures, ColoursReachTheScreenAsTheFilesHoldThem) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir dir;
  copyDefaultScene(dir.path());
  // Stored as BGR(A): blue walls, green ground, yellow roofs (the roof file has alpha). Read
  // as RGB, the walls would turn red and the roofs cyan.
  dir.write("wall.tga", solidTga({255, 0, 0}, 24));
  dir.write("ground.tga", solidTga({0, 255, 0}, 24));
  dir.write("roof.tga", solidTga({0, 255, 255}, 32));
  ViewerProcess viewer(display, dir.path());
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
  const RgbImage shot = waitForFrame(viewer, kStartSeconds);
  auto exactly = [&](RgbImage::Pixel c) { return countExactly(shot, c); };
  EXPECT_GE(exactly({0, 0, 255}), kManyPixels);    // walls
  EXPECT_GE(exactly({0, 255, 0}), kManyPixels);    // ground
  EXPECT_GE(exactly({255, 255, 0}), kManyPixels);  // roofs
  EXPECT_EQ(exactly({255, 0, 0}), 0);
  EXPECT_EQ(exactly({0, 255, 255}), 0);
  if (HasFailure()) ADD_FAILURE() << "screen at " << saveImage(shot, "solid_colour_textures");
}

// Four quads of slots 0, 1, 3 and 255, each with a texture of its own colour; the files of
// slot 2 and of the unused slot 9 are there too and must not show.
TEST(Textures, ASceneWithFourSlotsShowsFourTextures) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir dir;
  std::vector<float> xyz, uv;
  std::vector<int32_t> slots;
  appendFacingQuad(28, 40, -16, 0, 0, xyz, uv, slots);
  appendFacingQuad(28, 40, 0, 16, 1, xyz, uv, slots);
  appendFacingQuad(40, 52, -16, 0, 3, xyz, uv, slots);
  appendFacingQuad(40, 52, 0, 16, 255, xyz, uv, slots);
  dir.write("Vertices.sng", bytesOf(xyz));
  dir.write("TexCoords.sng", bytesOf(uv));
  dir.write("TextureId.sng", bytesOf(slots));
  dir.write("wall.tga", solidTga({255, 0, 0}, 24));          // blue
  dir.write("ground.tga", solidTga({0, 255, 0}, 24));        // green
  dir.write("roof.tga", solidTga({255, 0, 255}, 24));        // magenta, drawn by no batch
  dir.write("texture9.tga", solidTga({255, 255, 0}, 24));    // cyan, drawn by no batch
  dir.write("texture255.tga", solidTga({0, 255, 255}, 32));  // yellow
  {
    // Red, run-length encoded.
    TgaFixture red = headerOnly(kTgaTrueColour, 8, 8, 24);
    for (int i = 0; i < 64; ++i) red.pixels.insert(red.pixels.end(), {0, 0, 255});
    dir.write("texture3.tga", runLengthOf(red).encode());
  }

  ViewerProcess viewer(display, dir.path());
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
  const RgbImage shot = waitForFrame(viewer, kStartSeconds);
  auto exactly = [&](RgbImage::Pixel c) { return countExactly(shot, c); };
  EXPECT_GE(exactly({0, 0, 255}), kManyPixels);    // slot 0
  EXPECT_GE(exactly({0, 255, 0}), kManyPixels);    // slot 1
  EXPECT_GE(exactly({255, 0, 0}), kManyPixels);    // slot 3
  EXPECT_GE(exactly({255, 255, 0}), kManyPixels);  // slot 255
  EXPECT_EQ(exactly({255, 0, 255}), 0);
  EXPECT_EQ(exactly({0, 255, 255}), 0);
  // Each quad where the camera sees it: the upper ones are slots 3 and 255, +z to the right.
  auto same = [](RgbImage::Pixel a, RgbImage::Pixel b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
  };
  const int w = shot.width, h = shot.height;
  EXPECT_TRUE(same(shot.at(w / 3, h / 4), {255, 0, 0}));
  EXPECT_TRUE(same(shot.at(2 * w / 3, h / 4), {255, 255, 0}));
  EXPECT_TRUE(same(shot.at(w / 3, 3 * h / 4 - 10), {0, 0, 255}));
  EXPECT_TRUE(same(shot.at(2 * w / 3, 3 * h / 4 - 10), {0, 255, 0}));
  if (HasFailure()) ADD_FAILURE() << "screen at " << saveImage(shot, "four_slots");
  EXPECT_FALSE(fs::exists(dir.file("Log.txt"))) << textOf(dir.read("Log.txt"));
}

TEST(Textures, MissingTexturesAreLoggedInSlotOrderAfterWhatTheLogHeld) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir dir;
  copyDefaultScene(dir.path());
  for (const char* name : kTextureNames) fs::remove(dir.file(name));
  const std::string before = "from an earlier run\r\n";
  dir.write("Log.txt", before.data(), before.size());

  ViewerProcess viewer(display, dir.path());
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
  std::string expected = before;
  for (const char* name : kTextureNames)
    expected += "Texture Lost: " + resolved(dir) + "/" + name + "\r\n";
  EXPECT_EQ(waitForLog(dir, expected, kStartSeconds), expected);

  // The scene is still drawn, untextured: white walls, ground and roofs.
  const RgbImage shot = waitForFrame(viewer, kStartSeconds);
  const int white =
      countPixels(shot, [](RgbImage::Pixel p) { return p.r == 255 && p.g == 255 && p.b == 255; });
  EXPECT_GE(white, kManyPixels) << saveImage(shot, "missing_textures");
  EXPECT_TRUE(viewer.running());
  EXPECT_NE(viewer.stderrText().find("Texture Lost: " + resolved(dir) + "/wall.tga"),
            std::string::npos);
}

TEST(Textures, ALogThatCannotBeWrittenLeavesTheMessagesOnStderr) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir dir;
  copyDefaultScene(dir.path());
  fs::remove(dir.file("ground.tga"));
  fs::create_directory(dir.file("Log.txt"));  // the log's name taken by a folder

  ViewerProcess viewer(display, dir.path());
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
  waitForFrame(viewer, kStartSeconds);
  EXPECT_TRUE(viewer.running());
  const std::string shown = viewer.stderrText();
  EXPECT_NE(shown.find("Texture Lost: " + resolved(dir) + "/ground.tga"), std::string::npos)
      << shown;
  EXPECT_TRUE(fs::is_directory(dir.file("Log.txt")));
}

namespace {

// Pixels that differ between two grabs of one size, outside the read-out's corner (its rate
// moves from one frame to the next).
int differentOutsideReadout(const RgbImage& a, const RgbImage& b) {
  constexpr int kReadoutWidth = 60, kReadoutHeight = 24;
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (x >= a.width - kReadoutWidth && y >= a.height - kReadoutHeight) continue;
      const RgbImage::Pixel p = a.at(x, y), q = b.at(x, y);
      n += p.r != q.r || p.g != q.g || p.b != q.b;
    }
  return n;
}

// Each file of a folder by name: its inode (a file written again is a new one) and its bytes.
using KeptFiles = std::vector<std::pair<ino_t, std::vector<uint8_t>>>;
KeptFiles filesIn(const std::string& folder) {
  std::vector<std::string> paths;
  if (fs::is_directory(folder))
    for (const auto& entry : fs::directory_iterator(folder)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  KeptFiles files;
  for (const std::string& path : paths) {
    struct stat st {};
    stat(path.c_str(), &st);
    std::ifstream in(path, std::ios::binary);
    files.emplace_back(st.st_ino, std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                                       std::istreambuf_iterator<char>()));
  }
  return files;
}

}  // namespace

TEST(Textures, ASecondStartFromTheKeptTexturesDrawsTheSameFrame) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir dir, cache;
  copyDefaultScene(dir.path());
  const ViewerLaunch launch{{}, {{"XDG_CACHE_HOME", cache.path()}}};
  const std::string kept = cache.file("texcoord-viewer/textures");
  RgbImage first, second;
  {
    ViewerProcess viewer(display, dir.path(), launch);
    ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
    first = waitForFrame(viewer, kStartSeconds);
  }
  const KeptFiles keptFirst = filesIn(kept);
  EXPECT_EQ(keptFirst.size(), 3u) << "one file for each of the three textures";
  {
    ViewerProcess viewer(display, dir.path(), launch);
    ASSERT_TRUE(viewer.waitForWindow(kStartSeconds));
    second = waitForFrame(viewer, kStartSeconds);
  }
  ASSERT_GT(first.width, 0);
  ASSERT_EQ(second.width, first.width);
  ASSERT_EQ(second.height, first.height);
  EXPECT_EQ(differentOutsideReadout(first, second), 0)
      << saveImage(first, "kept_textures_first") << " "
      << saveImage(second, "kept_textures_second");
  EXPECT_EQ(filesIn(kept), keptFirst) << "a start that finds its textures kept writes none";
  EXPECT_FALSE(fs::exists(dir.file("Log.txt"))) << textOf(dir.read("Log.txt"));
}
