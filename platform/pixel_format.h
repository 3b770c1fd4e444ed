// The pixel format request, in the layout Windows uses, and its GLX equivalent.
#pragma once

#include <cstdint>
#include <vector>

// PIXELFORMATDESCRIPTOR, field for field.
struct PixelFormatDescriptor {
  uint16_t nSize;
  uint16_t nVersion;
  uint32_t dwFlags;
  uint8_t iPixelType;
  uint8_t cColorBits;
  uint8_t cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift;
  uint8_t cAlphaBits, cAlphaShift;
  uint8_t cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
  uint8_t cDepthBits;
  uint8_t cStencilBits;
  uint8_t cAuxBuffers;
  uint8_t iLayerType;
  uint8_t bReserved;
  uint32_t dwLayerMask;
  uint32_t dwVisibleMask;
  uint32_t dwDamageMask;
};
static_assert(sizeof(PixelFormatDescriptor) == 40);

inline constexpr uint32_t kPfdDoubleBuffer = 1;
inline constexpr uint32_t kPfdDrawToWindow = 4;
inline constexpr uint32_t kPfdSupportOpenGL = 32;
inline constexpr uint8_t kPfdTypeRgba = 0;
inline constexpr uint8_t kPfdMainPlane = 0;

// The descriptor the viewer asks for: a double-buffered RGBA window format with depth and stencil.
PixelFormatDescriptor viewerPixelFormat();

// GLX visual attributes (None-terminated) asking for what `pfd` asks for.
std::vector<int> glxAttributes(const PixelFormatDescriptor& pfd);
