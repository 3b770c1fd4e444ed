// TGA files the tests write themselves, with what loading each must give. The unit tests
// parse every case and load the failing ones; the gl tests upload the ones that load.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene/tga.h"

// A TGA file described field by field; encode() lays it out byte by byte.
struct TgaFixture {
  TgaHeader header;
  std::vector<uint8_t> idField;    // its length goes into the header
  std::vector<uint8_t> colourMap;  // written as it stands after the ID field
  std::vector<uint8_t> pixels;     // file order
  size_t keepBytes = SIZE_MAX;     // cut the file to this many bytes

  std::vector<uint8_t> encode() const;
};

// A header with no pixel bytes after it.
TgaFixture headerOnly(uint8_t imageType, int width, int height, int depth);

// A type-2 or type-3 fixture of `width` x `height` whose pixel bytes follow patternByte().
TgaFixture patternFixture(uint8_t imageType, int width, int height, int depth);

// The byte at `channel` of the pixel at column x of row `fileRow` (the order rows are stored).
uint8_t patternByte(int x, int fileRow, int channel);

// The same image as a plain type-2 or type-3 `plain`, run-length encoded (type 10 or 11):
// repeated pixels become runs of up to 128, the others raw packets of up to `maxRaw`, and
// packets run on across rows.
TgaFixture runLengthOf(const TgaFixture& plain, size_t maxRaw = 128);

// One pixel of the parsed image and the bytes it must hold (BGR or BGRA).
struct PixelProbe {
  int x, row;  // row 0 is the bottom one, as GL takes it
  std::vector<uint8_t> bytes;
};

struct TgaCase {
  std::string name;
  TgaFixture fixture;
  TgaOutcome outcome;
  // For kImage: what GL is given.
  int width = 0, height = 0;
  uint32_t pixelFormat = 0, internalFormat = 0;
  std::vector<PixelProbe> probes;
  // For kFailed: the reason, as it follows "LoadTextureTGA(path): " in the log.
  std::string reason;
  // For kImage: what the log says of a spoiled file, after "LoadTextureTGA(path): ".
  std::string note;
};

// The lines a loader reports, kept for the test to compare.
struct RecordedLog {
  std::vector<std::string> lines;
  std::function<void(const std::string&)> sink() {
    return [this](const std::string& m) { lines.push_back(m); };
  }
};

// The table. Add a case here to have it parsed, loaded and logged by every layer.
const std::vector<TgaCase>& tgaCases();
