// The GLUT bitmap fonts: GLUT is used for its font alone, and opens no window.
#pragma once

#include <string>

namespace platform {

// Readies GLUT's bitmap fonts and draws with GLUT from then on; call before the first
// bitmapCharacter. GLUT starts once. False with the reason when it could not reach the display.
bool initBitmapFont(std::string& failure);

// Readies the same font with no display: GLUT cannot start without one, so its glyphs are
// drawn from GLUT's own font table with the very call glutBitmapCharacter makes. False with
// the reason when the table is not the one expected. Draws from the table from then on.
bool initBitmapFontWithoutDisplay(std::string& failure);

// Draws `character` in GLUT's 10-point Helvetica at the raster position and moves the raster
// position on by the glyph's width; nothing before one of the two inits has succeeded.
void bitmapCharacter(unsigned char character);

// The width of `text`'s longest line in that font, in pixels; 0 before an init.
int bitmapLength(const char* text);

}  // namespace platform
