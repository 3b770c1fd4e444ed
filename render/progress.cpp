/*
 * Draws a centred box with a name and a bar for how much is done. drawProgress has progressBox
 * work out the edges from the viewport, then progressLine fit the text to the inner width of that
 * box, and only then enters the panel state to draw. Neither of those two steps calls GL itself;
 * the text measure is passed in as a function.
 */
#include "render/progress.h"

#include <GL/gl.h>

#include <algorithm>

#include "platform/bitmap_font.h"
#include "render/panel.h"

namespace {

constexpr int kBaselineAboveLineBottom = 3;  // room for descenders under the baseline
constexpr const char* kCut = "...";
constexpr unsigned char kNoGlyph = '?';
// The font's glyphs: printable ASCII and the printable half of Latin-1.
constexpr unsigned kFirstAscii = 0x20, kLastAscii = 0x7E, kFirstLatin1 = 0xA0, kLastLatin1 = 0xFF;

// The UTF-8 sequence at text[i] as one code point, i moved past it; -1 for a byte that does
// not start a whole sequence.
long codePointAt(const std::string& text, size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  // The lead byte tells how many continuation bytes follow; 0x80 to 0xBF are continuation bytes
  // themselves and cannot start a sequence.
  const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0 || lead > 0xF4 || i + more > text.size()) return -1;
  // The mask keeps the lead's payload bits: for the bytes C3 A9 it leaves 3, and 3 * 64 + 0x29 is
  // 233, e acute in Latin-1.
  long code = lead & (0x3F >> more);
  for (int k = 0; k < more; ++k) {
    const auto next = static_cast<unsigned char>(text[i]);
    // i stays on the offending byte, so the next call tries it as a new start.
    if ((next & 0xC0) != 0x80) return -1;
    code = (code << 6) | (next & 0x3F);
    ++i;
  }
  return code;
}

// The name in the font's own bytes: one glyph a character, '?' where it has none.
std::string inFontGlyphs(const std::string& name) {
  std::string glyphs;
  for (size_t i = 0; i < name.size();) {
    const long code = codePointAt(name, i);
    const bool drawn = (code >= kFirstAscii && code <= kLastAscii) ||
                       (code >= kFirstLatin1 && code <= kLastLatin1);
    glyphs += drawn ? static_cast<char>(code) : static_cast<char>(kNoGlyph);
  }
  return glyphs;
}

}  // namespace

ProgressBox progressBox(int viewportWidth, int viewportHeight, int percent) {
  ProgressBox box;
  // A window narrower than its two margins gives a width of 0, not a negative one.
  const int width = std::max(0, std::min(kProgressWidest, viewportWidth - 2 * kPanelMargin));
  const int height = 2 * kPanelPadding + kPanelLineHeight + kProgressBarGap + kProgressBarHeight;
  box.left = (viewportWidth - width) / 2;
  box.right = box.left + width;
  box.top = (viewportHeight - height) / 2;
  box.bottom = box.top + height;
  box.baseline = box.top + kPanelPadding + kPanelLineHeight - kBaselineAboveLineBottom;
  // In a narrow box the inset shrinks to half the width, so barLeft never passes barRight.
  const int inset = std::min(kPanelPadding, width / 2);
  box.barLeft = box.left + inset;
  box.barRight = box.right - inset;
  box.barTop = box.top + kPanelPadding + kPanelLineHeight + kProgressBarGap;
  box.barBottom = box.barTop + kProgressBarHeight;
  const int done = std::clamp(percent, 0, 100);
  // Multiplied before dividing, or integer division would give 0 below 100 percent: a bar 200 wide
  // at 37 fills 7400 / 100 = 74 pixels.
  box.filledRight = box.barLeft + (box.barRight - box.barLeft) * done / 100;
  return box;
}

std::string progressLine(const std::string& name, int percent, int maxWidth,
                         int (*width)(const char*)) {
  const std::string tail = percent >= 0 ? "  " + std::to_string(std::min(percent, 100)) + " %" : "";
  std::string shown = inFontGlyphs(name);
  std::string line = kProgressVerb + shown + tail;
  // Drops one more leading glyph each round until the line fits or only "..." is left of the name.
  // inFontGlyphs made every character one byte, so a cut cannot split one.
  for (size_t cut = 1; cut <= shown.size() && width(line.c_str()) > maxWidth; ++cut)
    line = kProgressVerb + std::string(kCut) + shown.substr(cut) + tail;
  return line;
}

void drawProgress(const std::string& name, int percent) {
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const ProgressBox box = progressBox(viewport[2], viewport[3], percent);
  const std::string line =
      progressLine(name, percent, box.right - box.left - 2 * kPanelPadding, platform::bitmapLength);

  beginPanel();

  glColor4f(0.0f, 0.0f, 0.0f, kPanelShade);
  drawPanelRect(box.left, box.top, box.right, box.bottom);
  glColor3f(1.0f, 1.0f, 1.0f);
  drawPanelText(box.left + kPanelPadding, box.baseline, line.c_str());
  // The bar: a white frame one pixel wide, white where done.
  drawPanelRect(box.barLeft, box.barTop, box.barRight, box.barTop + 1);
  drawPanelRect(box.barLeft, box.barBottom - 1, box.barRight, box.barBottom);
  drawPanelRect(box.barLeft, box.barTop, box.barLeft + 1, box.barBottom);
  drawPanelRect(box.barRight - 1, box.barTop, box.barRight, box.barBottom);
  drawPanelRect(box.barLeft, box.barTop, box.filledRight, box.barBottom);

  endPanel();
}
