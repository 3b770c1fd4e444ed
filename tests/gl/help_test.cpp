#include "render/help.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/bitmap_font.h"
#include "render/lighting.h"
#include "render/text_panel.h"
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
  const PanelBox box = panelBox(80, 110, kLines, PanelCorner::kTopLeft, kWidth);
  EXPECT_EQ(box.left, kPanelMargin);
  EXPECT_EQ(box.top, kPanelMargin);
  EXPECT_EQ(box.rightColumn, kPanelMargin + kPanelPadding + 80 + kPanelColumnGap);
  EXPECT_EQ(box.right, box.rightColumn + 110 + kPanelPadding);
  EXPECT_EQ(box.bottom, kPanelMargin + 2 * kPanelPadding + kLines * kPanelLineHeight);
  // At the top-right corner the same box ends a margin from the right edge; one wider than the
  // view starts at the left margin, where its text can be read.
  const PanelBox right = panelBox(80, 110, kLines, PanelCorner::kTopRight, kWidth);
  EXPECT_EQ(right.right, kWidth - kPanelMargin);
  EXPECT_EQ(right.right - right.left, box.right - box.left);
  EXPECT_EQ(panelBox(400, 300, 1, PanelCorner::kTopRight, kWidth).left, kPanelMargin);
  // A one-column panel has no gap for a second.
  EXPECT_EQ(panelBox(80, 0, 1, PanelCorner::kTopLeft, kWidth).right,
            kPanelMargin + 2 * kPanelPadding + 80);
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
  EXPECT_EQ(shaded.minX, kPanelMargin) << saveImage(image, "help_panel");
  EXPECT_EQ(shaded.minY, kPanelMargin) << saveImage(image, "help_panel");
  EXPECT_EQ(shaded.maxY, kPanelMargin + 2 * kPanelPadding + kLines * kPanelLineHeight - 1);
  EXPECT_LT(shaded.maxX, kWidth - kPanelMargin) << "the panel is too wide for a small window";
  const int shadedValue = static_cast<int>(kBackground * (1.0f - kPanelShade) + 0.5f);
  EXPECT_TRUE(grey(image.at(kPanelMargin + 1, kPanelMargin + 1), shadedValue, 2))
      << "the box is not a translucent dark " << saveImage(image, "help_panel");
  EXPECT_TRUE(grey(image.at((shaded.minX + shaded.maxX) / 2, shaded.maxY - 1), shadedValue, 2));
  // White text on every line, within the padding.
  EXPECT_GT(whiteCount, 40 * kLines) << saveImage(image, "help_panel");
  EXPECT_GE(white.minX, kPanelMargin + kPanelPadding);
  EXPECT_GE(white.minY, kPanelMargin + kPanelPadding - 1);
  EXPECT_LE(white.maxY, shaded.maxY - kPanelPadding + 1);
  EXPECT_GT(white.maxY - white.minY, (kLines - 1) * kPanelLineHeight);
  EXPECT_LE(white.maxX, shaded.maxX - kPanelPadding + 1);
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
