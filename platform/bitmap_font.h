// The GLUT bitmap fonts: GLUT is used for its font alone, and opens no window.
#pragma once

#include <string>

namespace platform {

// Readies GLUT's bitmap fonts; call before the first glutBitmapCharacter. Later calls do
// nothing. False with the reason when GLUT could not reach the display.
bool initBitmapFont(std::string& failure);

}  // namespace platform
