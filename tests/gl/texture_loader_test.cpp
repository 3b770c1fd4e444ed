#include "render/textures.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/gl/offscreen_context.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tga_cases.h"

namespace {

// A file of `width` x `height` in which each 4 x 4 block has one colour, so that a compressed
// texture keeps the colours exactly. `colourOf(blockX, blockY)` gives BGR or BGRA bytes.
template <class F>
std::vector<uint8_t> blockTga(int width, int height, int depth, F colourOf) {
  TgaFixture f;
  f.header.imageType = kTgaTrueColour;
  f.header.width = static_cast<int16_t>(width);
  f.header.height = static_cast<int16_t>(height);
  f.header.pixelDepth = static_cast<uint8_t>(depth);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::vector<uint8_t> c = colourOf(x / 4, y / 4);
      f.pixels.insert(f.pixels.end(), c.begin(), c.end());
    }
  return f.encode();
}

int32_t loadFile(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes,
                 RecordedLog& log) {
  dir.write(name, bytes);
  const int32_t texture = loadTextureTGA(dir.file(name), log.sink());
  // The upload gives the binding back as it was; the checks look at the texture it made.
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  return texture;
}

GLint levelParameter(int level, GLenum name) {
  GLint value = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
  return value;
}

GLint textureParameter(GLenum name) {
  GLint value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  return value;
}

// Draws the bound texture on a quad covering the pixels x0..x1, y0..y1 of the framebuffer,
// textured as the renderer does: modulated by a white vertex colour.
void drawTexturedQuad(const OffscreenContext& ctx, float x0, float y0, float x1, float y1,
                      float repeats = 1.0f) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, ctx.width(), 0, ctx.height(), -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor3f(1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(x0, y0);
  glTexCoord2f(repeats, 0);
  glVertex2f(x1, y0);
  glTexCoord2f(repeats, repeats);
  glVertex2f(x1, y1);
  glTexCoord2f(0, repeats);
  glVertex2f(x0, y1);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

const std::vector<uint8_t> kBlue = {255, 0, 0}, kGreen = {0, 255, 0}, kRed = {0, 0, 255},
                           kWhite = {255, 255, 255};

// Blue, green, red and white quadrants, bottom-left first as the file stores them.
std::vector<uint8_t> quadrant(int bx, int by, bool alpha) {
  std::vector<uint8_t> c = by == 0 ? (bx == 0 ? kBlue : kGreen) : (bx == 0 ? kRed : kWhite);
  if (alpha) c.push_back(255);
  return c;
}

}  // namespace

