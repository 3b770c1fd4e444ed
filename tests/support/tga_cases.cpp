/*
 * Builds a table of small TGA files, each paired with what loading it should give: an image with
 * sample pixels, the same with a logged note, or a refusal with its reason. Fixtures start from
 * headerOnly or patternFixture, may have header fields, skipped sections or length altered, and
 * are turned into bytes by encode. Pixel values come mostly from patternByte, which fills the file
 * and predicts the probes alike. Probe rows count from the bottom of the image, so files stored
 * top first need their rows turned round. The table is built on the first tgaCases call and then
 * shared.
 */
#include "tests/support/tga_cases.h"

#include <algorithm>

namespace {

// Low byte first, so 300 is stored as 2C 01. It overwrites rather than appends, so out must
// already reach at + 1.
void put16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value & 0xff);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Only the header changes; the pixel bytes still belong to the original size, so the two may
// disagree.
TgaFixture withHeader(TgaFixture f, void (*edit)(TgaHeader&)) {
  edit(f.header);
  return f;
}

TgaFixture cutTo(TgaFixture f, size_t bytes) {
  // The length counts from the start of the file, header included: 18 + 7 leaves seven bytes after
  // the header.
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

PixelProbe bgrProbe(int x, int row, uint8_t b, uint8_t g, uint8_t r) {
  return {x, row, {b, g, r}};
}

// A 2 x 2 image with four colours, A B over C D as the rows are stored, under each
// combination of the descriptor's right-to-left and top-to-bottom bits.
template <class AddImage>
void addDescriptorCases(AddImage& image) {
  TgaFixture f = headerOnly(2, 2, 2, 24);
  f.pixels = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};  // file order: first row 1 2, second 3 4
  struct Layout {
    const char* name;
    uint8_t bits;
    uint8_t bottomLeft, bottomRight, topLeft, topRight;
  };
  // The four numbers are the pixels expected at bottom left, bottom right, top left and top right.
  // Stored rows are 1 2 then 3 4: right-to-left swaps within each row, top-to-bottom puts 3 4 at
  // the bottom, and both together give 4 3 below 2 1.
  const Layout layouts[] = {{"BottomLeftOriginAsStored", 0, 1, 2, 3, 4},
                            {"RightToLeftIsMirrored", kTgaRightOrigin, 2, 1, 4, 3},
                            {"TopToBottomIsFlipped", kTgaTopOrigin, 3, 4, 1, 2},
                            {"TopRightOriginIsBoth", kTgaRightOrigin | kTgaTopOrigin, 4, 3, 2, 1}};
  for (const Layout& l : layouts) {
    TgaFixture g = f;
    g.header.descriptor = l.bits;
    image(std::string("Descriptor") + l.name, g, 2, 2, kFormatBgr,
          {bgrProbe(0, 0, l.bottomLeft, l.bottomLeft, l.bottomLeft),
           bgrProbe(1, 0, l.bottomRight, l.bottomRight, l.bottomRight),
           bgrProbe(0, 1, l.topLeft, l.topLeft, l.topLeft),
           bgrProbe(1, 1, l.topRight, l.topRight, l.topRight)});
  }
}

