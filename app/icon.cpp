/*
 * Rasterises a small house drawing by point sampling. iconPixels lays a grid of samples over each
 * pixel, asks colourAt for the colour at each point in drawing units, and averages the answers.
 * colourAt tests the shapes in painting order, from the sky to the roof's edge, using only the
 * point and the constants.
 */
#include "app/icon.h"

#include <algorithm>
#include <cmath>

namespace {

// The drawing is 64 units a side, as in the SVG.
constexpr float kUnits = 64.0f;
constexpr int kSamples = 4;  // per pixel and axis

struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb kSky = {0x1a, 0x33, 0x80}, kGrass = {0x4c, 0x8c, 0x34}, kBrick = {0xa3, 0x3b, 0x28};
constexpr Rgb kMortar = {0xbe, 0xba, 0xaf}, kRoofTiles = {0x8a, 0x3a, 0x2a},
              kRoofEdge = {0x5c, 0x22, 0x18};

constexpr float kSkyCorner = 8.0f;
constexpr float kMortarRows[] = {35.5f, 40.5f, 45.5f};
// Vertical joints: each course of bricks, its top and bottom, and where the joints stand.
struct Course {
  float top, bottom, first;
};
// Joints fall at 23, 35, 47 in one course and 17, 29, 41 in the next, so they never line up
// between neighbours.
constexpr Course kCourses[] = {{30, 35, 23}, {35, 40, 17}, {40, 45, 23}, {45, 51, 17}};
constexpr float kJointStep = 12.0f;
constexpr float kRoofCorners[3][2] = {{10, 31}, {32, 14}, {54, 31}};
constexpr float kRoofEdgeHalfWidth = 1.0f;

bool inRoundedSquare(float x, float y) {
  // The nearest point of the inner square from 8 to 56. Both axes differ only near a corner, which
  // rounds it: (2, 2) gives 72, over 64, so it is outside.
  const float cx = std::clamp(x, kSkyCorner, kUnits - kSkyCorner);
  const float cy = std::clamp(y, kSkyCorner, kUnits - kSkyCorner);
  return x >= 0 && y >= 0 && x <= kUnits && y <= kUnits &&
         (x - cx) * (x - cx) + (y - cy) * (y - cy) <= kSkyCorner * kSkyCorner;
}

bool onMortar(float x, float y) {
  if (x < 14 || x > 50 || y < 30 || y > 51) return false;
  for (float row : kMortarRows)
    if (std::fabs(y - row) <= 0.5f) return true;
  for (const Course& c : kCourses) {
    if (y < c.top || y > c.bottom) continue;
    for (float joint = c.first; joint < 50; joint += kJointStep)
      if (std::fabs(x - joint) <= 0.5f) return true;
  }
  return false;
}

float distanceToSegment(float x, float y, const float (&a)[2], const float (&b)[2]) {
  const float dx = b[0] - a[0], dy = b[1] - a[1];
  // The point's projection, 0 at a and 1 at b, clamped to stay on the segment; a and b must differ
  // or this divides by zero.
  const float t = std::clamp(((x - a[0]) * dx + (y - a[1]) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  const float ex = a[0] + t * dx - x, ey = a[1] + t * dy - y;
  return std::sqrt(ex * ex + ey * ey);
}

bool inRoof(float x, float y) {
  // Counter-clockwise on screen: every edge has the point on its same side.
  for (int i = 0; i < 3; ++i) {
    const float(&a)[2] = kRoofCorners[i];
    const float(&b)[2] = kRoofCorners[(i + 1) % 3];
    // The cross product's sign tells the side: (32, 25) gives 242, 242 and 264, so it is inside.
    // Reversing the corner order would reject the inside.
    if ((b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]) < 0) return false;
  }
  return true;
}

bool onRoofEdge(float x, float y) {
  for (int i = 0; i < 3; ++i)
    if (distanceToSegment(x, y, kRoofCorners[i], kRoofCorners[(i + 1) % 3]) <= kRoofEdgeHalfWidth)
      return true;
  return false;
}

// The colour at a point of the drawing, later shapes over earlier ones; false where it is clear.
bool colourAt(float x, float y, Rgb& colour) {
  bool painted = false;
  if (inRoundedSquare(x, y)) colour = kSky, painted = true;
  if (y >= 50) colour = kGrass, painted = true;
  // The wall lies wholly within the sky square, so painted is already true here.
  if (x >= 14 && x <= 50 && y >= 30 && y <= 51) colour = onMortar(x, y) ? kMortar : kBrick;
  const bool edge = onRoofEdge(x, y);
  const bool roof = !edge && inRoof(x, y);
  if (edge)
    colour = kRoofEdge;
  else if (roof)
    colour = kRoofTiles;
  return painted || edge || roof;
}

}  // namespace

std::vector<uint8_t> iconPixels(int size) {
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
  const float unit = kUnits / static_cast<float>(size);
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      int r = 0, g = 0, b = 0, covered = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          Rgb c{};
          if (!colourAt((px + (sx + 0.5f) / kSamples) * unit, (py + (sy + 0.5f) / kSamples) * unit,
                        c))
            continue;
          r += c.r, g += c.g, b += c.b, ++covered;
        }
      uint8_t* out = &rgba[(static_cast<size_t>(py) * size + px) * 4];
      // A clear pixel keeps its four zeros, and the divisions below never see zero.
      if (covered == 0) continue;
      // Dividing by the covered samples alone keeps border colours undarkened; alpha carries the
      // coverage, 8 of 16 giving 127.
      out[0] = static_cast<uint8_t>(r / covered);
      out[1] = static_cast<uint8_t>(g / covered);
      out[2] = static_cast<uint8_t>(b / covered);
      out[3] = static_cast<uint8_t>(255 * covered / (kSamples * kSamples));
    }
  return rgba;
}
