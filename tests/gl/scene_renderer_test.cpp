#include "render/scene_renderer.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/frmMain.h"
#include "render/lighting.h"
#include "tests/gl/offscreen_context.h"
#include "tests/support/image_file.h"
#include "tests/support/temp_dir.h"

namespace {

// A 3 x 2 grid of cells, each filled by one quad in normalised device coordinates; GL's
// matrices stay at the identity, so the quads land on the cells exactly.
constexpr int kColumns = 3, kRows = 2, kCell = 32;
constexpr int kWidth = kColumns * kCell, kHeight = kRows * kCell;

constexpr RgbImage::Pixel kClear = {26, 51, 128};  // (0.1, 0.2, 0.5)
constexpr RgbImage::Pixel kRed = {255, 0, 0};
constexpr RgbImage::Pixel kGreen = {0, 255, 0};
constexpr RgbImage::Pixel kWhite = {255, 255, 255};

struct Cell {
  int column, row;  // row 0 at the top
  int32_t slot;
  bool clockwise;
  Vec3 normal = {0.0f, 0.0f, 0.0f};  // of every vertex of the quad
};

// Cell corners in device coordinates (y up), so row 0 is the top half.
void appendQuad(std::vector<float>& xyz, const Cell& c) {
  const float x0 = -1.0f + 2.0f * c.column / kColumns,
              x1 = -1.0f + 2.0f * (c.column + 1) / kColumns;
  const float y1 = 1.0f - 2.0f * c.row / kRows, y0 = 1.0f - 2.0f * (c.row + 1) / kRows;
  // Clockwise on screen: up the left edge first.
  std::vector<float> quad = {x0, y0, 0, x0, y1, 0, x1, y1, 0, x0, y0, 0, x1, y1, 0, x1, y0, 0};
  if (!c.clockwise) {
    for (int t = 0; t < 2; ++t)
      for (int k = 0; k < 3; ++k) std::swap(quad[t * 9 + 3 + k], quad[t * 9 + 6 + k]);
  }
  xyz.insert(xyz.end(), quad.begin(), quad.end());
}

// Writes the cells as a scene folder whose colour file is all black, and loads it.
SceneGeometry loadCells(const std::vector<Cell>& cells) {
  std::vector<float> xyz;
  std::vector<int32_t> slots;
  std::vector<Vec3> normals;
  for (const Cell& c : cells) {
    appendQuad(xyz, c);
    slots.insert(slots.end(), 6, c.slot);
    normals.insert(normals.end(), 6, c.normal);
  }
  std::vector<float> black(4 * slots.size(), 0.0f);
  for (size_t j = 0; j < slots.size(); ++j) black[4 * j + 3] = 1.0f;
  TempDir dir;
  dir.write("Vertices.sng", bytesOf(xyz));
  dir.write("Colors.sng", bytesOf(black));
  dir.write("Normals.sng", bytesOf(normals));
  dir.write("TextureId.sng", bytesOf(slots));
  std::string problem;
  SceneGeometry scene = loadSceneGeometry(folderSource(dir.path()), problem);
  EXPECT_EQ(problem, "");
  return scene;
}

// A 1 x 1 texture of one colour, complete without mipmaps.
int32_t solidTexture(RgbImage::Pixel colour) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  const uint8_t rgb[3] = {colour.r, colour.g, colour.b};
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  glBindTexture(GL_TEXTURE_2D, 0);
  return static_cast<int32_t>(name);
}

// Pixels of one cell, two pixels in from its edges, that differ from `colour`.
int cellDifferences(const RgbImage& image, int column, int row, RgbImage::Pixel colour,
                    int tolerance = 2) {
  RgbImage cell;
  cell.width = kCell - 4;
  cell.height = kCell - 4;
  for (int y = row * kCell + 2; y < (row + 1) * kCell - 2; ++y)
    for (int x = column * kCell + 2; x < (column + 1) * kCell - 2; ++x) {
      const RgbImage::Pixel p = image.at(x, y);
      cell.rgb.insert(cell.rgb.end(), {p.r, p.g, p.b});
    }
  return cell.countDifferent(colour, tolerance);
}

// What one cell of the grid must show.
struct CellExpect {
  int column, row;
  RgbImage::Pixel colour;
  const char* what;
};

class SceneRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_CONTEXT(context);
    form.setFixedGlState();
  }

  OffscreenContext context{kWidth, kHeight};
  frmMain form;
};

}  // namespace

