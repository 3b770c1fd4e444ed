// The frame read-out, and the font drawn with no display against GLUT's own drawing.
#include "render/picture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bitmap_font.h"
#include "render/overlay.h"
#include "tests/gl/offscreen_context.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

GLint integer(GLenum which) {
  GLint v = 0;
  glGetIntegerv(which, &v);
  return v;
}

// Every printable ASCII character and the read-out's own texts, a line each from the top, in a
// pixel-exact projection.
RgbImage drawSampleText(const OffscreenContext& ctx) {
  glClearColor(0.1f, 0.2f, 0.5f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, ctx.width(), 0, ctx.height(), -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  std::string all;
  for (int c = ' '; c <= '~'; ++c) all += static_cast<char>(c);
  const std::string lines[] = {all.substr(0, 32), all.substr(32, 32), all.substr(64),
                               fpsText(0.0, '.'), fpsText(59.94, ',')};
  int baseline = ctx.height() - 14;
  for (const std::string& line : lines) {
    glColor3f(1.0f, 1.0f, 1.0f);
    glRasterPos2i(2, baseline);
    for (const char c : line) platform::bitmapCharacter(static_cast<unsigned char>(c));
    baseline -= 16;
  }
  return ctx.readPixels();
}

// Widths of a few texts, a two-line one among them, in the current font.
std::vector<int> sampleLengths() {
  std::vector<int> lengths;
  for (const char* text : {"fps 0.0", "Up, W / Down, S", "walk\nforward / back", "", "x\n"})
    lengths.push_back(platform::bitmapLength(text));
  return lengths;
}

}  // namespace

TEST(BitmapFont, WithoutADisplayEveryGlyphIsDrawnAsGlutDrawsIt) {
  OffscreenContext ctx(240, 96);
  ASSERT_CONTEXT(ctx);
  std::string failure;
  ASSERT_TRUE(platform::initBitmapFont(failure)) << failure;
  const RgbImage glut = drawSampleText(ctx);
  const std::vector<int> glutLengths = sampleLengths();
  ASSERT_TRUE(platform::initBitmapFontWithoutDisplay(failure)) << failure;
  const RgbImage table = drawSampleText(ctx);
  const std::vector<int> tableLengths = sampleLengths();
  ASSERT_TRUE(platform::initBitmapFont(failure)) << failure;  // back to GLUT for what follows

  EXPECT_EQ(tableLengths, glutLengths);
  EXPECT_GT(glutLengths[0], 20) << "fps 0.0 has a width";

  EXPECT_GT(glut.countDifferent({26, 51, 128}, 0), 1000) << saveImage(glut, "font_glut");
  EXPECT_EQ(table.rgb, glut.rgb) << saveImage(table, "font_table") << " "
                                 << saveImage(glut, "font_glut");
  EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 4) << "the pixel store is put back";
}

TEST(ReadFrame, TopRowFirstWhateverThePackStateAndLeavesItAlone) {
  // Odd widths make rows that no pack alignment but 1 reads right.
  OffscreenContext ctx(5, 3);
  ASSERT_CONTEXT(ctx);
  glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 2, 5, 1);  // the top row, in GL's bottom-up rows
  glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(4, 0, 1, 1);  // the bottom-right pixel
  glClearColor(0.0f, 1.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glPixelStorei(GL_PACK_ALIGNMENT, 8);

  const Picture frame = readFrame(5, 3);

  ASSERT_EQ(frame.width, 5);
  ASSERT_EQ(frame.height, 3);
  ASSERT_EQ(frame.rgb.size(), 5u * 3 * 3);
  const auto at = [&](int x, int y) {
    const uint8_t* p = &frame.rgb[(y * 5 + x) * 3];
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
  };
  for (int x = 0; x < 5; ++x) EXPECT_EQ(at(x, 0), "255,0,0") << "top row, x " << x;
  EXPECT_EQ(at(0, 1), "0,0,255");
  EXPECT_EQ(at(3, 2), "0,0,255");
  EXPECT_EQ(at(4, 2), "0,255,0") << "bottom-right";
  EXPECT_EQ(integer(GL_PACK_ALIGNMENT), 8);

  const Picture corner = readFrame(2, 1);
  EXPECT_EQ(corner.rgb, std::vector<uint8_t>({0, 0, 255, 0, 0, 255})) << "the bottom-left";
  EXPECT_TRUE(readFrame(0, 3).rgb.empty());
}

// A thumbnail's background: transparent exactly where nothing wrote depth, whatever the clear
// colour's alpha, and the alpha survives the PNG.
TEST(Picture, UndrawnPixelsAreTransparentAndThePngKeepsTheirAlpha) {
  OffscreenContext ctx(8, 4);
  ASSERT_CONTEXT(ctx);
  glClearColor(0.1f, 0.2f, 0.5f, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The left half, at the far end of the depth range but short of it.
  glColor3f(1.0f, 0.0f, 0.0f);
  glBegin(GL_QUADS);
  glVertex3f(-1.0f, -1.0f, 0.99f);
  glVertex3f(0.0f, -1.0f, 0.99f);
  glVertex3f(0.0f, 1.0f, 0.99f);
  glVertex3f(-1.0f, 1.0f, 0.99f);
  glEnd();
  glDisable(GL_DEPTH_TEST);
  Picture picture = readFrame(8, 4);
  clearUndrawnPixels(picture);
  ASSERT_EQ(picture.alpha.size(), 32u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(picture.alpha[y * 8 + x], x < 4 ? 255 : 0) << x << "," << y;

  const std::vector<uint8_t> png = encodePng(picture);
  int width = 0, height = 0, channels = 0;
  stbi_uc* decoded = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width,
                                           &height, &channels, 4);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(channels, 4);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(decoded[i * 4 + 3], picture.alpha[i]) << i;
    EXPECT_EQ(decoded[i * 4], picture.rgb[i * 3]) << i;
  }
  stbi_image_free(decoded);
}
