// Material images (PNG, JPEG, TGA, BMP, ...) decoded into the layout the viewer uploads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/tga.h"

// Decodes an image file's bytes into BGR (BGRA when the image has alpha), bottom row first.
// False with the decoder's reason in `error`; images too large for a TGA file are refused.
bool decodeImage(const uint8_t* bytes, size_t size, TextureImage& out, std::string& error);

// Where each channel sits in one texel of an uncompressed embedded texture; -1 for a channel
// the texel lacks. The default is assimp's aiTexel: B, G, R, A.
struct TexelLayout {
  int bytes = 4;
  int r = 2, g = 1, b = 0, a = 3;
};

// The layout a texture's format hint ("rgba8880": channels in order, then bits of each) gives:
// texels of four 8-bit channels are aiTexels whatever the order named; fewer 8-bit channels
// lie in the order named. No hint (or not of that form) means aiTexels. False for channels of
// other widths, which are not read.
bool texelLayout(const std::string& hint, TexelLayout& out, std::string& error);

// Texels laid out as `layout` says, top row first, as assimp keeps an uncompressed embedded
// texture; the image has alpha when the texels do.
bool imageFromTexels(const uint8_t* texels, int width, int height, const TexelLayout& layout,
                     TextureImage& out, std::string& error);

// A small 24-bit texture of one colour (components 0 to 1), for materials without an image.
TextureImage solidTexture(float r, float g, float b);
