// The teaching views drawn on a scene of known batches, texture coordinates and normals, and
// the calls a frame of it makes.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/frmMain.h"
#include "render/lighting.h"
#include "render/scene_renderer.h"
#include "render/views.h"
#include "tests/gl/offscreen_context.h"
#include "tests/support/image_file.h"

namespace {

constexpr int kSide = 128;  // two cells across, one down
constexpr int kHalf = kSide / 2;

struct Quad {
  float x0, x1;     // device coordinates, the full height
  int32_t slot;
  float u0, u1, v;  // u runs with x, v is the same everywhere
  Vec3 normal;
};

// Quads as a scene, clockwise on screen (the front that survives culling), built into batches.
SceneGeometry sceneOf(const std::vector<Quad>& quads) {
  SceneGeometry scene = allocateScene(static_cast<int32_t>(6 * quads.size()));
  int32_t i = 0;
  for (const Quad& q : quads) {
    const struct {
      float x, y, u;
    } corners[6] = {{q.x0, -1, q.u0}, {q.x0, 1, q.u0}, {q.x1, 1, q.u1},
                    {q.x0, -1, q.u0}, {q.x1, 1, q.u1}, {q.x1, -1, q.u1}};
    for (const auto& c : corners) {
      scene.vertices[i] = {c.x, c.y, 0};
      scene.normals[i] = q.normal;
      // Texture coordinates sit packed, two floats a vertex, from the start of the array.
      float* uv = reinterpret_cast<float*>(scene.texCoords.data()) + 2 * i;
      uv[0] = c.u;
      uv[1] = q.v;
      scene.textureIds[i] = q.slot;
      ++i;
    }
  }
  buildBatches(scene);
  return scene;
}

// A colour as 8-bit pixels, after a light of `gain` (ambient plus diffuse) and GL's clamp.
RgbImage::Pixel pixelOf(const Color4& c, float gain = 1.0f) {
  auto byte = [gain](float v) { return static_cast<uint8_t>(std::lround(std::min(1.0f, v * gain) * 255)); };
  return {byte(c.r), byte(c.g), byte(c.b)};
}

bool near(RgbImage::Pixel a, RgbImage::Pixel b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

class DrawingViews : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_CONTEXT(context);
    form.setFixedGlState();
    style.viewTextures = makeViewTextures();
    textures[0] = solid(255, 0, 0);
    textures[1] = solid(0, 255, 0);
  }

  static int32_t solid(uint8_t r, uint8_t g, uint8_t b) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    const uint8_t rgb[3] = {r, g, b};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glBindTexture(GL_TEXTURE_2D, 0);
    return static_cast<int32_t>(name);
  }

  RgbImage draw(const SceneGeometry& scene, SceneLook look) {
    style.look = look;
    GlCalls gl;
    drawScene(scene, textures, style, gl);
    return context.readPixels();
  }

  OffscreenContext context{kSide, kHalf};
  frmMain form;
  int32_t textures[kTextureSlots] = {};
  SceneStyle style;
};

}  // namespace

TEST_F(DrawingViews, BatchesShowTheirPaletteColoursInPlaceOfTheirTextures) {
  const SceneGeometry scene = sceneOf({{-1, 0, 0, 0, 1, 0, {0, 0, 1}}, {0, 1, 1, 0, 1, 0, {0, 0, 1}}});
  ASSERT_EQ(scene.batchCount, 2);
  for (bool lit : {false, true}) {
    if (lit) {
      glEnable(GL_LIGHTING);  // the light shines along the normals: full brightness
      const GLfloat towardsEye[] = {0, 0, 1, 0};
      glLightfv(GL_LIGHT0, GL_POSITION, towardsEye);
    }
    const RgbImage image = draw(scene, SceneLook::Batches);
    // A face turned to the light takes the ambient share and the whole diffuse light.
    const float gain = lit ? kAmbientLight + 1.0f : 1.0f;
    EXPECT_TRUE(near(image.at(kHalf / 2, kHalf / 2), pixelOf(batchColor(1), gain)))
        << (lit ? "lit: " : "") << saveImage(image, "views_batches");
    EXPECT_TRUE(near(image.at(kHalf + kHalf / 2, kHalf / 2), pixelOf(batchColor(2), gain)))
        << (lit ? "lit: " : "") << saveImage(image, "views_batches");
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
  }
  glDisable(GL_LIGHTING);
  // Back to the textures: red and green.
  const RgbImage textured = draw(scene, SceneLook::Textured);
  EXPECT_TRUE(near(textured.at(kHalf / 2, kHalf / 2), {255, 0, 0}));
  EXPECT_TRUE(near(textured.at(kHalf + kHalf / 2, kHalf / 2), {0, 255, 0}));
}

