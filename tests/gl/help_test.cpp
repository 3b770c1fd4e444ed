#include "render/help.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/bitmap_font.h"
#include "render/lighting.h"
#include "tests/gl/offscreen_context.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr uint8_t kBackground = 200;
constexpr int kLines = sizeof(kHelpLines) / sizeof(kHelpLines[0]);

bool grey(RgbImage::Pixel p, int value, int tolerance) {
  return std::abs(p.r - value) <= tolerance && std::abs(p.g - value) <= tolerance &&
         std::abs(p.b - value) <= tolerance;
}

// Where the image is not the background, and where it is pure white.
struct Extent {
  int minX = kWidth, maxX = -1, minY = kHeight, maxY = -1;
  void add(int x, int y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
};

class HelpPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_CONTEXT(ctx_);
    std::string failure;
    ASSERT_TRUE(platform::initBitmapFont(failure)) << failure;
  }

  // A scene's worst leftovers: lit from behind, wireframe, culling the panel's winding,
  // texturing on, a depth buffer nearer than anything, and matrices of its own.
  void leaveSceneState() {
    const float c = kBackground / 255.0f;
    glClearColor(c, c, c, 0.0f);
    glClearDepth(0.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    setUpLight();
    placeLight({0.0f, 0.0f, -1.0f});
    glEnable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glColor3f(0.3f, 0.6f, 0.9f);
    loadSomeSceneMatrices();
  }

  OffscreenContext ctx_{kWidth, kHeight};
};

}  // namespace

TEST(HelpBoxLayout, TwoColumnsInsideThePaddingOneLineEach) {
  const HelpBox box = helpBox(80, 110);
  EXPECT_EQ(box.left, kHelpMargin);
  EXPECT_EQ(box.top, kHelpMargin);
  EXPECT_EQ(box.actionColumn, kHelpMargin + kHelpPadding + 80 + kHelpColumnGap);
  EXPECT_EQ(box.right, box.actionColumn + 110 + kHelpPadding);
  EXPECT_EQ(box.bottom, kHelpMargin + 2 * kHelpPadding + kLines * kHelpLineHeight);
}

TEST_F(HelpPanel, DarkBoxWithWhiteTextInTheTopLeftWhateverTheSceneLeft) {
  leaveSceneState();
  drawHelp();
  const RgbImage image = ctx_.readPixels();

  Extent shaded, white;
  int whiteCount = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const RgbImage::Pixel p = image.at(x, y);
      if (!grey(p, kBackground, 0)) shaded.add(x, y);
      if (grey(p, 255, 0)) white.add(x, y), ++whiteCount;
    }
  // A filled box from the margin down over every line, not outlines.
  EXPECT_EQ(shaded.minX, kHelpMargin) << saveImage(image, "help_panel");
  EXPECT_EQ(shaded.minY, kHelpMargin) << saveImage(image, "help_panel");
  EXPECT_EQ(shaded.maxY, kHelpMargin + 2 * kHelpPadding + kLines * kHelpLineHeight - 1);
  EXPECT_LT(shaded.maxX, kWidth - kHelpMargin) << "the panel is too wide for a small window";
  const int shadedValue = static_cast<int>(kBackground * (1.0f - kHelpShade) + 0.5f);
  EXPECT_TRUE(grey(image.at(kHelpMargin + 1, kHelpMargin + 1), shadedValue, 2))
      << "the box is not a translucent dark " << saveImage(image, "help_panel");
  EXPECT_TRUE(grey(image.at((shaded.minX + shaded.maxX) / 2, shaded.maxY - 1), shadedValue, 2));
  // White text on every line, within the padding.
  EXPECT_GT(whiteCount, 40 * kLines) << saveImage(image, "help_panel");
  EXPECT_GE(white.minX, kHelpMargin + kHelpPadding);
  EXPECT_GE(white.minY, kHelpMargin + kHelpPadding - 1);
  EXPECT_LE(white.maxY, shaded.maxY - kHelpPadding + 1);
  EXPECT_GT(white.maxY - white.minY, (kLines - 1) * kHelpLineHeight);
  EXPECT_LE(white.maxX, shaded.maxX - kHelpPadding + 1);
  // Nothing beyond the box.
  EXPECT_TRUE(grey(image.at(kWidth - 1, kHeight - 1), kBackground, 0));
}

TEST_F(HelpPanel, LeavesMatricesAndStateAsItFoundThem) {
  leaveSceneState();
  const GlMatrix projection = currentMatrix(GL_PROJECTION_MATRIX);
  const GlMatrix modelView = currentMatrix(GL_MODELVIEW_MATRIX);
  GLfloat colour[4] = {}, after[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, colour);

  drawHelp();

  EXPECT_EQ(currentMatrix(GL_PROJECTION_MATRIX), projection);
  EXPECT_EQ(currentMatrix(GL_MODELVIEW_MATRIX), modelView);
  EXPECT_EQ(currentInteger(GL_MATRIX_MODE), GL_MODELVIEW);
  EXPECT_EQ(currentInteger(GL_PROJECTION_STACK_DEPTH), 1);
  EXPECT_EQ(currentInteger(GL_MODELVIEW_STACK_DEPTH), 1);
  for (GLenum cap : {GL_LIGHTING, GL_CULL_FACE, GL_TEXTURE_2D, GL_DEPTH_TEST})
    EXPECT_TRUE(glIsEnabled(cap)) << cap;
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLint modes[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_LINE);
  EXPECT_EQ(currentInteger(GL_CULL_FACE_MODE), GL_FRONT);
  glGetFloatv(GL_CURRENT_COLOR, after);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(after[i], colour[i]);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
