// Material images (PNG, JPEG, TGA, ...) decoded into the TGA layout the viewer loads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tga_writer.h"

// Decodes an image file's bytes into BGR (BGRA when the image has alpha), bottom row first.
// False with the decoder's reason in `error`.
bool decodeImage(const std::vector<uint8_t>& bytes, TgaImage& out, std::string& error);

// A small 24-bit texture of one colour (components 0 to 1), for materials without an image.
TgaImage solidTexture(float r, float g, float b);