// Run-length packets that claim more than the image or the file holds.
template <class AddNoted>
void addRunLengthCases(AddNoted& noted) {
  auto packets = [](std::vector<uint8_t> body, uint8_t type = 10) {
    TgaFixture f = headerOnly(type, 2, 2, 24);
    f.pixels = std::move(body);
    return f;
  };
  // In a packet header the high bit marks a run and the low seven bits hold the pixel count less
  // one. 0x85 is thus a run of six, two more than the four pixels of the image.
  noted("RunLengthRunPastTheImage", packets({0x85, 9, 8, 7}), 2, 2, kFormatBgr,
        {bgrProbe(0, 0, 9, 8, 7), bgrProbe(1, 1, 9, 8, 7)},
        "a run-length packet runs 2 pixels past the end of the image; they are dropped");
  // 0x04 has the high bit clear: five pixels follow one by one, and the fifth has no place.
  noted("RunLengthRawPacketPastTheImage",
        packets({0x04, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5}), 2, 2, kFormatBgr,
        {bgrProbe(0, 0, 1, 1, 1), bgrProbe(1, 1, 4, 4, 4)},
        "a run-length packet runs 1 pixel past the end of the image; it is dropped");
  // The first run fills pixels 0 and 1. The second has two of its three colour bytes, so pixel 2
  // keeps 6 and 7 with red at zero, pixel 3 stays black, and the note counts just the two whole
  // pixels. The length is 18 + 7 = 25.
  noted("RunLengthRunCutInsideItsPixel", packets({0x81, 1, 1, 1, 0x81, 6, 7}), 2, 2, kFormatBgr,
        {bgrProbe(1, 0, 1, 1, 1), bgrProbe(0, 1, 6, 7, 0), bgrProbe(1, 1, 0, 0, 0)},
        "truncated: its 25 bytes end the run-length data after 2 of 4 pixels; the rest of the "
        "image is black");
  // Four pixels are promised, but after the packet header only seven bytes follow: two whole
  // pixels and the blue byte of a third.
  noted("RunLengthRawPacketCutShort", packets({0x03, 1, 1, 1, 2, 2, 2, 3}), 2, 2, kFormatBgr,
        {bgrProbe(1, 0, 2, 2, 2), bgrProbe(0, 1, 3, 0, 0), bgrProbe(1, 1, 0, 0, 0)},
        "truncated: its 26 bytes end the run-length data after 2 of 4 pixels; the rest of the "
        "image is black");
  // 0x80 is a run of one pixel; 0x82 promises three more but no colour follows it.
  noted("RunLengthEndsAfterAPacketHeader", packets({0x80, 5, 5, 5, 0x82}), 2, 2, kFormatBgr,
        {bgrProbe(0, 0, 5, 5, 5), bgrProbe(1, 0, 0, 0, 0)},
        "truncated: its 23 bytes end the run-length data after 1 of 4 pixels; the rest of the "
        "image is black");
  noted("RunLengthNoPixelData", packets({}), 2, 2, kFormatBgr, {bgrProbe(0, 0, 0, 0, 0)},
        "truncated: its 18 bytes end the run-length data after 0 of 4 pixels; the rest of the "
        "image is black");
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
                     {},
                     {}});
  };
  // An image the file spoiled: it loads, and the log says what happened.
  auto noted = [&](std::string name, TgaFixture f, int w, int h, uint32_t format,
                   std::vector<PixelProbe> probes, std::string note) {
    image(std::move(name), std::move(f), w, h, format, std::move(probes));
    // The note goes on the case that image has just appended, so nothing may be added in between.
    cases.back().note = std::move(note);
  };
  auto failed = [&](std::string name, TgaFixture f, std::string reason) {
    cases.push_back({std::move(name),
                     std::move(f),
                     TgaOutcome::kFailed,
                     0,
                     0,
                     0,
                     0,
                     {},
                     std::move(reason),
                     {}});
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
    // The cut leaves 18 + 98304 = 98322 bytes, which is the header and 128 whole rows, so row 127
    // is the last with data and row 128 the first black one.
    noted("HalfThePixelBytesLeavesTheRestBlack",
          cutTo(patternFixture(2, 256, 256, 24), 18 + 256 * 128 * 3), 256, 256, kFormatBgr, probes,
          "truncated: 98322 of 196626 bytes; the rest of the image is black");
  }
  noted("HeaderOnlyIsAllBlack", headerOnly(2, 4, 4, 24), 4, 4, kFormatBgr,
        {{0, 0, kZeroBgr}, {3, 3, kZeroBgr}},
        "truncated: 18 of 66 bytes; the rest of the image is black");
  // A row is 15 bytes here, with no padding to a multiple of four.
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
    // Three entries of 24 bits make nine bytes, which must match the header for the pixels to be
    // found.
    f.colourMap.assign(9, 0xDD);
    image("ColourMapOnTrueColourIsSkipped", f, 4, 4, kFormatBgr, cornerProbes(4, 4, 3));
  }
  {
    // Rows stored top first: the first row in the file is the top of the image.
    TgaFixture f = patternFixture(2, 4, 3, 24);
    f.header.descriptor |= kTgaTopOrigin;
    // With three rows, file row 0 is the top, which is probe row 2.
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
  // INT16_MIN has the bits 0x8000, which the message shows unsigned as 32768.
  failed("WidthSignBitSet",
         withHeader(patternFixture(2, 4, 4, 24), [](TgaHeader& h) { h.width = INT16_MIN; }),
         "image size is zero or negative (width 32768, height 4; a side over 32767 reads as "
         "negative)");
  failed("HeightSignBitSet",
         withHeader(patternFixture(2, 4, 4, 24), [](TgaHeader& h) { h.height = -2; }),
         "image size is zero or negative (width 4, height 65534; a side over 32767 reads as "
         "negative)");
  failed("Depth16", patternFixture(2, 4, 4, 16), "unsupported pixel depth 16 for image type 2");
  failed("Depth8TrueColour", patternFixture(2, 4, 4, 8),
         "unsupported pixel depth 8 for image type 2");
  failed("Grey16", patternFixture(3, 4, 4, 16), "unsupported pixel depth 16 for image type 3");
  failed("LargestSidesAt32Bits", headerOnly(2, INT16_MAX, INT16_MAX, 32),
         "image of 32767 x 32767 pixels has a side over the largest texture side, 8192");
  failed("FewerThan18Bytes", cutTo(patternFixture(2, 4, 4, 24), 10),
         "only 10 bytes, fewer than the 18 of a TGA header");
  failed("EmptyFile", cutTo(patternFixture(2, 4, 4, 24), 0),
         "only 0 bytes, fewer than the 18 of a TGA header");

  // Further bad and odd files. Every other type and depth is swept in bad_input_test.cpp.
  failed("HeightZero", withHeader(patternFixture(2, 4, 4, 24), [](TgaHeader& h) { h.height = 0; }),
         "image size is zero or negative (width 4, height 0)");
  failed("BothSignBitsSet",
         withHeader(headerOnly(2, 4, 4, 32),
                    [](TgaHeader& h) {
                      h.width = -1;
                      h.height = INT16_MIN;
                    }),
         "image size is zero or negative (width 65535, height 32768; a side over 32767 reads "
         "as negative)");
  // Eighteen bytes that claim 2 GB: refused before anything is allocated.
  failed("EighteenBytesClaimingTwoGigabytes", headerOnly(2, INT16_MAX, 21845, 24),
         "image of 32767 x 21845 pixels has a side over the largest texture side, 8192");
  // One pixel over the limit on one side only: at 8193 bytes of grey the total size is small, so
  // the side alone decides.
  failed("OneSideOverTheLargest", headerOnly(3, 8193, 1, 8),
         "image of 8193 x 1 pixels has a side over the largest texture side, 8192");
  failed("SeventeenBytes", cutTo(patternFixture(2, 4, 4, 24), 17),
         "only 17 bytes, fewer than the 18 of a TGA header");
  noted("HeaderOnly32BitsIsAllTransparentBlack", headerOnly(2, 3, 2, 32), 3, 2, kFormatBgra,
        {{0, 0, {0, 0, 0, 0}}, {2, 1, {0, 0, 0, 0}}},
        "truncated: 18 of 42 bytes; the rest of the image is black");
  // The file ends inside the first row, inside its third pixel.
  noted("TruncatedInsideAPixel", cutTo(patternFixture(2, 4, 4, 24), 18 + 7), 4, 4, kFormatBgr,
        {{1, 0, {patternByte(1, 0, 0), patternByte(1, 0, 1), patternByte(1, 0, 2)}},
         {2, 0, {patternByte(2, 0, 0), 0, 0}},
         {3, 0, kZeroBgr},
         {0, 3, kZeroBgr}},
        "truncated: 25 of 66 bytes; the rest of the image is black");
  {
    // An ID field that runs past the end of the file: no pixel bytes are left.
    TgaFixture f = cutTo(patternFixture(2, 4, 4, 24), 18 + 100);
    f.idField.assign(255, 0xEE);
    // The whole file would be 18 + 255 + 48 = 321 bytes; the cut at 118 falls inside the ID field.
    noted("IdFieldLongerThanTheFile", f, 4, 4, kFormatBgr, {{0, 0, kZeroBgr}, {3, 3, kZeroBgr}},
          "truncated: 118 of 321 bytes; the rest of the image is black");
  }
  {
    // ID field, a colour map of 16-bit entries and top-left origin together, at 32 bits.
    TgaFixture f = patternFixture(2, 3, 2, 32);
    f.idField.assign(7, 0xEE);
    f.header.colourMapType = 1;
    f.header.colourMapLength = 5;
    f.header.colourMapEntryBits = 16;
    f.colourMap.assign(10, 0xDD);
    // Or-ing keeps the 8 alpha bits patternFixture set at depth 32.
    f.header.descriptor |= kTgaTopOrigin;
    auto probe = [](int x, int fileRow) {
      std::vector<uint8_t> b;
      for (int c = 0; c < 4; ++c) b.push_back(patternByte(x, fileRow, c));
      return PixelProbe{x, 1 - fileRow, b};
    };
    image("IdFieldColourMapAndTopOriginAt32Bits", f, 3, 2, kFormatBgra,
          {probe(0, 0), probe(2, 0), probe(1, 1)});
  }
  image("OddWidthAt32Bits", patternFixture(2, 3, 5, 32), 3, 5, kFormatBgra, cornerProbes(3, 5, 4));

  const std::string notTaken = " is not true-colour or grey, plain or run-length (2, 3, 10 or 11)";
  failed("ColourMappedType1", patternFixture(1, 4, 4, 8), "image type 1" + notTaken);
  failed("NoImageType0", patternFixture(0, 4, 4, 24), "image type 0" + notTaken);
  failed("RunLengthColourMappedType9", patternFixture(9, 4, 4, 8), "image type 9" + notTaken);
  // runLengthOf turns type 2 into 10 and type 3 into 11, hence the types in these two messages.
  failed("RunLengthDepth16", runLengthOf(patternFixture(2, 4, 4, 16)),
         "unsupported pixel depth 16 for image type 10");
  failed("RunLengthGrey24", runLengthOf(patternFixture(3, 4, 4, 24)),
         "unsupported pixel depth 24 for image type 11");
  failed("RunLengthLargestSides", headerOnly(10, INT16_MAX, INT16_MAX, 32),
         "image of 32767 x 32767 pixels has a side over the largest texture side, 8192");
  addDescriptorCases(image);
  addRunLengthCases(noted);

  return cases;
}

}  // namespace

