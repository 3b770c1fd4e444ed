// Views that show how the scene is drawn: each batch in a colour of its own, the texture
// coordinates as colours, a checker in place of every texture, the normals as lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/gl_calls.h"
#include "scene/geometry.h"
#include "scene/types.h"

// What the scene's triangles are drawn with.
enum class SceneLook : int32_t {
  Textured,   // each batch with its texture, as the scene is meant to look
  Batches,    // each batch in its palette colour, no textures
  TexCoords,  // each fragment's (u, v) as red and green, wrapped as a texture would be
  Checker,    // a checker texture in place of every texture
};

// The colour of batch `k` (1 for the first): the same batch the same colour every frame.
Color4 batchColor(int32_t k);
// What a person calls that colour ("red").
std::string batchColorName(int32_t k);
// How many colours the palette has before they repeat.
inline constexpr int32_t kBatchPaletteSize = 12;

// The sides of the (u, v) probe texture: texel (i, j) is red i, green j, so the fraction of u
// and v read back as red and green to one part in 256.
inline constexpr int32_t kProbeSide = 256;
// The checker: squares of kCheckerSquare texels, kCheckerSquares across.
inline constexpr int32_t kCheckerSquares = 8;
inline constexpr int32_t kCheckerSquare = 8;
inline constexpr uint8_t kCheckerLight = 230, kCheckerDark = 60;

// RGB texels of the probe and of the checker, top row first.
std::vector<uint8_t> probeTexels();
std::vector<uint8_t> checkerTexels();

// The textures the views draw with, made once with the context.
struct ViewTextures {
  uint32_t probe = 0;    // nearest texels, no mipmaps, repeating
  uint32_t checker = 0;  // mipmapped, repeating
};
ViewTextures makeViewTextures();

// Normals as lines: two points a line, from a vertex along its normal.
inline constexpr int64_t kMaxNormalLines = 1 << 20;  // beyond this every k-th vertex has one
inline constexpr float kNormalLengthShare = 0.005f;  // of the scene's bounding-box diagonal

struct NormalLines {
  std::vector<Vec3> points;  // 2 per line
  int32_t every = 1;         // one line for each `every`-th vertex
};
NormalLines normalLines(const SceneGeometry& scene);

// Draws the lines over the scene, depth-tested, unlit and untextured; leaves GL as it was.
void drawNormals(const NormalLines& lines, GlCalls& gl);