TEST(TextureUpload, EveryLoadableCaseMakesATextureAndLogsOnlyItsNote) {
  OffscreenContext ctx(16, 16);
  ASSERT_CONTEXT(ctx);
  TempDir dir;
  for (const TgaCase& c : tgaCases()) {
    if (c.outcome != TgaOutcome::kImage) continue;
    SCOPED_TRACE(c.name);
    RecordedLog log;
    const int32_t name = loadFile(dir, c.name + ".tga", c.fixture.encode(), log);
    ASSERT_NE(name, 0);
    const std::vector<std::string> lines =
        c.note.empty() ? std::vector<std::string>{}
                       : std::vector<std::string>{"LoadTextureTGA(" + dir.file(c.name + ".tga") +
                                                  "): " + c.note};
    EXPECT_EQ(log.lines, lines);
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, name);
    // Sides that are powers of two go to GL unscaled.
    const bool powerOfTwo = (c.width & (c.width - 1)) == 0 && (c.height & (c.height - 1)) == 0;
    if (powerOfTwo) {
      EXPECT_EQ(levelParameter(0, GL_TEXTURE_WIDTH), c.width);
      EXPECT_EQ(levelParameter(0, GL_TEXTURE_HEIGHT), c.height);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST(TextureUpload, BgrAndBgraColoursComeBackAsTheFileHoldsThem) {
  OffscreenContext ctx(64, 64);
  ASSERT_CONTEXT(ctx);
  TempDir dir;
  for (int depth : {24, 32}) {
    SCOPED_TRACE(depth);
    RecordedLog log;
    const int32_t name = loadFile(
        dir, "q.tga",
        blockTga(8, 8, depth, [&](int bx, int by) { return quadrant(bx, by, depth == 32); }), log);
    ASSERT_NE(name, 0);
    EXPECT_TRUE(log.lines.empty());

    // As stored: read back as RGB, bottom row first.
    std::vector<uint8_t> rgb(8 * 8 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    auto texel = [&](int x, int y) {
      const uint8_t* p = &rgb[(y * 8 + x) * 3];
      return std::vector<uint8_t>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(texel(1, 1), (std::vector<uint8_t>{0, 0, 255}));  // blue
    EXPECT_EQ(texel(6, 1), (std::vector<uint8_t>{0, 255, 0}));  // green
    EXPECT_EQ(texel(1, 6), (std::vector<uint8_t>{255, 0, 0}));  // red
    EXPECT_EQ(texel(6, 6), (std::vector<uint8_t>{255, 255, 255}));

    // As drawn: the texture magnified over the whole framebuffer.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    drawTexturedQuad(ctx, 0, 0, 64, 64);
    const RgbImage shot = ctx.readPixels();  // top row first
    const RgbImage::Pixel blue = shot.at(8, 56), red = shot.at(8, 8), white = shot.at(56, 8);
    const bool ok = blue.b == 255 && blue.r == 0 && blue.g == 0 && red.r == 255 && red.b == 0 &&
                    red.g == 0 && white.r == 255 && white.g == 255 && white.b == 255;
    EXPECT_TRUE(ok) << "drawn quadrants wrong; image at "
                    << saveImage(shot, "texture_quadrants_" + std::to_string(depth));
  }
}

TEST(TextureUpload, AsksForACompressedInternalFormat) {
  OffscreenContext ctx(16, 16);
  ASSERT_CONTEXT(ctx);
  TempDir dir;
  for (int depth : {24, 32}) {
    SCOPED_TRACE(depth);
    RecordedLog log;
    const int32_t name =
        loadFile(dir, "c.tga",
                 blockTga(64, 64, depth,
                          [&](int bx, int by) { return quadrant(bx % 2, by % 2, depth == 32); }),
                 log);
    ASSERT_NE(name, 0);
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_COMPRESSED), GL_TRUE);
    const GLint format = levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT);
    if (depth == 24) {
      EXPECT_TRUE(format == GL_COMPRESSED_RGB_ARB || format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT)
          << std::hex << format;
    } else {
      EXPECT_TRUE(format == GL_COMPRESSED_RGBA_ARB || format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ||
                  format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT ||
                  format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT)
          << std::hex << format;
    }
    EXPECT_GT(levelParameter(0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE), 0);
  }
}

TEST(TextureUpload, RepeatsAndFiltersWithTheWholeMipmapChain) {
  OffscreenContext ctx(64, 64);
  ASSERT_CONTEXT(ctx);
  TempDir dir;
  // A one-pixel black and white checkerboard: grey wherever it is seen from afar.
  TgaFixture f;
  f.header.imageType = kTgaTrueColour;
  f.header.width = f.header.height = 256;
  f.header.pixelDepth = 32;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint8_t v = (x + y) % 2 ? 255 : 0;
      f.pixels.insert(f.pixels.end(), {v, v, v, 255});
    }
  RecordedLog log;
  const int32_t name = loadFile(dir, "checker.tga", f.encode(), log);
  ASSERT_NE(name, 0);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));  // no call GL rejects

  EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
  EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  for (int level = 0, side = 256; side >= 1; ++level, side /= 2) {
    EXPECT_EQ(levelParameter(level, GL_TEXTURE_WIDTH), side) << "level " << level;
    EXPECT_EQ(levelParameter(level, GL_TEXTURE_HEIGHT), side) << "level " << level;
  }
  // The pixel store is as it was before the upload.
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4);

  // 256 x 256 texels, repeated 4 times, in 8 x 8 pixels: an incomplete chain would switch
  // texturing off and show the white vertex colour.
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  drawTexturedQuad(ctx, 28, 28, 36, 36, 4.0f);
  const RgbImage shot = ctx.readPixels();
  for (int y = 29; y < 35; ++y)
    for (int x = 29; x < 35; ++x) {
      const RgbImage::Pixel p = shot.at(x, y);
      ASSERT_NEAR(p.r, 128, 24) << x << "," << y << " image at " << saveImage(shot, "mip_grey");
      ASSERT_NEAR(p.g, 128, 24) << x << "," << y;
      ASSERT_NEAR(p.b, 128, 24) << x << "," << y;
    }
}

