// Texture slots from 3 up: the viewer's start-up loads the file of every slot a scene draws,
// and only those.
#include "scene/texture_slots.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "app/frmMain.h"
#include "tests/gl/offscreen_context.h"
#include "tests/support/image_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tga_cases.h"

namespace {

constexpr int kSide = 64;

// An 8 x 8 file of one BGR colour, run-length encoded when `runLength` is set.
std::vector<uint8_t> solidTga(std::vector<uint8_t> bgr, bool runLength) {
  TgaFixture f = headerOnly(kTgaTrueColour, 8, 8, 24);
  for (int i = 0; i < 64; ++i) f.pixels.insert(f.pixels.end(), bgr.begin(), bgr.end());
  return (runLength ? runLengthOf(f) : f).encode();
}

// Two quads filling the left and right halves of the framebuffer in device coordinates.
void writeHalves(const TempDir& dir, int32_t leftSlot, int32_t rightSlot) {
  std::vector<float> xyz, uv;
  std::vector<int32_t> slots;
  for (const auto& [x0, x1, slot] : {std::tuple{-1.0f, 0.0f, leftSlot}, {0.0f, 1.0f, rightSlot}}) {
    xyz.insert(xyz.end(), {x0, -1, 0, x0, 1, 0, x1, 1, 0, x0, -1, 0, x1, 1, 0, x1, -1, 0});
    uv.insert(uv.end(), {0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0});
    slots.insert(slots.end(), 6, slot);
  }
  dir.write("Vertices.sng", bytesOf(xyz));
  dir.write("TexCoords.sng", bytesOf(uv));
  dir.write("TextureId.sng", bytesOf(slots));
}

// The names of the files opened in a folder while the watch is on.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& folder)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        watch_(inotify_add_watch(fd_, folder.c_str(), IN_OPEN)) {}
  ~OpenWatch() { close(fd_); }
  bool ok() const { return fd_ >= 0 && watch_ >= 0; }
  std::set<std::string> opened() const {
    std::set<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len > 0) names.insert(e->name);
        p += sizeof(inotify_event) + e->len;
      }
    return names;
  }

 private:
  int fd_, watch_;
};

}  // namespace

TEST(TextureSlots, SlotSevenDrawsItsOwnTextureAndAnUnusedFileIsNeverOpened) {
  OffscreenContext ctx(kSide, kSide);
  ASSERT_CONTEXT(ctx);
  TempDir dir;
  writeHalves(dir, 7, 8);
  dir.write("texture7.tga", solidTga({0, 0, 255}, true));   // red, run-length encoded
  dir.write("texture9.tga", solidTga({0, 255, 0}, false));  // green, drawn by no batch
  OpenWatch watch(dir.path());
  ASSERT_TRUE(watch.ok());

  frmMain form;
  form.programFolder = dir.path();
  form.loadTextures();
  form.loadScene();
  form.loadNumberedTextures();
  const std::set<std::string> opened = watch.opened();
  EXPECT_EQ(opened.count("texture7.tga"), 1u);
  EXPECT_EQ(opened.count("texture9.tga"), 0u);
  EXPECT_NE(form.textures[7], 0);
  EXPECT_EQ(form.textures[8], 0);
  EXPECT_EQ(form.textures[9], 0);

  // The named three first, then the numbered slots the scene draws; texture8.tga is missing.
  std::string expected;
  for (const char* name : {"wall.tga", "ground.tga", "roof.tga", "texture8.tga"})
    expected += "Texture Lost: " + dir.file(name) + "\r\n";
  const std::vector<uint8_t> log = dir.read("Log.txt");
  EXPECT_EQ(std::string(log.begin(), log.end()), expected);

  form.drawScene();
  const RgbImage shot = ctx.readPixels();
  const RgbImage::Pixel left = shot.at(kSide / 4, kSide / 2),
                        right = shot.at(3 * kSide / 4, kSide / 2);
  const bool ok = left.r == 255 && left.g == 0 && left.b == 0 && right.r == 255 && right.g == 255 &&
                  right.b == 255;
  EXPECT_TRUE(ok) << "left " << int(left.r) << "," << int(left.g) << "," << int(left.b) << " right "
                  << int(right.r) << "," << int(right.g) << "," << int(right.b) << "; image at "
                  << saveImage(shot, "slot_seven");
}
