#include "render/overlay.h"

#include <GL/gl.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/bitmap_font.h"

namespace {

constexpr int kFpsDecimals = 1;
// The longest fixed-point double: 309 integer digits, a sign, a point and the decimals.
constexpr size_t kNumberCapacity =
    std::numeric_limits<double>::max_exponent10 + 1 + 3 + kFpsDecimals;

// Beyond this a double has no tenths to round.
constexpr double kLargestWithTenths = 1e15;

// Rounds to tenths as the pattern "#0.0" does: the decimal value, a half away from zero
// (0.15 and 0.25 give 0.2 and 0.3, where the exact binary values would give 0.1 and 0.2).
double roundToTenths(double rate) {
  if (!(std::fabs(rate) < kLargestWithTenths)) return rate;
  return std::round(rate * 10.0) / 10.0;
}

}  // namespace

std::string fpsText(double rate, char decimalPoint) {
  // to_chars ignores the C locale: it always writes '.' and never groups digits.
  rate = roundToTenths(rate);
  std::array<char, kNumberCapacity> digits;
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), rate,
                                    std::chars_format::fixed, kFpsDecimals);
  std::string text = kFpsPrefix;
  for (const char* p = digits.data(); p != result.ptr; ++p) text += *p == '.' ? decimalPoint : *p;
  return text;
}

void drawFps(double value, char decimalPoint) {
  // Unlit, so the text stays white whatever the menu has switched on; the colour and the
  // raster position go back as they were with the enables.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  glPushMatrix();
  glLoadIdentity();
  // A unit square over the window: (0, 0) top-left, (1, 1) bottom-right.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 1, 1, 0, -1, 1);
  glDisable(GL_DEPTH_TEST);

  // The colour is latched into the raster position when it is set.
  glColor3f(1.0f, 1.0f, 1.0f);
  glRasterPos2f(1.0f, 1.0f);
  glBitmap(0, 0, 0, 0, -kFpsOffsetLeft, kFpsOffsetUp, nullptr);
  for (const char c : fpsText(value, decimalPoint))
    platform::bitmapCharacter(static_cast<unsigned char>(c));

  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}
