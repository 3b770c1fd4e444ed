// The driver's compressed textures kept between starts: a texture built from the kept levels is
// the one a fresh build makes, to the bit, and a kept file that is wrong is never used.
#include "scene/texture_cache.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "render/textures.h"
#include "tests/gl/offscreen_context.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tga_cases.h"

namespace {

// Pixels no compressor keeps exactly, so two different builds would show.
TextureImage noisyImage(int32_t width, int32_t height, int32_t bytesPerPixel) {
  TextureImage image;
  image.width = width, image.height = height, image.bytesPerPixel = bytesPerPixel;
  image.pixelFormat = bytesPerPixel == 3 ? kFormatBgr : kFormatBgra;
  image.internalFormat = bytesPerPixel == 3 ? kFormatCompressedRgb : kFormatCompressedRgba;
  // Rows are packed with no padding between them, so the buffer is exactly width * height *
  // bytesPerPixel bytes. The cast widens the product to size_t before it can overflow 32 bits.
  image.pixels =
      ZeroedArray<uint8_t>::allocate(static_cast<size_t>(width) * height * bytesPerPixel);
  // The fixed seed makes the pixels depend only on the buffer's size, so a repeated call with the
  // same arguments gives the same image, and with it the same cache key.
  uint32_t state = 12345;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    // Unsigned arithmetic wraps modulo 2^32. The byte comes from bits 16 to 23 because the low
    // bits of such a generator repeat after short periods; the first byte is 220.
    state = state * 1103515245u + 12345u;
    image.pixels[i] = static_cast<uint8_t>(state >> 16);
  }
  return image;
}

// Everything GL holds of a texture that drawing uses: its parameters and every level's bytes.
struct TextureState {
  GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0, baseLevel = 0, maxLevel = 0;
  GLint format = 0;
  std::vector<std::vector<uint8_t>> levels;
  // The vectors compare by length as well as content, so a chain with a level missing is unequal
  // even when the levels it has match.
  bool operator==(const TextureState&) const = default;
};

// Reads the state back from GL rather than from what was passed to the upload. It needs a current
// context and leaves the texture bound.
TextureState stateOf(int32_t name) {
  TextureState s;
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &s.minFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &s.magFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s.wrapS);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &s.wrapT);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &s.baseLevel);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &s.maxLevel);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &s.format);
  for (GLint level = 0;; ++level) {
    GLint width = 0, size = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
    // The level after the last reports width 0, which ends the loop. A level that is not
    // compressed ends it too: the size query is then a GL error and leaves size at 0. A 64 x 32
    // base gives seven levels, down to 1 x 1.
    if (width == 0 || size == 0) break;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    glGetCompressedTexImage(GL_TEXTURE_2D, level, bytes.data());
    s.levels.push_back(bytes);
  }
  return s;
}

std::vector<std::string> keptFiles(const std::string& folder) {
  std::vector<std::string> files;
  // A cache folder that was never made counts as empty; the directory iterator would throw on it.
  if (!std::filesystem::is_directory(folder)) return files;
  // The iteration order is unspecified, so callers may take the first entry only where a single
  // file is expected.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files.push_back(entry.path().string());
  return files;
}

struct KeptCase {
  const char* name;
  int32_t width, height, bytesPerPixel;
};

TEST(KeptTextures, ASecondBuildFromTheKeptLevelsIsTheFirstToTheBit) {
  OffscreenContext ctx(16, 16);
  ASSERT_CONTEXT(ctx);
  const KeptCase cases[] = {
      {"24-bit", 64, 32, 3}, {"32-bit", 32, 32, 4}, {"sides GLU scales", 50, 30, 3}};
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const TextureCache cache{dir.file("kept")};
    const TextureImage image = noisyImage(c.width, c.height, c.bytesPerPixel);
    RecordedLog log;
    // The folder starts out absent for each case, so this build finds nothing kept and has to
    // compress the image itself.
    const TextureState built = stateOf(uploadTexture(image, log.sink(), {}, cache));
    ASSERT_EQ(keptFiles(cache.folder).size(), 1u) << "the first build keeps its levels";
    ASSERT_GT(built.levels.size(), 1u);
    // Same image and same cache: this build can use the file the first one left.
    const TextureState kept = stateOf(uploadTexture(image, log.sink(), {}, cache));
    EXPECT_TRUE(kept == built);
    EXPECT_EQ(kept.levels.size(), built.levels.size());
    const TextureState uncached = stateOf(uploadTexture(image, log.sink()));
    EXPECT_TRUE(uncached == built) << "the cache changes nothing of a build";
    EXPECT_TRUE(log.lines.empty());
  }
}

TEST(KeptTextures, TheKeptLevelsAreUploadedAsTheyStand) {
  OffscreenContext ctx(16, 16);
  ASSERT_CONTEXT(ctx);
  TempDir dir;
  const TextureCache cache{dir.file("kept")};
  const TextureImage image = noisyImage(16, 16, 3);
  RecordedLog log;
  // This build supplies the kept file's name and the compressed format the driver chose; both are
  // needed to forge a chain the cache accepts.
  const TextureState built = stateOf(uploadTexture(image, log.sink(), {}, cache));
  const std::vector<std::string> files = keptFiles(cache.folder);
  ASSERT_EQ(files.size(), 1u);
  // A whole chain of other bytes, under the image's own key: it is what the next build shows.
  const std::string name = std::filesystem::path(files[0]).filename().string();
  // The file name begins with the key as 16 hexadecimal digits, which is 64 bits.
  const uint64_t key = std::stoull(name.substr(0, 16), nullptr, 16);
  CompressedTexture other;
  other.internalFormat = static_cast<uint32_t>(built.format);
  // Five levels, 16, 8, 4, 2 and 1, make the chain complete for a 16 x 16 image. A rebuild from
  // the noisy pixels would not show the uniform 0x5a bytes, so finding them proves the file was
  // used.
  for (int side = 16; side >= 1; side /= 2)
    other.levels.push_back(
        {side, side,
         std::vector<uint8_t>(compressedLevelBytes(other.internalFormat, side, side), 0x5a)});
  dir.write("kept/" + name, encodeCompressedTexture(key, other));
  const TextureState shown = stateOf(uploadTexture(image, log.sink(), {}, cache));
  ASSERT_EQ(shown.levels.size(), other.levels.size());
  for (size_t k = 0; k < other.levels.size(); ++k)
    EXPECT_EQ(shown.levels[k], other.levels[k].bytes);
}

