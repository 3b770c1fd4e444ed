/*
 * Checks the TGA parser against a shared table of cases, then its byte count, run-length decoding
 * and size limits, and last the path that starts from a file on disk. Fixtures are built in memory
 * and encoded; the parser tests hand the bytes straight to parseTga, while the loader tests put
 * files in a temporary folder and go through readTextureFile and judgeTextureFile. One case table
 * drives both halves, so a case's outcome and message must hold for raw bytes and for a file
 * alike.
 */
#include "scene/tga.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "scene/texture_loader.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tga_cases.h"

TEST(TgaParse, EveryCaseGivesItsOutcomeFormatsAndPixels) {
  for (const TgaCase& c : tgaCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = c.fixture.encode();
    const TgaParse parse = parseTga(bytes.data(), bytes.size());
    // A wrong outcome ends the whole test, since the checks below would describe an image that may
    // not exist.
    ASSERT_EQ(parse.outcome, c.outcome) << parse.reason;
    EXPECT_EQ(parse.reason, c.reason);
    EXPECT_EQ(parse.note, c.note);
    if (c.outcome != TgaOutcome::kImage) {
      // A file that gives no image must not leave partial pixels behind.
      EXPECT_TRUE(parse.image.pixels.empty());
      continue;
    }
    const TextureImage& image = parse.image;
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.pixelFormat, c.pixelFormat);
    EXPECT_EQ(image.internalFormat, c.internalFormat);
    const int bpp = c.pixelFormat == kFormatBgr ? 3 : 4;
    EXPECT_EQ(image.bytesPerPixel, bpp);
    // The probes index into this buffer, so a wrong size has to stop the test first. The cast
    // comes first to keep the product out of int.
    ASSERT_EQ(image.pixels.size(), size_t(c.width) * c.height * bpp);
    for (const PixelProbe& p : c.probes) {
      // Rows are packed without padding: with width 4 and 3 bytes a pixel, x 1 of row 2 starts at
      // byte (2 * 4 + 1) * 3 = 27.
      const uint8_t* px = &image.pixels[(size_t(p.row) * c.width + p.x) * bpp];
      EXPECT_EQ(std::vector<uint8_t>(px, px + bpp), p.bytes) << "pixel " << p.x << ", " << p.row;
    }
  }
}

TEST(TgaParse, BytesPerPixelRoundsToNearestWithTiesToEven) {
  // Ties go to the even neighbour: 12 / 8 = 1.5 and 20 / 8 = 2.5 both give 2, 28 / 8 = 3.5 gives 4
  // and 4 / 8 = 0.5 gives 0. 255 / 8 = 31.875 is no tie and gives 32.
  const std::pair<int, int32_t> cases[] = {{24, 3}, {32, 4}, {8, 1}, {20, 2},
                                           {28, 4}, {12, 2}, {4, 0}, {255, 32}};
  for (auto [depth, bytes] : cases) EXPECT_EQ(bytesPerPixelForDepth(depth), bytes) << depth;
}

TEST(TgaParse, WantsHeaderIdFieldColourMapAndPixelsOnly) {
  TgaFixture f = patternFixture(2, 64, 64, 24);
  // A copy, so the fixture encoded at the end still has its plain header.
  TgaHeader h = f.header;
  EXPECT_EQ(tgaBytesWanted(h), 18u + 64 * 64 * 3);
  h.idLength = 10;
  h.colourMapType = 1;
  h.colourMapLength = 4;
  h.colourMapEntryBits = 15;  // two bytes an entry
  EXPECT_EQ(tgaPixelOffset(h), 18u + 10 + 8);
  EXPECT_EQ(tgaBytesWanted(h), 18u + 10 + 8 + 64 * 64 * 3);
  // Run-length data may take a packet byte for every pixel.
  h.imageType = 10;
  EXPECT_EQ(tgaBytesWanted(h), 18u + 10 + 8 + 64 * 64 * 4);
  // For this image type just the header is wanted, though the id field and colour map are still
  // set.
  h.imageType = 1;
  EXPECT_EQ(tgaBytesWanted(h), kTgaHeaderBytes);
  // A trailer after the pixels (a TGA 2.0 footer) changes nothing.
  std::vector<uint8_t> bytes = f.encode();
  bytes.insert(bytes.end(), 26, 0xAB);
  EXPECT_EQ(parseTga(bytes.data(), bytes.size()).outcome, TgaOutcome::kImage);
}

