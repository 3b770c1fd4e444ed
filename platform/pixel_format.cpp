#include "platform/pixel_format.h"

#include <GL/glx.h>

PixelFormatDescriptor viewerPixelFormat() {
  PixelFormatDescriptor pfd{};
  pfd.nSize = sizeof(PixelFormatDescriptor);
  pfd.nVersion = 1;
  pfd.dwFlags = kPfdDrawToWindow | kPfdSupportOpenGL | kPfdDoubleBuffer;
  pfd.iPixelType = kPfdTypeRgba;
  pfd.cColorBits = 32;
  pfd.cAccumBits = 0;
  pfd.cDepthBits = 24;
  pfd.cStencilBits = 8;
  pfd.iLayerType = kPfdMainPlane;
  return pfd;
}

std::vector<int> glxAttributes(const PixelFormatDescriptor& pfd) {
  std::vector<int> a;
  // One pair at a time: inserting initializer lists trips GCC 12's -Warray-bounds at -O3.
  const auto add = [&a](int attribute, int value) {
    a.push_back(attribute);
    a.push_back(value);
  };
  if (pfd.iPixelType == kPfdTypeRgba) a.push_back(GLX_RGBA);
  if (pfd.dwFlags & kPfdDoubleBuffer) a.push_back(GLX_DOUBLEBUFFER);
  // Colour bits count red, green and blue; on X a 32-bit visual is 8 bits a channel.
  const int channel = pfd.cColorBits >= 24 ? 8 : pfd.cColorBits / 3;
  add(GLX_RED_SIZE, channel);
  add(GLX_GREEN_SIZE, channel);
  add(GLX_BLUE_SIZE, channel);
  if (pfd.cAlphaBits) add(GLX_ALPHA_SIZE, pfd.cAlphaBits);
  if (pfd.cAccumBits) add(GLX_ACCUM_RED_SIZE, pfd.cAccumBits / 4);
  if (pfd.cDepthBits) add(GLX_DEPTH_SIZE, pfd.cDepthBits);
  if (pfd.cStencilBits) add(GLX_STENCIL_SIZE, pfd.cStencilBits);
  a.push_back(None);
  return a;
}
