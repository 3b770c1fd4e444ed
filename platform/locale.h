// The user's number format, read without touching the program's own C locale.
#pragma once

namespace platform {

// The decimal separator of the locale named `localeName` ("" is the user's: LC_ALL, then
// LC_NUMERIC, then LANG). '.' when that locale is not installed or its separator is not a
// single byte, which the bitmap font could not draw.
char decimalSeparator(const char* localeName = "");

}  // namespace platform