// Run-length files decode to the very pixels of the same image stored plain.
TEST(TgaParse, RunLengthGivesThePixelsOfThePlainFile) {
  struct Kind {
    uint8_t type;
    int depth;
  };
  const Kind kinds[] = {{2, 24}, {2, 32}, {3, 8}};
  // Width 1, odd widths, and rows longer than the longest packet.
  const std::pair<int, int> sizes[] = {{1, 5}, {5, 3}, {7, 4}, {130, 3}};
  const uint8_t descriptors[] = {0, kTgaRightOrigin, kTgaTopOrigin,
                                 kTgaRightOrigin | kTgaTopOrigin};
  for (const Kind& k : kinds)
    for (const auto& [w, h] : sizes)
      for (const uint8_t d : descriptors)
        for (const size_t maxRaw : {size_t{1}, size_t{3}, size_t{128}}) {
          SCOPED_TRACE(testing::Message()
                       << "type " << int(k.type) << ", depth " << k.depth << ", " << w << " x " << h
                       << ", descriptor " << int(d) << ", raw packets up to " << maxRaw);
          TgaFixture plain = patternFixture(k.type, w, h, k.depth);
          // Or-ing in the origin bits keeps whatever the fixture has already set in the
          // descriptor.
          plain.header.descriptor |= d;
          // The first half of the pixels one colour, so runs cross rows; the rest as patterned.
          const size_t bpp = (k.depth + 7) / 8;
          // The half is counted in whole pixels so that the fill cannot end inside one: 5 x 3 at
          // 24 bits is 45 bytes or 15 pixels, of which 7 pixels, 21 bytes, are filled.
          std::fill(plain.pixels.begin(),
                    plain.pixels.begin() + (plain.pixels.size() / bpp / 2) * bpp, uint8_t{0x5A});
          // Packed from the finished fixture, origin bits and fill included, so both files
          // describe one image.
          const TgaFixture packed = runLengthOf(plain, maxRaw);
          const std::vector<uint8_t> a = plain.encode(), b = packed.encode();
          const TgaParse expected = parseTga(a.data(), a.size());
          const TgaParse got = parseTga(b.data(), b.size());
          ASSERT_EQ(expected.outcome, TgaOutcome::kImage) << expected.reason;
          ASSERT_EQ(got.outcome, TgaOutcome::kImage) << got.reason;
          EXPECT_EQ(got.note, "");
          EXPECT_EQ(got.image.pixelFormat, expected.image.pixelFormat);
          EXPECT_EQ(got.image.internalFormat, expected.image.internalFormat);
          // memcmp below reads this many bytes from both buffers, so unequal sizes must stop the
          // test.
          ASSERT_EQ(got.image.pixels.size(), expected.image.pixels.size());
          EXPECT_EQ(std::memcmp(got.image.pixels.data(), expected.image.pixels.data(),
                                got.image.pixels.size()),
                    0);
        }
}