TEST(TextureUpload, AFailedMipmapBuildIsLoggedAndKeepsTheTexture) {
  OffscreenContext ctx(16, 16);
  ASSERT_CONTEXT(ctx);
  TextureImage image;
  image.width = image.height = 4;
  image.bytesPerPixel = 3;
  image.pixelFormat = GL_UNSIGNED_BYTE;  // no pixel format: GLU refuses it
  image.internalFormat = GL_COMPRESSED_RGB_ARB;
  image.pixels = ZeroedArray<uint8_t>::allocate(4 * 4 * 3);
  RecordedLog log;
  const int32_t name = uploadTexture(image, log.sink());
  EXPECT_NE(name, 0);
  EXPECT_EQ(log.lines, std::vector<std::string>{"Error gluBuild2DMipmaps"});
  // With the file named, a second line says which file and why.
  RecordedLog named;
  EXPECT_NE(uploadTexture(image, named.sink(), "/scene/wall.tga"), 0);
  const std::string why = reinterpret_cast<const char*>(gluErrorString(GLU_INVALID_ENUM));
  EXPECT_EQ(named.lines, (std::vector<std::string>{
                             "Error gluBuild2DMipmaps",
                             "LoadTextureTGA(/scene/wall.tga): the mipmap build failed: " + why}));
  glGetError();
}

// A header alone may claim gigabytes: sides over the GL's largest texture (held to at most
// kMaxTextureSide) are refused before anything is allocated, with the file named.
TEST(TextureUpload, SidesOverTheLargestTextureAreRefusedWithTheFileNamed) {
  OffscreenContext ctx(16, 16);
  ASSERT_CONTEXT(ctx);
  GLint glMax = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glMax);
  ASSERT_GT(glMax, 0);
  const int32_t side = std::min<int32_t>(glMax, kMaxTextureSide);
  EXPECT_EQ(contextTextureLimits().maxSide, side);
  TempDir dir;
  struct Case {
    int width, height;
    bool loads;
  };
  const Case cases[] = {
      {32767, 21845, false}, {side + 1, 1, false}, {1, side + 1, false}, {side, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    RecordedLog log;
    const int32_t name =
        loadFile(dir, "big.tga", headerOnly(2, c.width, c.height, 24).encode(), log);
    const std::string path = dir.file("big.tga");
    if (c.loads) {
      EXPECT_NE(name, 0);
      // Only the header is there: the image is black, and the log says so.
      EXPECT_EQ(log.lines,
                std::vector<std::string>{"LoadTextureTGA(" + path + "): truncated: 18 of " +
                                         std::to_string(18 + 3 * c.width * c.height) +
                                         " bytes; the rest of the image is black"});
    } else {
      EXPECT_EQ(name, 0);
      EXPECT_EQ(log.lines,
                std::vector<std::string>{
                    "LoadTextureTGA(" + path + "): image of " + std::to_string(c.width) + " x " +
                    std::to_string(c.height) +
                    " pixels has a side over the largest texture side, " + std::to_string(side)});
    }
  }
}
