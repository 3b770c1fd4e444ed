#include "platform/bitmap_font.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>

// GLUT's font record, as freeglut lays it out and exports it.
struct GlutBitmapFontTable {
  const char* name;
  int quantity;                // characters in the table
  int height;                  // rows of every glyph
  const GLubyte** characters;  // per character: its width, then its rows bottom up
  float xorig, yorig;          // the glyph origin, from the bitmap's bottom-left corner
};
extern "C" GlutBitmapFontTable fgFontHelvetica10;

namespace platform {

namespace {

enum class FontPath { kNone, kGlut, kTable };
FontPath fontPath = FontPath::kNone;
// GLUT ends the process on a second glutInit, so the one call is remembered.
bool glutStarted = false;

constexpr const char* kHelvetica10Name = "-adobe-helvetica-medium-r-normal--10-";
constexpr int kGlyphCount = 256;
constexpr int kMaxGlyphHeight = 64;

bool tableIsHelvetica10(const GlutBitmapFontTable& font) {
  if (!font.name || std::strncmp(font.name, kHelvetica10Name, std::strlen(kHelvetica10Name)) != 0)
    return false;
  if (font.quantity != kGlyphCount || font.height < 1 || font.height > kMaxGlyphHeight ||
      !font.characters)
    return false;
  for (int c = 1; c < kGlyphCount; ++c)
    if (!font.characters[c]) return false;
  return true;
}

// What glutBitmapCharacter does with a glyph of the table: one glBitmap, pixel store reset.
void drawFromTable(const GlutBitmapFontTable& font, unsigned char character) {
  if (character < 1) return;
  const GLubyte* face = font.characters[character];
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glBitmap(face[0], font.height, font.xorig, font.yorig, static_cast<float>(face[0]), 0.0f,
           face + 1);
  glPopClientAttrib();
}

}  // namespace

bool initBitmapFont(std::string& failure) {
  if (glutStarted) {
    fontPath = FontPath::kGlut;
    return true;
  }
  // GLUT opens a display connection of its own and ends the process when it cannot, so
  // make sure first that it will succeed.
  Display* probe = XOpenDisplay(nullptr);
  if (!probe) {
    failure = std::string("glutInit: cannot open display \"") + XDisplayName(nullptr) + "\"";
    return false;
  }
  XCloseDisplay(probe);
  char name[] = "texcoord-viewer";
  char* argv[] = {name, nullptr};
  int argc = 1;
  glutInit(&argc, argv);
  glutStarted = true;
  fontPath = FontPath::kGlut;
  return true;
}

bool initBitmapFontWithoutDisplay(std::string& failure) {
  if (!tableIsHelvetica10(fgFontHelvetica10)) {
    failure = "GLUT's 10-point Helvetica table is not laid out as expected";
    return false;
  }
  fontPath = FontPath::kTable;
  return true;
}

void bitmapCharacter(unsigned char character) {
  switch (fontPath) {
    case FontPath::kGlut:
      glutBitmapCharacter(GLUT_BITMAP_HELVETICA_10, character);
      break;
    case FontPath::kTable:
      drawFromTable(fgFontHelvetica10, character);
      break;
    case FontPath::kNone:
      break;
  }
}

int bitmapLength(const char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (fontPath == FontPath::kGlut) return glutBitmapLength(GLUT_BITMAP_HELVETICA_10, bytes);
  if (fontPath == FontPath::kNone) return 0;
  // As GLUT measures: the longest of the lines.
  int longest = 0, line = 0;
  for (const unsigned char* c = bytes; *c; ++c) {
    if (*c == '\n') {
      longest = std::max(longest, line);
      line = 0;
    } else {
      line += fgFontHelvetica10.characters[*c][0];
    }
  }
  return std::max(longest, line);
}

}  // namespace platform