TEST(KeptTextures, AKeptFileThatIsWrongIsRebuiltAndReplaced) {
  OffscreenContext ctx(16, 16);
  ASSERT_CONTEXT(ctx);
  TempDir dir;
  const TextureCache cache{dir.file("kept")};
  const TextureImage image = noisyImage(32, 16, 4);
  RecordedLog log;
  const TextureState built = stateOf(uploadTexture(image, log.sink(), {}, cache));
  const std::string path = keptFiles(cache.folder).at(0);
  // The path is relative to the temporary folder. Its "kept/" prefix is five characters long,
  // which is why the key is parsed from position 5 below.
  const std::string name = "kept/" + std::filesystem::path(path).filename().string();
  const std::vector<uint8_t> good = dir.read(name);
  // An empty file, one cut off halfway, and one of the right length filled with 0xff.
  std::vector<std::vector<uint8_t>> wrong = {
      {},
      std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),
      std::vector<uint8_t>(good.size(), 0xff)};
  // Well-formed chains under the image's key whose level 0 is not the image's 32 x 16.
  const uint64_t key = std::stoull(name.substr(5, 16), nullptr, 16);
  // The key and format are right and each chain runs down to 1 x 1, so only the base size can give
  // it away. Side 16 matches the image's height but not its width.
  for (const int side : {1, 16, 64}) {
    CompressedTexture other;
    other.internalFormat = static_cast<uint32_t>(built.format);
    for (int s = side; s >= 1; s /= 2)
      other.levels.push_back(
          {s, s, std::vector<uint8_t>(compressedLevelBytes(other.internalFormat, s, s), 0x5a)});
    wrong.push_back(encodeCompressedTexture(key, other));
  }
  // Zeroed blocks, and a file far longer than any kept chain of this image (read no further).
  wrong.push_back(good);
  // The first 48 bytes stay as they were, so the start of the file still reads like the good one.
  std::fill(wrong.back().begin() + 48, wrong.back().end(), 0);
  wrong.push_back(good);
  // Growing to 64 MiB appends zeros after an intact copy of the good file, so the length alone
  // makes it wrong.
  wrong.back().resize(size_t{64} << 20);
  for (const std::vector<uint8_t>& bytes : wrong) {
    dir.write(name, bytes);
    EXPECT_TRUE(stateOf(uploadTexture(image, log.sink(), {}, cache)) == built);
    // Read after the build, which has to have overwritten the bytes written above. The file equals
    // the first one exactly, so encoding the same levels is repeatable.
    EXPECT_EQ(dir.read(name), good) << "a build replaces a kept file that was wrong";
  }
  // Neither refusing a kept file nor replacing it is reported in the log.
  EXPECT_TRUE(log.lines.empty());
}

// The cache takes only a chain whose level 0 has the sides GLU gives this image: the rule it
// checks against is what GLU does on this driver.
TEST(KeptTextures, TheBaseSidesTheCacheExpectsAreTheOnesGluBuilds) {
  OffscreenContext ctx(16, 16);
  ASSERT_CONTEXT(ctx);
  GLint largest = 0;
  // The limit belongs to the driver, so it is asked of the current context and passed to the rule
  // instead of being assumed.
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  // Powers of two next to sides that are not, with very unequal and very small ones among them.
  const std::pair<int32_t, int32_t> sides[] = {{50, 30},   {100, 5},  {3, 1}, {6, 7},
                                               {256, 256}, {97, 200}, {1, 1}, {48, 12}};
  for (const auto& [w, h] : sides) {
    RecordedLog log;
    const int32_t name = uploadTexture(noisyImage(w, h, 3), log.sink());
    // Name 0 would bind the default texture, and the sizes read below would not be those of a
    // build.
    ASSERT_NE(name, 0);
    GLint builtW = 0, builtH = 0;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &builtW);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &builtH);
    const LevelSides expected = mipmapBaseSides(w, h, largest);
    EXPECT_EQ(expected.width, builtW) << w << " x " << h;
    EXPECT_EQ(expected.height, builtH) << w << " x " << h;
  }
}

TEST(KeptTextures, ACacheThatCannotBeWrittenIsNone) {
  OffscreenContext ctx(16, 16);
  ASSERT_CONTEXT(ctx);
  TempDir dir;
  // A regular file stands where the cache folder should be, so neither it nor a path below it can
  // be used as a directory.
  dir.write("file", std::vector<uint8_t>{1});
  const TextureImage image = noisyImage(16, 16, 3);
  RecordedLog log;
  // The reference is built with no cache at all; an unusable folder must give the same texture and
  // log nothing.
  const TextureState plain = stateOf(uploadTexture(image, log.sink()));
  for (const std::string& folder : {dir.file("file"), dir.file("file/below")}) {
    const TextureState built = stateOf(uploadTexture(image, log.sink(), {}, TextureCache{folder}));
    EXPECT_TRUE(built == plain) << folder;
  }
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
