#include "tests/support/tga_cases.h"

#include <algorithm>

namespace {

void put16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value & 0xff);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

TgaFixture withHeader(TgaFixture f, void (*edit)(TgaHeader&)) {
  edit(f.header);
  return f;
}

TgaFixture cutTo(TgaFixture f, size_t bytes) {
  f.keepBytes = bytes;
  return f;
}

const std::vector<uint8_t> kZeroBgr = {0, 0, 0};

// Probes at the corners and in the middle of an image stored bottom row first.
std::vector<PixelProbe> cornerProbes(int w, int h, int bpp) {
  std::vector<PixelProbe> probes;
  for (auto [x, row] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}}) {
    PixelProbe p{x, row, {}};
    for (int c = 0; c < bpp; ++c) p.bytes.push_back(patternByte(x, row, c));
    probes.push_back(p);
  }
  return probes;
}

std::vector<TgaCase> buildCases() {
  std::vector<TgaCase> cases;
  auto image = [&](std::string name, TgaFixture f, int w, int h, uint32_t format,
                   std::vector<PixelProbe> probes) {
    const bool bgr = format == kFormatBgr;
    cases.push_back({std::move(name),
                     std::move(f),
                     TgaOutcome::kImage,
                     w,
                     h,
                     format,
                     bgr ? kFormatCompressedRgb : kFormatCompressedRgba,
                     std::move(probes),
                     {}});
  };
  auto failed = [&](std::string name, TgaFixture f, std::string reason) {
    cases.push_back(
        {std::move(name), std::move(f), TgaOutcome::kFailed, 0, 0, 0, 0, {}, std::move(reason)});
  };
  auto passedOver = [&](std::string name, TgaFixture f) {
    cases.push_back(
        {std::move(name), std::move(f), TgaOutcome::kUnsupportedType, 0, 0, 0, 0, {}, {}});
  };

  image("Bgr64", patternFixture(2, 64, 64, 24), 64, 64, kFormatBgr, cornerProbes(64, 64, 3));
  image("Bgra64", patternFixture(2, 64, 64, 32), 64, 64, kFormatBgra, cornerProbes(64, 64, 4));
  image("Bgra256BeyondSixteenBitPixelCount", patternFixture(2, 256, 256, 32), 256, 256, kFormatBgra,
        cornerProbes(256, 256, 4));
  {
    // Half the pixel bytes: the lower half as in the file, the upper half black.
    std::vector<PixelProbe> probes = {
        {0, 0, {patternByte(0, 0, 0), patternByte(0, 0, 1), patternByte(0, 0, 2)}},
        {255, 127, {patternByte(255, 127, 0), patternByte(255, 127, 1), patternByte(255, 127, 2)}},
        {0, 128, kZeroBgr},
        {255, 255, kZeroBgr}};
    image("HalfThePixelBytesLeavesTheRestBlack",
          cutTo(patternFixture(2, 256, 256, 24), 18 + 256 * 128 * 3), 256, 256, kFormatBgr, probes);
  }
  image("HeaderOnlyIsAllBlack", headerOnly(2, 4, 4, 24), 4, 4, kFormatBgr,
        {{0, 0, kZeroBgr}, {3, 3, kZeroBgr}});
  image("OddWidthRowsArePacked", patternFixture(2, 5, 3, 24), 5, 3, kFormatBgr,
        cornerProbes(5, 3, 3));
  {
    TgaFixture f = patternFixture(2, 4, 4, 24);
    f.idField.assign(255, 0xEE);
    image("IdFieldOf255BytesIsSkipped", f, 4, 4, kFormatBgr, cornerProbes(4, 4, 3));
  }
  {
    TgaFixture f = patternFixture(2, 4, 4, 24);
    f.header.colourMapType = 1;
    f.header.colourMapLength = 3;
    f.header.colourMapEntryBits = 24;
    f.colourMap.assign(9, 0xDD);
    image("ColourMapOnTrueColourIsSkipped", f, 4, 4, kFormatBgr, cornerProbes(4, 4, 3));
  }
  {
    // Rows stored top first: the first row in the file is the top of the image.
    TgaFixture f = patternFixture(2, 4, 3, 24);
    f.header.descriptor |= kTgaTopOrigin;
    auto probe = [](int x, int fileRow) {
      return PixelProbe{
          x,
          2 - fileRow,
          {patternByte(x, fileRow, 0), patternByte(x, fileRow, 1), patternByte(x, fileRow, 2)}};
    };
    image("TopLeftOriginIsFlipped", f, 4, 3, kFormatBgr, {probe(0, 0), probe(3, 2), probe(1, 1)});
  }
  {
    auto grey = [](int x, int row) {
      const uint8_t v = patternByte(x, row, 0);
      return PixelProbe{x, row, {v, v, v}};
    };
    image("Grey8IsWidenedToBgr", patternFixture(3, 6, 2, 8), 6, 2, kFormatBgr,
          {grey(0, 0), grey(5, 1), grey(3, 0)});
  }

  failed("WidthZero", withHeader(patternFixture(2, 64, 64, 24), [](TgaHeader& h) { h.width = 0; }),
         "image size is zero or negative (width 0, height 64)");
  failed("WidthSignBitSet",
         withHeader(patternFixture(2, 4, 4, 24), [](TgaHeader& h) { h.width = INT16_MIN; }),
         "image size is zero or negative (width -32768, height 4)");
  failed("HeightSignBitSet",
         withHeader(patternFixture(2, 4, 4, 24), [](TgaHeader& h) { h.height = -2; }),
         "image size is zero or negative (width 4, height -2)");
  failed("Depth16", patternFixture(2, 4, 4, 16), "unsupported pixel depth 16");
  failed("Depth8TrueColour", patternFixture(2, 4, 4, 8), "unsupported pixel depth 8");
  failed("Grey16", patternFixture(3, 4, 4, 16), "unsupported pixel depth 16");
  failed("LargerThanThirtyTwoBits", headerOnly(2, INT16_MAX, INT16_MAX, 32),
         "image of 32767 x 32767 pixels at 32 bits is too large");
  failed("FewerThan18Bytes", cutTo(patternFixture(2, 4, 4, 24), 10),
         "only 10 bytes, fewer than the 18 of a TGA header");
  failed("EmptyFile", cutTo(patternFixture(2, 4, 4, 24), 0),
         "only 0 bytes, fewer than the 18 of a TGA header");

  // Further bad and odd files. Every other type and depth is swept in bad_input_test.cpp.
  failed("HeightZero", withHeader(patternFixture(2, 4, 4, 24), [](TgaHeader& h) { h.height = 0; }),
         "image size is zero or negative (width 4, height 0)");
  failed("BothSignBitsSet", withHeader(headerOnly(2, 4, 4, 32), [](TgaHeader& h) {
           h.width = -1;
           h.height = INT16_MIN;
         }),
         "image size is zero or negative (width -1, height -32768)");
  failed("LargerThanThirtyTwoBitsAt24Bits", headerOnly(2, INT16_MAX, INT16_MAX, 24),
         "image of 32767 x 32767 pixels at 24 bits is too large");
  // Grey is widened to three bytes a pixel, so the size GL gets is three times the file's.
  failed("GreyLargerThanThirtyTwoBitsOnceWidened", headerOnly(3, INT16_MAX, INT16_MAX, 8),
         "image of 32767 x 32767 pixels at 8 bits is too large");
  failed("SeventeenBytes", cutTo(patternFixture(2, 4, 4, 24), 17),
         "only 17 bytes, fewer than the 18 of a TGA header");
  image("HeaderOnly32BitsIsAllTransparentBlack", headerOnly(2, 3, 2, 32), 3, 2, kFormatBgra,
        {{0, 0, {0, 0, 0, 0}}, {2, 1, {0, 0, 0, 0}}});
  // The file ends inside the first row, inside its third pixel.
  image("TruncatedInsideAPixel", cutTo(patternFixture(2, 4, 4, 24), 18 + 7), 4, 4, kFormatBgr,
        {{1, 0, {patternByte(1, 0, 0), patternByte(1, 0, 1), patternByte(1, 0, 2)}},
         {2, 0, {patternByte(2, 0, 0), 0, 0}},
         {3, 0, kZeroBgr},
         {0, 3, kZeroBgr}});
  {
    // An ID field that runs past the end of the file: no pixel bytes are left.
    TgaFixture f = cutTo(patternFixture(2, 4, 4, 24), 18 + 100);
    f.idField.assign(255, 0xEE);
    image("IdFieldLongerThanTheFile", f, 4, 4, kFormatBgr, {{0, 0, kZeroBgr}, {3, 3, kZeroBgr}});
  }
  {
    // ID field, a colour map of 16-bit entries and top-left origin together, at 32 bits.
    TgaFixture f = patternFixture(2, 3, 2, 32);
    f.idField.assign(7, 0xEE);
    f.header.colourMapType = 1;
    f.header.colourMapLength = 5;
    f.header.colourMapEntryBits = 16;
    f.colourMap.assign(10, 0xDD);
    f.header.descriptor |= kTgaTopOrigin;
    auto probe = [](int x, int fileRow) {
      std::vector<uint8_t> b;
      for (int c = 0; c < 4; ++c) b.push_back(patternByte(x, fileRow, c));
      return PixelProbe{x, 1 - fileRow, b};
    };
    image("IdFieldColourMapAndTopOriginAt32Bits", f, 3, 2, kFormatBgra,
          {probe(0, 0), probe(2, 0), probe(1, 1)});
  }
  image("OddWidthAt32Bits", patternFixture(2, 3, 5, 32), 3, 5, kFormatBgra,
        cornerProbes(3, 5, 4));

  passedOver("RunLengthType10", patternFixture(10, 4, 4, 24));
  passedOver("ColourMappedType1", patternFixture(1, 4, 4, 8));
  passedOver("NoImageType0", patternFixture(0, 4, 4, 24));

  return cases;
}

}  // namespace