TEST(TgaParse, SizeDecisionHoldsSidesAndBytesToTheirLimits) {
  struct Case {
    uint8_t type;
    int width, height, depth;
    TgaLimits limits;
    std::string problem;
  };
  // Exactly one 64 x 64 image of three bytes a pixel: 12288 bytes.
  const TgaLimits small{64, 64 * 64 * 3};
  // The cases sit on both sides of each limit. 65 x 1 at 24 bits is just 195 bytes, so the side
  // limit alone can refuse it. The last size, 32767 * 32767 * 4, would come out as -262140 in
  // signed 32-bit arithmetic and pass as small.
  const Case cases[] = {
      {2, 64, 64, 24, small, ""},
      {2, 65, 1, 24, small, "image of 65 x 1 pixels has a side over the largest texture side, 64"},
      {2, 1, 65, 24, small, "image of 1 x 65 pixels has a side over the largest texture side, 64"},
      {2, 64, 64, 32, small,
       "image of 64 x 64 pixels at 32 bits is too large (16384 bytes, more than 12288)"},
      // Grey goes to GL widened to three bytes a pixel.
      {3, 64, 64, 8, small, ""},
      {3, 64, 64, 8, TgaLimits{64, 64 * 64 * 3 - 1},
       "image of 64 x 64 pixels at 8 bits is too large (12288 bytes, more than 12287)"},
      {10, 0, 4, 24, small, "image size is zero or negative (width 0, height 4)"},
      {2, 8192, 4, 32, TgaLimits{}, ""},
      {2, 8193, 2, 24, TgaLimits{},
       "image of 8193 x 2 pixels has a side over the largest texture "
       "side, 8192"},
      {2, 32767, 32767, 32, TgaLimits{32767},
       "image of 32767 x 32767 pixels at 32 bits is too large (4294705156 bytes, more than "
       "2147483647)"},
  };
  for (const Case& c : cases) {
    const TgaHeader h = headerOnly(c.type, c.width, c.height, c.depth).header;
    EXPECT_EQ(tgaSizeProblem(h, c.limits), c.problem) << c.width << " x " << c.height;
    // The parse refuses what the decision refuses, before it allocates.
    const std::vector<uint8_t> bytes = headerOnly(c.type, c.width, c.height, c.depth).encode();
    // These files hold a header and no pixels, so a size within the limits must still come out as
    // an image.
    const TgaParse parse = parseTga(bytes.data(), bytes.size(), c.limits);
    EXPECT_EQ(parse.outcome == TgaOutcome::kImage, c.problem.empty()) << parse.reason;
  }
}

// The loader's path short of GL: the file read, then what it comes to and what it logs.
TEST(LoadTextureTGA, EveryCaseLogsItsFailureOrItsNote) {
  TempDir dir;
  for (const TgaCase& c : tgaCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name + ".tga");
    dir.write(c.name + ".tga", c.fixture.encode());
    const TextureVerdict verdict = judgeTextureFile(path, readTextureFile(path));
    EXPECT_EQ(verdict.parse.outcome, c.outcome);
    // An image logs its note and anything else its reason; an empty text means no line at all is
    // expected.
    const std::string why = c.outcome == TgaOutcome::kImage ? c.note : c.reason;
    const std::vector<std::string> lines =
        why.empty() ? std::vector<std::string>{}
                    : std::vector<std::string>{"LoadTextureTGA(" + path + "): " + why};
    EXPECT_EQ(verdict.log, lines);
  }
}

TEST(LoadTextureTGA, ReadsNoMoreThanTheFileHoldsOrTheImageNeeds) {
  TempDir dir;
  // Eighteen bytes that claim 8192 x 8192 at 32 bits: 256 MB of pixels, none in the file.
  dir.write("big.tga", headerOnly(2, 8192, 8192, 32).encode());
  EXPECT_EQ(readTextureFile(dir.file("big.tga")).bytes.size(), kTgaHeaderBytes);
  // A 4 x 4 file with 100 bytes after its pixels.
  std::vector<uint8_t> bytes = patternFixture(2, 4, 4, 24).encode();
  bytes.insert(bytes.end(), 100, 0xAB);
  dir.write("long.tga", bytes);
  const TextureFile file = readTextureFile(dir.file("long.tga"));
  // The length is that of the whole file, 18 + 48 + 100 = 166 bytes, while the bytes read stop
  // after 66, where the pixels end.
  EXPECT_EQ(file.length, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(file.bytes.size(), 18u + 48);
}

TEST(LoadTextureTGA, MissingFolderAndFifoAreReportedWithThePath) {
  TempDir dir;
  const std::string missing = dir.file("wall.tga");
  const std::string folder = dir.file("ground.tga");
  const std::string fifo = dir.file("roof.tga");
  // Without the folder and the FIFO the later cases would quietly test missing paths, so failing
  // to create either ends the test.
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::pair<std::string, std::string> cases[] = {
      {missing, "Texture Lost: " + missing},
      {folder, "LoadTextureTGA(" + folder + "): is a folder, not a file"},
      // Nobody writes to the FIFO: the loader must not wait for a writer.
      {fifo, "LoadTextureTGA(" + fifo + "): not a regular file"},
  };
  for (const auto& [path, line] : cases) {
    const TextureVerdict verdict = judgeTextureFile(path, readTextureFile(path));
    EXPECT_EQ(verdict.parse.outcome, TgaOutcome::kFailed) << path;
    // Comparing the whole log also catches a second line for the same failure.
    EXPECT_EQ(verdict.log, std::vector<std::string>{line});
  }
}
