// The default scene: a small village on a ground plane, with its three textures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/geometry.h"
#include "scene/types.h"
#include "tools/tga_writer.h"

// Per-vertex data in the layout of the five geometry files.
struct GeneratedScene {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Color4> colors;
  std::vector<float> texCoords;  // u, v per vertex
  std::vector<int32_t> slots;
  size_t vertexCount() const { return positions.size(); }
};

// The hall at the end of the street and 29 houses on each side of it.
inline constexpr int kDefaultHouses = 59;
inline constexpr int kVerticesPerHouse = 42;
inline constexpr int kGroundVertices = 6;

// Houses needed for about `vertices` vertices (at least one).
int housesForVertices(int64_t vertices);

// A ground plane, a long street in front of the start camera closed by a tall hall, and
// houses on both sides of it (more streets beside it for more than the default). Ground
// first, then every wall, then every roof, so the scene has three batches. Faces are wound
// clockwise as seen from outside (the viewer culls counter-clockwise faces).
GeneratedScene generateVillage(int houses);

// Procedural 256 x 256 textures: bricks (24-bit), ground (24-bit), roof tiles (32-bit).
TgaImage brickTexture();
TgaImage groundTexture();
TgaImage roofTexture();

// Writes the five geometry files of `vertexCount` vertices from their arrays, in file order, into
// `folder`; false with the file and the reason in `error`.
bool writeGeometryFiles(const void* const (&data)[kGeometryFileCount], size_t vertexCount,
                        const std::string& folder, std::string& error);

// Writes the five geometry files and the textures of slots 0, 1, 2 as wall.tga, ground.tga and
// roof.tga into `folder`; false with the file and the reason in `error`.
bool writeSceneFiles(const GeneratedScene& scene, const std::array<TgaImage, 3>& textures,
                     const std::string& folder, std::string& error);

// Writes the five geometry files and wall.tga, ground.tga, roof.tga into `folder`.
bool writeSceneFolder(const GeneratedScene& scene, const std::string& folder, std::string& error);