TEST_F(DrawingViews, TexCoordsShowUAndVAsRedAndGreenWrappedAsATextureWould) {
  // Left: u = 1.25 and v = -0.25 everywhere, which wrap to 0.25 and 0.75. Right: u from 0 to 1
  // across, v = 0.5.
  const SceneGeometry scene =
      sceneOf({{-1, 0, 0, 1.25f, 1.25f, -0.25f, {0, 0, 1}}, {0, 1, 1, 0, 1, 0.5f, {0, 0, 1}}});
  glEnable(GL_LIGHTING);  // the colours are the coordinates' whatever the lighting
  const RgbImage image = draw(scene, SceneLook::TexCoords);
  glDisable(GL_LIGHTING);
  EXPECT_TRUE(near(image.at(10, 10), {64, 192, 0}, 1)) << saveImage(image, "views_texcoords");
  int lastRed = -1;
  for (int x = kHalf + 2; x < kSide - 2; x += 8) {
    const RgbImage::Pixel p = image.at(x, kHalf / 2);
    EXPECT_GT(p.r, lastRed) << "x " << x << ": " << saveImage(image, "views_texcoords");
    EXPECT_NEAR(p.r, 256.0 * (x + 0.5 - kHalf) / kHalf, 2.0) << "x " << x;
    EXPECT_NEAR(p.g, 128, 1) << "x " << x;
    lastRed = p.r;
  }
}

TEST_F(DrawingViews, TheCheckerTakesThePlaceOfEveryTexture) {
  // u over two repeats of the checker across each cell.
  const SceneGeometry scene = sceneOf({{-1, 0, 0, 0, 2, 0.3f, {0, 0, 1}}, {0, 1, 1, 0, 2, 0.3f, {0, 0, 1}}});
  const RgbImage image = draw(scene, SceneLook::Checker);
  int light = 0, dark = 0;
  for (int y = 0; y < kHalf; ++y)
    for (int x = 0; x < kSide; ++x) {
      const RgbImage::Pixel p = image.at(x, y);
      if (near(p, {kCheckerLight, kCheckerLight, kCheckerLight}, 3)) ++light;
      else if (near(p, {kCheckerDark, kCheckerDark, kCheckerDark}, 3)) ++dark;
    }
  EXPECT_GT(light, kSide * kHalf / 4) << saveImage(image, "views_checker");
  EXPECT_GT(dark, kSide * kHalf / 4) << saveImage(image, "views_checker");
  // Neither of the scene's own textures shows.
  EXPECT_EQ(image.countDifferent({255, 0, 0}), kSide * kHalf);
  EXPECT_EQ(image.countDifferent({0, 255, 0}), kSide * kHalf);
}

