/*
 * Checks the file format and the key under which compressed mipmap chains are kept. A chain is
 * encoded with a key, then decoded with that key and the sides its level 0 must have; decoding has
 * to return the same chain or refuse. Most tests start from a good chain or file and change one
 * thing, so a wrong key, a cut, a bad level or altered bytes is each shown to be refused by
 * itself. The others pin down the arithmetic beneath: bytes per level, the base sides made from an
 * image, the upper bound on a file's length, and what the key depends on.
 */
#include "scene/texture_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_entries.h"

namespace {

constexpr uint32_t kDxt1 = 0x83F0, kDxt5 = 0x83F3;
constexpr uint64_t kKey = 0x1234567890abcdefull;

// Level 0's sides as the tests' chains have them.
LevelSides sidesOf(const CompressedTexture& t) {
  // A chain without levels gives default sides, so that levels[0] is not read from an empty
  // vector.
  return t.levels.empty() ? LevelSides{} : LevelSides{t.levels[0].width, t.levels[0].height};
}

// Makes an image of 3 bytes per pixel with every byte equal to fill. Two images with the same area
// therefore hold identical bytes, which the key test uses to show that the sides count too.
TextureImage image(int32_t width, int32_t height, uint8_t fill) {
  TextureImage i;
  i.width = width, i.height = height, i.bytesPerPixel = 3;
  i.pixelFormat = kFormatBgr, i.internalFormat = kFormatCompressedRgb;
  i.pixels = ZeroedArray<uint8_t>::allocate(static_cast<size_t>(width) * height * 3);
  std::memset(i.pixels.data(), fill, i.pixels.size());
  return i;
}

// Both formats store blocks of 4 x 4 pixels and round each side up to whole blocks: 5 x 9 takes 2
// x 3 blocks of 8 bytes, 48 in all, and even 1 x 1 takes a full block. A format outside this
// family, or a side of 0, gives 0.
TEST(TextureCache, LevelBytesFollowTheBlocksOfEachFormat) {
  struct Case {
    uint32_t format;
    int32_t w, h;
    size_t bytes;
  } cases[] = {{kDxt1, 256, 256, 64 * 64 * 8},
               {kDxt5, 256, 256, 64 * 64 * 16},
               {kDxt1, 1, 1, 8},
               {kDxt5, 2, 1, 16},
               {kDxt1, 5, 9, 2 * 3 * 8},
               {0x83F1, 4, 4, 8},
               {0x83F2, 8, 4, 32},
               {0x8058 /* GL_RGBA8 */, 4, 4, 0},
               {kDxt1, 0, 4, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(compressedLevelBytes(c.format, c.w, c.h), c.bytes)
        << std::hex << c.format << std::dec << " " << c.w << "x" << c.h;
}

// The chains cover both block sizes, a chain of a single level, and long thin shapes in which one
// side reaches 1 before the other.
TEST(TextureCache, AChainComesBackAsItWasKept) {
  for (const CompressedTexture& kept :
       {countingChain(kDxt1, 256, 256), countingChain(kDxt5, 64, 16), countingChain(kDxt1, 1, 1),
        countingChain(kDxt5, 1, 8)}) {
    const std::vector<uint8_t> file = encodeCompressedTexture(kKey, kept);
    CompressedTexture back;
    ASSERT_TRUE(decodeCompressedTexture(file.data(), file.size(), kKey, sidesOf(kept), back));
    // The cache reads no further than this bound, so a real file longer than it could not be
    // loaded again.
    EXPECT_LE(file.size(), keptFileBytesAtMost(sidesOf(kept)));
    EXPECT_EQ(back.internalFormat, kept.internalFormat);
    ASSERT_EQ(back.levels.size(), kept.levels.size());
    for (size_t k = 0; k < kept.levels.size(); ++k) {
      EXPECT_EQ(back.levels[k].width, kept.levels[k].width);
      EXPECT_EQ(back.levels[k].height, kept.levels[k].height);
      EXPECT_EQ(back.levels[k].bytes, kept.levels[k].bytes) << "level " << k;
    }
  }
}

// Tries the refusals one by one: the key, every possible cut, one extra byte, five inconsistent
// chains and plain garbage.
TEST(TextureCache, OnlyAWholeConsistentChainUnderItsOwnKeyIsTaken) {
  const CompressedTexture good = countingChain(kDxt1, 16, 8);
  const std::vector<uint8_t> file = encodeCompressedTexture(kKey, good);
  CompressedTexture back;
  const LevelSides sides = sidesOf(good);
  EXPECT_FALSE(decodeCompressedTexture(file.data(), file.size(), kKey + 1, sides, back))
      << "other key";
  // Cut anywhere, the file is refused: header, a level's sides, its bytes.
  for (size_t cut = 0; cut < file.size(); ++cut)
    EXPECT_FALSE(decodeCompressedTexture(file.data(), cut, kKey, sides, back)) << "cut at " << cut;
  std::vector<uint8_t> longer = file;
  longer.push_back(0);
  EXPECT_FALSE(decodeCompressedTexture(longer.data(), longer.size(), kKey, sides, back))
      << "trailing";

  struct Broken {
    const char* what;
    CompressedTexture texture;
  };
  std::vector<Broken> broken;
  // t is set back to good before each change, so that every entry has a single defect and a
  // refusal can be traced to it.
  CompressedTexture t = good;
  t.levels.pop_back();
  broken.push_back({"does not reach 1 x 1", t});
  t = good;
  // Without level 1 the chain goes from 16 x 8 straight to 4 x 2, though it still ends at 1 x 1.
  t.levels.erase(t.levels.begin() + 1);
  broken.push_back({"skips a level", t});
  t = good;
  t.internalFormat = 0x8058;
  broken.push_back({"not an S3TC format", t});
  t = good;
  t.levels[1].width = 16;
  broken.push_back({"a level not half the one before", t});
  t = good;
  t.levels[2].bytes.pop_back();
  broken.push_back({"a level short of its bytes", t});
  for (const Broken& b : broken) {
    // The same rules are checked on both sides: cacheableTexture before a chain is kept, and the
    // decoder on a file that was written regardless.
    EXPECT_FALSE(cacheableTexture(b.texture)) << b.what;
    const std::vector<uint8_t> bad = encodeCompressedTexture(kKey, b.texture);
    EXPECT_FALSE(decodeCompressedTexture(bad.data(), bad.size(), kKey, sides, back)) << b.what;
  }
  EXPECT_TRUE(cacheableTexture(good));
  const std::string garbage(200, 'x');
  EXPECT_FALSE(decodeCompressedTexture(reinterpret_cast<const uint8_t*>(garbage.data()),
                                       garbage.size(), kKey, sides, back));
}

// A well-formed file under the right key is still refused when its level 0 is not what this
// image makes, or when its bytes are not the ones written (zeroed blocks, a flipped bit).
TEST(TextureCache, LevelZeroMustHaveTheImagesSidesAndEveryByteItsChecksum) {
  const LevelSides image{256, 256};
  CompressedTexture back;
  // These files are sound in themselves and carry the right key, so only the comparison with the
  // expected sides can refuse them. The last one differs in height alone.
  for (const CompressedTexture& other : {countingChain(kDxt1, 1, 1), countingChain(kDxt1, 128, 128),
                                         countingChain(kDxt1, 256, 128)}) {
    const std::vector<uint8_t> file = encodeCompressedTexture(kKey, other);
    EXPECT_FALSE(decodeCompressedTexture(file.data(), file.size(), kKey, image, back))
        << other.levels[0].width << " x " << other.levels[0].height;
  }
  const std::vector<uint8_t> good = encodeCompressedTexture(kKey, countingChain(kDxt1, 256, 256));
  ASSERT_TRUE(decodeCompressedTexture(good.data(), good.size(), kKey, image, back));
  const size_t firstLevelBytes = 8 + 8 + 4 + 4 + 8 + 12;
  std::vector<uint8_t> zeroed = good;
  // Clears 4096 of the 32768 bytes of level 0. The length and the level sides stay right, so only
  // the checksum can tell.
  std::fill(zeroed.begin() + firstLevelBytes, zeroed.begin() + firstLevelBytes + 4096, 0);
  EXPECT_FALSE(decodeCompressedTexture(zeroed.data(), zeroed.size(), kKey, image, back))
      << "zeroed blocks";
  std::vector<uint8_t> flipped = good;
  // One bit in the very last byte shows that the checksum reaches to the end of the file.
  flipped.back() ^= 1;
  EXPECT_FALSE(decodeCompressedTexture(flipped.data(), flipped.size(), kKey, image, back))
      << "last byte";
}

// GLU rounds each side to a power of two (up from 3 x 2^k), halving both past the largest side;
// a kept file of that chain is never longer than the bound the cache reads up to.
TEST(TextureCache, TheBaseLevelIsTheSidesGluMakesAndBoundsTheFile) {
  // 50 is past 48 = 3 x 16 and goes up to 64, while 5 is below 6 = 3 x 2 and goes down to 4. 3, 6
  // and 6144 lie exactly on the boundary and go up. With a largest side of 4096, 8192 x 16 becomes
  // 4096 x 8: the height is halved too, although it would have fitted.
  struct Case {
    int32_t w, h, maxSide, baseW, baseH;
  } cases[] = {{256, 256, 8192, 256, 256},
               {50, 30, 8192, 64, 32},
               {100, 5, 8192, 128, 4},
               {3, 1, 8192, 4, 1},
               {6, 7, 8192, 8, 8},
               {8192, 16, 4096, 4096, 8},
               {8192, 6144, 8192, 8192, 8192},
               {1, 1, 8192, 1, 1}};
  for (const Case& c : cases) {
    const LevelSides base = mipmapBaseSides(c.w, c.h, c.maxSide);
    EXPECT_EQ(base.width, c.baseW) << c.w << " x " << c.h;
    EXPECT_EQ(base.height, c.baseH) << c.w << " x " << c.h;
    const size_t most = keptFileBytesAtMost(base);
    // Uses kDxt5 because its blocks take 16 bytes, twice those of kDxt1, so the bound is tested
    // against the longer file.
    EXPECT_GE(most, encodeCompressedTexture(kKey, countingChain(kDxt5, c.baseW, c.baseH)).size());
  }
  // The largest texture's kept file is some 90 MB, not the size of whatever stands there.
  EXPECT_LT(keptFileBytesAtMost({8192, 8192}), size_t{100} << 20);
  EXPECT_EQ(keptFileBytesAtMost({0, 4}), 0u);
}

// Starts from one driver string and one image, then changes one part at a time and expects a
// different key. The first check shows that equal content in a separate allocation gives the same
// key.
TEST(TextureCache, TheKeyChangesWithTheDriverAndWithEveryPartOfTheImage) {
  const std::string driver = "Mesa\nllvmpipe\n4.5 Mesa 22.3.6\n1.3";
  const TextureImage base = image(8, 4, 7);
  const uint64_t key = textureCacheKey(driver, base);
  EXPECT_EQ(key, textureCacheKey(driver, image(8, 4, 7))) << "the same image, the same key";
  EXPECT_NE(key, textureCacheKey(driver + " ", base)) << "another driver";
  EXPECT_NE(key, textureCacheKey(driver, image(4, 8, 7))) << "the same bytes, other sides";
  TextureImage onePixel = image(8, 4, 7);
  // 8 x 4 pixels of 3 bytes make 96 bytes, so index 95 is the last one and a hash that stopped
  // early would miss it.
  onePixel.pixels[95] = 8;
  EXPECT_NE(key, textureCacheKey(driver, onePixel)) << "the last byte";
  TextureImage alpha = image(8, 4, 7);
  alpha.internalFormat = kFormatCompressedRgba;
  EXPECT_NE(key, textureCacheKey(driver, alpha)) << "another internal format";
  // The name is the key in hexadecimal, padded with zeros to 16 digits, so small keys give names
  // of the same length as large ones.
  EXPECT_EQ(textureCacheFileName(0xabcull), "0000000000000abc.tex");
}

}  // namespace