uint8_t patternByte(int x, int fileRow, int channel) {
  // A step of x, row or channel adds 7, 31 or 85, wrapped to a byte, so neighbours differ and
  // swapped or shifted pixels show. x 1, row 1, channel 2 gives 7 + 31 + 170 + 1 = 209.
  return static_cast<uint8_t>(x * 7 + fileRow * 31 + channel * 85 + 1);
}

TgaFixture headerOnly(uint8_t imageType, int width, int height, int depth) {
  TgaFixture f;
  f.header.imageType = imageType;
  // A side over 32767 would turn negative here, so cases that need such sides set the field
  // through withHeader.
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

// Encodes greedily: a run where at least two equal pixels follow each other, otherwise a raw
// packet up to the next run. maxRaw must not pass 128, as a larger count less one would set the
// high bit and read as a run.
TgaFixture runLengthOf(const TgaFixture& plain, size_t maxRaw) {
  TgaFixture f = plain;
  f.header.imageType =
      plain.header.imageType == kTgaGrey ? kTgaRunLengthGrey : kTgaRunLengthTrueColour;
  const size_t bpp = std::max(1, (plain.header.pixelDepth + 7) / 8);
  const std::vector<uint8_t>& in = plain.pixels;
  const size_t count = in.size() / bpp;
  auto same = [&](size_t a, size_t b) {
    return std::equal(in.begin() + a * bpp, in.begin() + (a + 1) * bpp, in.begin() + b * bpp);
  };
  f.pixels.clear();
  for (size_t i = 0; i < count;) {
    // At most 128, because the header has seven bits for the count less one.
    size_t run = 1;
    while (i + run < count && run < 128 && same(i, i + run)) ++run;
    if (run > 1) {
      f.pixels.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
      f.pixels.insert(f.pixels.end(), in.begin() + i * bpp, in.begin() + (i + 1) * bpp);
      i += run;
      continue;
    }
    size_t raw = 1;
    // Stops before a pixel equal to its successor, leaving it to open a run. For A B C C C this
    // gives a raw packet of two, then a run of three with header 0x82.
    while (i + raw < count && raw < maxRaw && !(i + raw + 1 < count && same(i + raw, i + raw + 1)))
      ++raw;
    f.pixels.push_back(static_cast<uint8_t>(raw - 1));
    f.pixels.insert(f.pixels.end(), in.begin() + i * bpp, in.begin() + (i + raw) * bpp);
    i += raw;
  }
  return f;
}

std::vector<uint8_t> TgaFixture::encode() const {
  // Sized once: growing it by insert trips GCC 12's -Warray-bounds at -O3.
  std::vector<uint8_t> out(kTgaHeaderBytes + idField.size() + colourMap.size() + pixels.size(), 0);
  out[0] = static_cast<uint8_t>(idField.size());
  // Header fields go out as they stand and are not checked against the sections that follow, which
  // lets a case state sizes its data does not have.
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
  auto rest = std::copy(idField.begin(), idField.end(), out.begin() + kTgaHeaderBytes);
  rest = std::copy(colourMap.begin(), colourMap.end(), rest);
  std::copy(pixels.begin(), pixels.end(), rest);
  // Cutting comes last, so it can fall in any section, even the header; a keepBytes beyond the end
  // changes nothing.
  if (keepBytes < out.size()) out.resize(keepBytes);
  return out;
}

const std::vector<TgaCase>& tgaCases() {
  static const std::vector<TgaCase> cases = buildCases();
  return cases;
}
