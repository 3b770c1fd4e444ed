#include "render/overlay.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/bitmap_font.h"
#include "render/lighting.h"
#include "tests/gl/offscreen_context.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr RgbImage::Pixel kBackground = {26, 51, 128};
// The glyphs hang from the raster position: 3 rows below the baseline, 14 rows in all.
constexpr int kGlyphBelowBaseline = 3, kGlyphHeight = 14;

struct Bounds {
  int count = 0, minX = kWidth, maxX = -1, minY = kHeight, maxY = -1;
  uint8_t darkest = 255, brightest = 0;  // over every channel of the differing pixels
};

// Where the pixels that differ from the background are, and how bright they are.
Bounds textPixels(const RgbImage& image) {
  Bounds b;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const RgbImage::Pixel p = image.at(x, y);
      if (p.r == kBackground.r && p.g == kBackground.g && p.b == kBackground.b) continue;
      ++b.count;
      b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
      b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
      b.darkest = std::min({b.darkest, p.r, p.g, p.b});
      b.brightest = std::max({b.brightest, p.r, p.g, p.b});
    }
  return b;
}

class Overlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_CONTEXT(ctx_);
    std::string failure;
    ASSERT_TRUE(platform::initBitmapFont(failure)) << failure;
    glClearColor(kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f, 0.0f);
    // A depth buffer nearer than anything: text appears only if the depth test is off.
    glClearDepth(0.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glMatrixMode(GL_MODELVIEW);
  }

  // Text pixels must lie in the box that starts 50 px left of the right edge and whose glyph
  // rows stand on a baseline 10 px above the bottom edge.
  void expectInCornerBox(const Bounds& b, const RgbImage& image, const char* name) {
    const int baselineRow = kHeight - 1 - 10;
    EXPECT_GT(b.count, 30) << saveImage(image, name);
    EXPECT_GE(b.minX, kWidth - 50) << saveImage(image, name);
    EXPECT_LE(b.minX, kWidth - 50 + 1) << "the text starts at the box's left edge";
    EXPECT_GE(b.minY, baselineRow - (kGlyphHeight - kGlyphBelowBaseline) + 1);
    EXPECT_LE(b.maxY, baselineRow + kGlyphBelowBaseline);
    EXPECT_LT(b.minY, baselineRow - 4) << "digits rise well above the baseline";
  }

  OffscreenContext ctx_{kWidth, kHeight};
};

}  // namespace

TEST_F(Overlay, LeavesMatricesMatrixModeAndDepthTestAsItFoundThem) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.1, 0.1, -0.075, 0.075, 0.1, 10000.0);
  glRotatef(12.0f, 0.0f, 1.0f, 0.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(3.0f, -2.0f, 7.5f);
  const GlMatrix projection = currentMatrix(GL_PROJECTION_MATRIX);
  const GlMatrix modelView = currentMatrix(GL_MODELVIEW_MATRIX);
  const GLint projectionDepth = currentInteger(GL_PROJECTION_STACK_DEPTH);
  const GLint modelViewDepth = currentInteger(GL_MODELVIEW_STACK_DEPTH);

  drawFps(59.94, '.');

  EXPECT_EQ(currentMatrix(GL_PROJECTION_MATRIX), projection);
  EXPECT_EQ(currentMatrix(GL_MODELVIEW_MATRIX), modelView);
  EXPECT_EQ(currentInteger(GL_PROJECTION_STACK_DEPTH), projectionDepth);
  EXPECT_EQ(currentInteger(GL_MODELVIEW_STACK_DEPTH), modelViewDepth);
  EXPECT_EQ(currentInteger(GL_MATRIX_MODE), GL_MODELVIEW);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Overlay, WhiteTextInTheBottomRightCornerOverAnyScene) {
  // The scene's own matrices must not move the text.
  loadSomeSceneMatrices();
  // Whatever colour the scene left current, the text is white.
  glColor3f(0.3f, 0.6f, 0.9f);

  drawFps(0.0, '.');

  const RgbImage image = ctx_.readPixels();
  const Bounds b = textPixels(image);
  expectInCornerBox(b, image, "overlay_white");
  EXPECT_EQ(b.darkest, 255) << "every text pixel is pure white "
                            << saveImage(image, "overlay_white");
  // The ink spans the text's advance in 10-point Helvetica, less the last glyph's right bearing.
  const int advance =
      glutBitmapLength(GLUT_BITMAP_HELVETICA_10, reinterpret_cast<const unsigned char*>("fps 0.0"));
  EXPECT_GE(b.maxX - b.minX + 1, advance - 2) << saveImage(image, "overlay_white");
  EXPECT_LE(b.maxX - b.minX + 1, advance) << saveImage(image, "overlay_white");
}

TEST_F(Overlay, LongTextIsClippedAtTheRightEdge) {
  drawFps(1234567.89, '.');
  const RgbImage image = ctx_.readPixels();
  const Bounds b = textPixels(image);
  expectInCornerBox(b, image, "overlay_long");
  EXPECT_EQ(b.maxX, kWidth - 1) << "the text runs to the edge " << saveImage(image, "overlay_long");
}

TEST_F(Overlay, DecimalCommaChangesOnlyTheSeparatorGlyph) {
  drawFps(59.94, '.');
  const RgbImage point = ctx_.readPixels();
  glClear(GL_COLOR_BUFFER_BIT);
  drawFps(59.94, ',');
  const RgbImage comma = ctx_.readPixels();
  int firstDifferentX = kWidth, differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const auto p = point.at(x, y), c = comma.at(x, y);
      if (p.r != c.r || p.g != c.g || p.b != c.b)
        ++differing, firstDifferentX = std::min(firstDifferentX, x);
    }
  EXPECT_GT(differing, 0) << saveImage(comma, "overlay_comma");
  // "fps 59" is drawn the same in both, so the first difference lies well right of its start.
  EXPECT_GT(firstDifferentX, kWidth - 50 + 20) << saveImage(comma, "overlay_comma");
}

TEST_F(Overlay, WithLightingOnTheTextStaysWhiteAndLightingStaysOn) {
  // The scene's light points away from the text, so lit text would be dark.
  setUpLight();
  placeLight({0.0f, 0.0f, -1.0f});
  glEnable(GL_LIGHTING);
  drawFps(75.26, '.');
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << "the read-out left lighting off";
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  glDisable(GL_LIGHTING);
  const RgbImage image = ctx_.readPixels();
  const Bounds b = textPixels(image);
  expectInCornerBox(b, image, "overlay_lit");
  EXPECT_EQ(b.darkest, 255) << "lit text is not white " << saveImage(image, "overlay_lit");
}
