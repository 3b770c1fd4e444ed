#include "scene/tga.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
    ASSERT_EQ(parse.outcome, c.outcome) << parse.reason;
    EXPECT_EQ(parse.shouldLog(), c.outcome == TgaOutcome::kFailed);
    if (c.outcome == TgaOutcome::kFailed) {
      EXPECT_EQ(parse.reason, c.reason);
    }
    if (c.outcome != TgaOutcome::kImage) {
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
    ASSERT_EQ(image.pixels.size(), size_t(c.width) * c.height * bpp);
    for (const PixelProbe& p : c.probes) {
      const uint8_t* px = &image.pixels[(size_t(p.row) * c.width + p.x) * bpp];
      EXPECT_EQ(std::vector<uint8_t>(px, px + bpp), p.bytes) << "pixel " << p.x << ", " << p.row;
    }
  }
}

TEST(TgaParse, BytesPerPixelRoundsToNearestWithTiesToEven) {
  const std::pair<int, int32_t> cases[] = {{24, 3}, {32, 4}, {8, 1}, {20, 2},
                                           {28, 4}, {12, 2}, {4, 0}, {255, 32}};
  for (auto [depth, bytes] : cases) EXPECT_EQ(bytesPerPixelForDepth(depth), bytes) << depth;
}

TEST(TgaParse, WantsHeaderIdFieldColourMapAndPixelsOnly) {
  TgaFixture f = patternFixture(2, 64, 64, 24);
  TgaHeader h = f.header;
  EXPECT_EQ(tgaBytesWanted(h), 18u + 64 * 64 * 3);
  h.idLength = 10;
  h.colourMapType = 1;
  h.colourMapLength = 4;
  h.colourMapEntryBits = 15;  // two bytes an entry
  EXPECT_EQ(tgaPixelOffset(h), 18u + 10 + 8);
  EXPECT_EQ(tgaBytesWanted(h), 18u + 10 + 8 + 64 * 64 * 3);
  h.imageType = 10;
  EXPECT_EQ(tgaBytesWanted(h), kTgaHeaderBytes);
  // A trailer after the pixels (a TGA 2.0 footer) changes nothing.
  std::vector<uint8_t> bytes = f.encode();
  bytes.insert(bytes.end(), 26, 0xAB);
  EXPECT_EQ(parseTga(bytes.data(), bytes.size()).outcome, TgaOutcome::kImage);
}

// Failures are found before any GL call, so the loader runs here without a context.
TEST(LoadTextureTGA, FilesThatDoNotLoadReturnZeroWithTheirLogLine) {
  TempDir dir;
  for (const TgaCase& c : tgaCases()) {
    if (c.outcome == TgaOutcome::kImage) continue;
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name + ".tga");
    dir.write(c.name + ".tga", c.fixture.encode());
    RecordedLog log;
    EXPECT_EQ(loadTextureTGA(path, log.sink()), 0);
    if (c.outcome == TgaOutcome::kUnsupportedType) {
      EXPECT_TRUE(log.lines.empty());
    } else {
      EXPECT_EQ(log.lines, std::vector<std::string>{"LoadTextureTGA(" + path + "): " + c.reason});
    }
  }
}

TEST(LoadTextureTGA, MissingFolderAndFifoAreReportedWithThePath) {
  TempDir dir;
  const std::string missing = dir.file("wall.tga");
  const std::string folder = dir.file("ground.tga");
  const std::string fifo = dir.file("roof.tga");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::pair<std::string, std::string> cases[] = {
      {missing, "Texture Lost: " + missing},
      {folder, "LoadTextureTGA(" + folder + "): is a folder, not a file"},
      // Nobody writes to the FIFO: the loader must not wait for a writer.
      {fifo, "LoadTextureTGA(" + fifo + "): not a regular file"},
  };
  for (const auto& [path, line] : cases) {
    RecordedLog log;
    EXPECT_EQ(loadTextureTGA(path, log.sink()), 0) << path;
    EXPECT_EQ(log.lines, std::vector<std::string>{line});
  }
}
