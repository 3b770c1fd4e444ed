/*
 * Supplies the colours, textures and lines of the diagnostic views. The texel functions fill plain
 * memory, and makeViewTextures uploads their results, so it needs a current GL context.
 * normalLines likewise only computes points, which drawNormals later draws from client memory, so
 * the NormalLines must stay alive and unchanged during that call.
 */
#include "render/views.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr Color4 kPalette[kBatchPaletteSize] = {
    {0.90f, 0.10f, 0.10f, 1}, {0.10f, 0.70f, 0.10f, 1}, {0.15f, 0.30f, 0.95f, 1},
    {0.95f, 0.85f, 0.10f, 1}, {0.85f, 0.20f, 0.85f, 1}, {0.10f, 0.80f, 0.85f, 1},
    {0.95f, 0.55f, 0.10f, 1}, {0.55f, 0.30f, 0.10f, 1}, {0.55f, 0.90f, 0.30f, 1},
    {0.50f, 0.20f, 0.70f, 1}, {0.95f, 0.60f, 0.70f, 1}, {0.50f, 0.50f, 0.50f, 1}};

// Entry i names the colour at entry i of kPalette, so the two tables must be edited together. An
// entry left out would be a null pointer, which batchColorName cannot turn into a string.
constexpr const char* kPaletteNames[kBatchPaletteSize] = {
    "red", "green", "blue", "yellow", "magenta", "cyan",
    "orange", "brown", "lime", "purple", "pink", "grey"};

int32_t paletteIndex(int32_t k) {
  // Batch 1 takes entry 0 and batch 13 wraps back to it. The second modulo keeps the index in
  // range for k below 1, where C++ gives a negative remainder: k = 0 gives entry 11.
  return ((k - 1) % kBatchPaletteSize + kBatchPaletteSize) % kBatchPaletteSize;
}

constexpr Color4 kNormalColor = {1.0f, 1.0f, 0.0f, 1.0f};

}  // namespace

Color4 batchColor(int32_t k) {
  return kPalette[paletteIndex(k)];
}

std::string batchColorName(int32_t k) {
  return kPaletteNames[paletteIndex(k)];
}

std::vector<uint8_t> probeTexels() {
  std::vector<uint8_t> texels(size_t{kProbeSide} * kProbeSide * 3);
  for (int32_t t = 0; t < kProbeSide; ++t)
    for (int32_t s = 0; s < kProbeSide; ++s) {
      // Three bytes a texel, row by row. A side of 256 is the largest for which s and t still fit
      // a byte without wrapping.
      uint8_t* texel = &texels[(size_t{static_cast<size_t>(t)} * kProbeSide + s) * 3];
      texel[0] = static_cast<uint8_t>(s);
      texel[1] = static_cast<uint8_t>(t);
      texel[2] = 0;
    }
  return texels;
}

std::vector<uint8_t> checkerTexels() {
  constexpr int32_t side = kCheckerSquares * kCheckerSquare;
  std::vector<uint8_t> texels(size_t{side} * side * 3);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      // Integer division gives the square's column and row, and an even sum is light: (0, 0) is
      // light, (8, 0) is dark and (8, 8) is light again.
      const bool light = ((x / kCheckerSquare) + (y / kCheckerSquare)) % 2 == 0;
      uint8_t* texel = &texels[(size_t{static_cast<size_t>(y)} * side + x) * 3];
      texel[0] = texel[1] = texel[2] = light ? kCheckerLight : kCheckerDark;
    }
  return texels;
}

ViewTextures makeViewTextures() {
  ViewTextures made;
  GLint boundBefore = 0, alignment = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundBefore);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  GLuint names[2] = {};
  glGenTextures(2, names);
  const std::vector<uint8_t> probe = probeTexels();
  glBindTexture(GL_TEXTURE_2D, names[0]);
  // Nearest filtering returns exact texel values instead of blends, notably across the wrap from
  // 255 to 0. It also keeps the texture complete with level 0 alone, which GL's default mipmapped
  // minification would not.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kProbeSide, kProbeSide, 0, GL_RGB, GL_UNSIGNED_BYTE,
               probe.data());

  constexpr int32_t side = kCheckerSquares * kCheckerSquare;
  const std::vector<uint8_t> checker = checkerTexels();
  glBindTexture(GL_TEXTURE_2D, names[1]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB8, side, side, GL_RGB, GL_UNSIGNED_BYTE, checker.data());

  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundBefore));
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  made.probe = names[0];
  made.checker = names[1];
  return made;
}

NormalLines normalLines(const SceneGeometry& scene) {
  NormalLines lines;
  const int64_t n = scene.vertexCount;
  if (n <= 0) return lines;
  // Starting from the first vertex, not the origin, keeps a scene far from the origin from getting
  // too large a box.
  Vec3 low = scene.vertices[0], high = low;
  for (int64_t i = 1; i < n; ++i) {
    const Vec3& v = scene.vertices[i];
    low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
    high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
  }
  const float dx = high.x - low.x, dy = high.y - low.y, dz = high.z - low.z;
  // A box of 30 x 40 x 0 has a diagonal of 50, so its lines are 0.25 long.
  const float length = kNormalLengthShare * std::sqrt(dx * dx + dy * dy + dz * dz);
  // Rounded up so the limit holds: 3,000,000 vertices give every = 3 and at most 1,000,000 lines.
  lines.every = static_cast<int32_t>((n + kMaxNormalLines - 1) / kMaxNormalLines);
  lines.points.reserve(static_cast<size_t>(2 * ((n + lines.every - 1) / lines.every)));
  for (int64_t i = 0; i < n; i += lines.every) {
    const Vec3& p = scene.vertices[i];
    const Vec3& d = scene.normals[i];
    const float m = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The negated test also rejects NaN, which fails every comparison.
    if (!(m > 0.0f) || !std::isfinite(m)) continue;  // a zero normal has no direction to draw
    // Dividing by m gives every line the same length, whether or not the normals are of unit
    // length.
    const float k = length / m;
    lines.points.push_back(p);
    lines.points.push_back({p.x + d.x * k, p.y + d.y * k, p.z + d.z * k});
  }
  return lines;
}

void drawNormals(const NormalLines& lines, GlCalls& gl) {
  if (lines.points.empty()) return;
  gl.pushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
  gl.disable(GL_LIGHTING);
  gl.disable(GL_TEXTURE_2D);
  gl.color3f(kNormalColor.r, kNormalColor.g, kNormalColor.b);
  gl.lineWidth(1.0f);
  gl.enableClientState(GL_VERTEX_ARRAY);
  gl.vertexPointer(3, GL_FLOAT, 0, lines.points.data());
  gl.drawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.points.size()));
  // The vertex array is client state, which pushAttrib does not save, so it is switched off by
  // hand.
  gl.disableClientState(GL_VERTEX_ARRAY);
  gl.popAttrib();
}