TEST_F(DrawingViews, NormalsAreLinesFromEachVertexAlongItsNormal) {
  // A degenerate triangle, far corners out of view: nothing of it is filled, but its three
  // normals point right.
  SceneGeometry scene = allocateScene(3);
  const Vec3 corners[3] = {{-10, -10, 0}, {10, 10, 0}, {0, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    scene.vertices[i] = corners[i];
    scene.normals[i] = {1, 0, 0};
  }
  buildBatches(scene);
  const NormalLines lines = normalLines(scene);
  ASSERT_EQ(lines.points.size(), 6u);

  const RgbImage before = draw(scene, SceneLook::Textured);
  GlCalls gl;
  drawNormals(lines, gl);
  const RgbImage image = context.readPixels();
  // From the centre, the share of the box's diagonal (28.3 units) to the right: about 9
  // pixels at 64 pixels a unit.
  const int length = static_cast<int>(kNormalLengthShare * std::sqrt(800.0f) * kHalf);
  ASSERT_GT(length, 4);
  const RgbImage::Pixel yellow = {255, 255, 0};
  for (int x = kHalf + 1; x < kHalf + length - 1; ++x)
    EXPECT_TRUE(near(image.at(x, kHalf / 2), yellow)) << x << ": " << saveImage(image, "views_normals");
  EXPECT_FALSE(near(image.at(kHalf - 2, kHalf / 2), yellow)) << "nothing to the left";
  EXPECT_FALSE(near(image.at(kHalf + length + 3, kHalf / 2), yellow)) << "the line is short";
  EXPECT_FALSE(near(before.at(kHalf, kHalf / 2), yellow));
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FALSE(colour[0] == 1 && colour[1] == 1 && colour[2] == 0) << "the colour is given back";
}

TEST_F(DrawingViews, TheCallsOfAFrameAreRecordedInTheOrderGlGetsThem) {
  const SceneGeometry scene = sceneOf({{-1, 0, 0, 0, 1, 0, {0, 0, 1}}, {0, 1, 1, 0, 1, 0, {0, 0, 1}}});
  std::vector<GlCall> calls;
  GlCalls gl{&calls};
  drawScene(scene, textures, SceneStyle{}, gl);
  std::vector<std::string> listed;
  for (const GlCall& call : calls) listed.push_back(call.name + "(" + call.args + ")");

  std::vector<std::string> expected = {"glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)",
                                       "glLoadIdentity()",
                                       "glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT)",
                                       "glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT)"};
  for (int k = 0; k < 2; ++k) {
    const std::vector<std::string> batch = {
        "glEnable(GL_TEXTURE_2D)",
        "glBindTexture(GL_TEXTURE_2D, " + std::to_string(textures[k]) + ")",
        "glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE)",
        "glEnableClientState(GL_VERTEX_ARRAY)",
        "glEnableClientState(GL_NORMAL_ARRAY)",
        "glEnableClientState(GL_COLOR_ARRAY)",
        "glEnableClientState(GL_TEXTURE_COORD_ARRAY)",
        "glVertexPointer(3, GL_FLOAT, 0, ...)",
        "glNormalPointer(GL_FLOAT, 0, ...)",
        "glColorPointer(3, GL_FLOAT, 16, ...)",
        "glTexCoordPointer(2, GL_FLOAT, 8, ...)",
        "glDrawArrays(GL_TRIANGLES, " + std::to_string(6 * k) + ", 6)",
        "glDisableClientState(GL_VERTEX_ARRAY)",
        "glDisableClientState(GL_NORMAL_ARRAY)",
        "glDisableClientState(GL_COLOR_ARRAY)",
        "glDisableClientState(GL_TEXTURE_COORD_ARRAY)",
        "glDisable(GL_TEXTURE_2D)"};
    expected.insert(expected.end(), batch.begin(), batch.end());
  }
  expected.push_back("glPopClientAttrib()");
  expected.push_back("glPopAttrib()");
  EXPECT_EQ(listed, expected);

  // Folded: the second batch is one line of what differs.
  const std::vector<std::string> folded = foldCalls(calls);
  ASSERT_EQ(folded.size(), 4u + 17u + 2u + 2u);
  EXPECT_EQ(folded[22], "  glBindTexture(GL_TEXTURE_2D, " + std::to_string(textures[1]) +
                            "); glDrawArrays(GL_TRIANGLES, 6, 6)");
}
