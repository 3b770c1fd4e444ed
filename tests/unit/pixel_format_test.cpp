/*
 * Checks the window's pixel format twice: as a descriptor with fixed field values, and as the GLX
 * attribute list derived from it. The lists pass through a parser that turns them into a map, so
 * the tests compare content rather than order, and that also checks that each list is well formed.
 */
#include "platform/pixel_format.h"

#include <gtest/gtest.h>

// After gtest: X11 defines macros (None, Bool) that clash with its names.
#include <GL/glx.h>

#include <cstring>
#include <map>

namespace {

// The attribute list as name -> value; flags without a value map to 1.
std::map<int, int> parseAttributes(const std::vector<int>& list) {
  std::map<int, int> out;
  size_t i = 0;
  for (; i < list.size() && list[i] != None; ++i) {
    const int name = list[i];
    if (name == GLX_RGBA || name == GLX_DOUBLEBUFFER || name == GLX_STEREO) {
      out[name] = 1;
    } else {
      EXPECT_LT(i + 1, list.size()) << "attribute " << name << " has no value";
      // Stepping over the value here keeps a value of 0 from being taken for None, which is also
      // 0.
      if (i + 1 < list.size()) out[name] = list[++i];
    }
  }
  // An empty list fails too, because size() - 1 then wraps to the largest size_t.
  EXPECT_EQ(i, list.size() - 1) << "the list must end with None, once";
  return out;
}

}  // namespace

TEST(PixelFormat, DescriptorAsksForADoubleBufferedRgbaWindowFormat) {
  const PixelFormatDescriptor pfd = viewerPixelFormat();
  EXPECT_EQ(pfd.nSize, 40);
  EXPECT_EQ(pfd.nVersion, 1);
  // 4 + 32 + 1, in the order named.
  EXPECT_EQ(pfd.dwFlags, 37u);  // draw to window | support OpenGL | double buffer
  EXPECT_EQ(pfd.iPixelType, 0);
  EXPECT_EQ(pfd.cColorBits, 32);
  EXPECT_EQ(pfd.cAccumBits, 0);
  EXPECT_EQ(pfd.cDepthBits, 24);
  EXPECT_EQ(pfd.cStencilBits, 8);
  EXPECT_EQ(pfd.iLayerType, 0);

  // Every other field is 0.
  PixelFormatDescriptor rest = pfd;
  rest.nSize = 0;
  rest.nVersion = 0;
  rest.dwFlags = 0;
  rest.cColorBits = 0;
  rest.cDepthBits = 0;
  rest.cStencilBits = 0;
  const PixelFormatDescriptor zero{};
  EXPECT_EQ(std::memcmp(&rest, &zero, sizeof rest), 0);
}

TEST(PixelFormat, GlxAttributesAskForWhatTheDescriptorAsks) {
  // Comparing whole maps also rejects extras: with no alpha bits in the descriptor, GLX_ALPHA_SIZE
  // must be absent.
  const std::map<int, int> a = parseAttributes(glxAttributes(viewerPixelFormat()));
  const std::map<int, int> expected = {
      {GLX_RGBA, 1},      {GLX_DOUBLEBUFFER, 1}, {GLX_RED_SIZE, 8},     {GLX_GREEN_SIZE, 8},
      {GLX_BLUE_SIZE, 8}, {GLX_DEPTH_SIZE, 24},  {GLX_STENCIL_SIZE, 8},
  };
  EXPECT_EQ(a, expected);
}

TEST(PixelFormat, GlxAttributesFollowTheDescriptorFields) {
  PixelFormatDescriptor pfd = viewerPixelFormat();
  pfd.dwFlags &= ~kPfdDoubleBuffer;
  pfd.cDepthBits = 16;
  pfd.cStencilBits = 0;
  pfd.cAlphaBits = 8;
  const std::map<int, int> a = parseAttributes(glxAttributes(pfd));
  EXPECT_EQ(a.count(GLX_DOUBLEBUFFER), 0u);
  EXPECT_EQ(a.count(GLX_STENCIL_SIZE), 0u);
  EXPECT_EQ(a.at(GLX_DEPTH_SIZE), 16);
  EXPECT_EQ(a.at(GLX_ALPHA_SIZE), 8);
  EXPECT_EQ(a.at(GLX_RGBA), 1);
}
