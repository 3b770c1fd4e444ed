// Material images (PNG, JPEG, TGA, BMP, ...) decoded into the layout the viewer uploads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/tga.h"

// Decodes an image file's bytes into BGR (BGRA when the image has alpha), bottom row first.
// False with the decoder's reason in `error`; images too large for a TGA file are refused.
bool decodeImage(const uint8_t* bytes, size_t size, TextureImage& out, std::string& error);

// BGRA texels, top row first, as assimp keeps an uncompressed embedded texture.
bool imageFromTexels(const uint8_t* bgra, int width, int height, TextureImage& out,
                     std::string& error);

// A small 24-bit texture of one colour (components 0 to 1), for materials without an image.
TextureImage solidTexture(float r, float g, float b);