TEST_F(SceneRenderer, DrawsEveryBatchWithItsTextureAndCullsCounterClockwiseFaces) {
  form.textures[0] = solidTexture(kRed);
  form.textures[1] = solidTexture(kGreen);
  form.textures[44] = solidTexture(kRed);   // where slot 300 would land if wrapped to a byte
  form.textures[255] = solidTexture(kRed);  // or clamped to the table
  // Slot 2 holds 0, as after a texture that failed to load.
  form.scene = loadCells({{0, 0, 0, true},
                          {1, 0, 1, true},
                          {2, 0, 2, true},
                          {0, 1, 300, true},
                          {1, 1, -5, true},
                          {2, 1, 0, false}});
  ASSERT_EQ(form.scene.batchCount, 6);

  // drawScene starts from the identity whatever the model-view matrix held.
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(0.5f, 0.25f, 0.0f);
  form.drawScene();
  const RgbImage image = context.readPixels();

  const CellExpect expected[] = {
      {0, 0, kRed, "slot 0: the red texture, unchanged by white vertex colours"},
      {1, 0, kGreen, "slot 1: the green texture"},
      {2, 0, kWhite, "slot 2 holds 0: untextured, in the white vertex colour"},
      {0, 1, kWhite, "slot 300 is outside the table: untextured"},
      {1, 1, kWhite, "slot -5 is outside the table: untextured"},
      {2, 1, kClear, "a counter-clockwise quad is culled"},
  };
  bool allMatch = true;
  for (const CellExpect& e : expected) {
    const int wrong = cellDifferences(image, e.column, e.row, e.colour);
    EXPECT_EQ(wrong, 0) << e.what;
    allMatch = allMatch && wrong == 0;
  }
  if (!allMatch) ADD_FAILURE() << "image written to " << saveImage(image, "scene_renderer_cells");
}

TEST_F(SceneRenderer, LeavesTexturingAndTheClientArraysOff) {
  form.textures[0] = solidTexture(kRed);
  form.scene = loadCells({{0, 0, 0, true}, {1, 0, 1, true}});
  form.drawScene();
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY})
    EXPECT_FALSE(glIsEnabled(array)) << array;
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneRenderer, AnEmptySceneShowsOnlyTheClearColour) {
  // Something on screen first, so the clear has work to do.
  form.scene = loadCells({{0, 0, 0, true}, {1, 1, 0, true}});
  form.drawScene();
  ASSERT_GT(context.readPixels().countDifferent(kClear), 0);

  form.scene = SceneGeometry{};
  form.drawScene();
  const RgbImage image = context.readPixels();
  EXPECT_EQ(image.countDifferent(kClear), 0)
      << "image written to " << saveImage(image, "scene_renderer_empty");
}

TEST_F(SceneRenderer, FixedStateCullsFrontFacesWithCounterClockwiseFront) {
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  GLint value = 0;
  glGetIntegerv(GL_CULL_FACE_MODE, &value);
  EXPECT_EQ(value, GL_FRONT);
  glGetIntegerv(GL_FRONT_FACE, &value);
  EXPECT_EQ(value, GL_CCW);
  glGetIntegerv(GL_DEPTH_FUNC, &value);
  EXPECT_EQ(value, GL_LEQUAL);
  glGetIntegerv(GL_SHADE_MODEL, &value);
  EXPECT_EQ(value, GL_SMOOTH);
  GLfloat clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(clear[0], 0.1f);
  EXPECT_FLOAT_EQ(clear[1], 0.2f);
  EXPECT_FLOAT_EQ(clear[2], 0.5f);
  EXPECT_FLOAT_EQ(clear[3], 0.0f);
}

TEST_F(SceneRenderer, FixedStateReadiesOneLightAndLeavesLightingOff) {
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
  GLfloat diffuse[4] = {};
  glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  for (GLfloat channel : diffuse) EXPECT_FLOAT_EQ(channel, 1.0f);
}

// With lighting on, a face turned to the light shows its texture as bright as unlit, a face
// edge-on to it only the ambient share, whatever the length of its normals.
TEST_F(SceneRenderer, LitFacesAreShadedByTheirNormalsWithTheTextureModulated) {
  constexpr RgbImage::Pixel kGrey = {200, 200, 200};
  form.textures[0] = solidTexture(kGrey);
  form.scene = loadCells({{0, 0, 0, true, {0.0f, 0.0f, 1.0f}},
                          {1, 0, 0, true, {1.0f, 0.0f, 0.0f}},
                          {2, 0, 0, true, {0.0f, 0.0f, 3.0f}},
                          {0, 1, 0, true, {0.8f, 0.0f, 0.6f}}});
  // The identity view looks along -Z, so +Z points back to the eye.
  placeLight({0.0f, 0.0f, 1.0f});
  glEnable(GL_LIGHTING);
  form.drawScene();
  glDisable(GL_LIGHTING);
  const RgbImage image = context.readPixels();

  const auto grey = [](double share) {
    const auto v = static_cast<uint8_t>(std::lround(200 * share));
    return RgbImage::Pixel{v, v, v};
  };
  const CellExpect expected[] = {
      {0, 0, kGrey, "turned to the light: as bright as unlit"},
      {1, 0, grey(kAmbientLight), "edge-on to the light: the ambient share alone"},
      {2, 0, kGrey, "a normal three units long lights as a unit one"},
      {0, 1, grey(kAmbientLight + 0.6), "at an angle: ambient and the cosine"},
  };
  for (const CellExpect& e : expected) {
    // One step of 8-bit rounding either way.
    EXPECT_EQ(cellDifferences(image, e.column, e.row, e.colour, 1), 0)
        << e.what << ": " << saveImage(image, "scene_renderer_lit");
  }
}