uint8_t patternByte(int x, int fileRow, int channel) {
  return static_cast<uint8_t>(x * 7 + fileRow * 31 + channel * 85 + 1);
}

TgaFixture headerOnly(uint8_t imageType, int width, int height, int depth) {
  TgaFixture f;
  f.header.imageType = imageType;
  f.header.width = static_cast<int16_t>(width);
  f.header.height = static_cast<int16_t>(height);
  f.header.pixelDepth = static_cast<uint8_t>(depth);
  return f;
}

TgaFixture patternFixture(uint8_t imageType, int width, int height, int depth) {
  TgaFixture f = headerOnly(imageType, width, height, depth);
  f.header.descriptor = depth == 32 ? 8 : 0;  // alpha bits
  const int bpp = std::max(1, (depth + 7) / 8);
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < bpp; ++c) f.pixels.push_back(patternByte(x, row, c));
  return f;
}

std::vector<uint8_t> TgaFixture::encode() const {
  std::vector<uint8_t> out(kTgaHeaderBytes, 0);
  out[0] = static_cast<uint8_t>(idField.size());
  out[1] = header.colourMapType;
  out[2] = header.imageType;
  put16(out, 3, header.colourMapFirst);
  put16(out, 5, header.colourMapLength);
  out[7] = header.colourMapEntryBits;
  put16(out, 8, static_cast<uint16_t>(header.xOrigin));
  put16(out, 10, static_cast<uint16_t>(header.yOrigin));
  put16(out, 12, static_cast<uint16_t>(header.width));
  put16(out, 14, static_cast<uint16_t>(header.height));
  out[16] = header.pixelDepth;
  out[17] = header.descriptor;
  out.insert(out.end(), idField.begin(), idField.end());
  out.insert(out.end(), colourMap.begin(), colourMap.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  if (keepBytes < out.size()) out.resize(keepBytes);
  return out;
}

const std::vector<TgaCase>& tgaCases() {
  static const std::vector<TgaCase> cases = buildCases();
  return cases;
}
