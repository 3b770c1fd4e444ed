#include "tools/scene_generator.h"

#include <algorithm>
#include <cmath>

#include "platform/files.h"
#include "scene/geometry.h"
#include "scene/texture_loader.h"
#include "scene/vec_math.h"

namespace {

constexpr int32_t kWallSlot = 0;
constexpr int32_t kGroundSlot = 1;
constexpr int32_t kRoofSlot = 2;

// A street of houses runs along +X from in front of the start camera (x = -128, looking along
// +X), long enough that walking down it takes seconds; a tall hall closes its far end.
struct HouseSize {
  float width;  // along X, the street
  float depth;  // along Z
  float wall;   // floor to eaves
  float rise;   // ridge above the eaves
};
constexpr HouseSize kHouse = {80.0f, 60.0f, 48.0f, 28.0f};
constexpr HouseSize kHall = {80.0f, 220.0f, 90.0f, 50.0f};
constexpr float kHouseHeightStep = 8.0f;  // houses stand this much lower or higher than kHouse
constexpr int kHousesPerSide = 29;
constexpr float kFirstHouseX = 20.0f;      // the front of the first pair of houses
constexpr float kHouseSpacing = 110.0f;    // from house to house along the street
constexpr float kStreetHalfWidth = 60.0f;  // from the middle of the street to the fronts
constexpr float kStreetSpacing = 320.0f;   // between parallel streets of bigger villages
constexpr float kHallGap = 60.0f;          // between the last houses and the hall
constexpr float kTextureUnit = 20.0f;      // world units per texture repeat on walls and roofs
constexpr float kGroundRepeat = 32.0f;     // world units per ground texture repeat
constexpr float kGroundMargin = 4096.0f;   // the edge of the world stays out of sight
constexpr float kStartX = -128.0f;

constexpr int kTextureSize = 256;

struct Corner {
  Vec3 p;
  float u, v;
};

// Appends one triangle facing `outward`, wound clockwise as seen from that side.
void addTriangle(GeneratedScene& s, Corner a, Corner b, Corner c, Vec3 outward, int32_t slot) {
  // Counter-clockwise from outside means the winding normal points outward: swap it round.
  if (dot(cross(sub(b.p, a.p), sub(c.p, a.p)), outward) > 0) std::swap(b, c);
  for (const Corner& k : {a, b, c}) {
    s.positions.push_back(k.p);
    s.normals.push_back(outward);
    s.colors.push_back({1.0f, 1.0f, 1.0f, 1.0f});
    s.texCoords.push_back(k.u);
    s.texCoords.push_back(k.v);
    s.slots.push_back(slot);
  }
}

// A quad a-b-c-d around its edge, as two triangles.
void addQuad(GeneratedScene& s, Corner a, Corner b, Corner c, Corner d, Vec3 outward,
             int32_t slot) {
  addTriangle(s, a, b, c, outward, slot);
  addTriangle(s, a, c, d, outward, slot);
}

// A wall from (x0, z0) to (x1, z1), floor to `height`, texture repeating every kTextureUnit.
void addWall(GeneratedScene& s, float x0, float z0, float x1, float z1, float height,
             Vec3 outward) {
  const float len = std::hypot(x1 - x0, z1 - z0) / kTextureUnit;
  const float top = height / kTextureUnit;
  addQuad(s, {{x0, 0, z0}, 0, 0}, {{x1, 0, z1}, len, 0}, {{x1, height, z1}, len, top},
          {{x0, height, z0}, 0, top}, outward, kWallSlot);
}

struct House {
  float cx, cz;  // centre of the floor
  HouseSize size;
};

void addWalls(GeneratedScene& s, const House& h) {
  const HouseSize& k = h.size;
  const float x0 = h.cx - k.width / 2, x1 = h.cx + k.width / 2;
  const float z0 = h.cz - k.depth / 2, z1 = h.cz + k.depth / 2;
  addWall(s, x0, z0, x1, z0, k.wall, {0, 0, -1});
  addWall(s, x1, z1, x0, z1, k.wall, {0, 0, 1});
  addWall(s, x0, z1, x0, z0, k.wall, {-1, 0, 0});
  addWall(s, x1, z0, x1, z1, k.wall, {1, 0, 0});
  // Gables under the ridge, which runs along X: the ends face along the street.
  const float ridge = k.wall + k.rise;
  const float halfU = k.depth / kTextureUnit / 2;
  const float vTop = ridge / kTextureUnit, vEave = k.wall / kTextureUnit;
  for (float x : {x0, x1}) {
    const Vec3 out = {x == x0 ? -1.0f : 1.0f, 0, 0};
    addTriangle(s, {{x, k.wall, z0}, 0, vEave}, {{x, k.wall, z1}, 2 * halfU, vEave},
                {{x, ridge, h.cz}, halfU, vTop}, out, kWallSlot);
  }
}

void addRoof(GeneratedScene& s, const House& h) {
  const HouseSize& k = h.size;
  const float x0 = h.cx - k.width / 2, x1 = h.cx + k.width / 2;
  const float ridge = k.wall + k.rise;
  const float slope = std::hypot(k.depth / 2, k.rise) / kTextureUnit;
  const float len = k.width / kTextureUnit;
  for (int side : {-1, 1}) {
    const float eaveZ = h.cz + side * k.depth / 2;
    const Vec3 out = normalize({0, k.depth / 2, side * k.rise});
    addQuad(s, {{x0, k.wall, eaveZ}, 0, 0}, {{x1, k.wall, eaveZ}, len, 0},
            {{x1, ridge, h.cz}, len, slope}, {{x0, ridge, h.cz}, 0, slope}, out, kRoofSlot);
  }
}

// The middle of street `street`: the first runs through the start, the next ones alternate
// to its right and left.
float streetZ(int street) {
  const int step = (street + 1) / 2;
  return (street % 2 == 1 ? 1.0f : -1.0f) * static_cast<float>(step) * kStreetSpacing;
}

// The hall first, at the far end of the first street, then the houses two by two down the
// streets, one on each side.
std::vector<House> layOutVillage(int houses) {
  std::vector<House> village;
  village.reserve(houses);
  const float streetEnd = kFirstHouseX + (kHousesPerSide - 1) * kHouseSpacing + kHouse.width;
  village.push_back({streetEnd + kHallGap + kHall.width / 2, 0.0f, kHall});
  for (int i = 1; i < houses; ++i) {
    const int j = i - 1, street = j / (2 * kHousesPerSide), k = j % (2 * kHousesPerSide);
    const float side = k % 2 == 0 ? 1.0f : -1.0f;
    const float cx = kFirstHouseX + kHouse.width / 2 + static_cast<float>(k / 2) * kHouseSpacing;
    const float cz = streetZ(street) + side * (kStreetHalfWidth + kHouse.depth / 2);
    // Walls and roofs of three heights, so the street's skyline is not one straight line.
    const float step = static_cast<float>((k / 2 + k % 2) % 3) - 1.0f;
    HouseSize size = kHouse;
    size.wall += step * kHouseHeightStep;
    size.rise += step * kHouseHeightStep / 2;
    village.push_back({cx, cz, size});
  }
  return village;
}

// A ground quad under everything, reaching far beyond it on every side.
void addGround(GeneratedScene& s, const std::vector<House>& village) {
  float maxX = 0, halfZ = 0;
  for (const House& h : village) {
    maxX = std::max(maxX, h.cx + h.size.width / 2);
    halfZ = std::max(halfZ, std::abs(h.cz) + h.size.depth / 2);
  }
  const float minX = kStartX - kGroundMargin;
  maxX += kGroundMargin;
  halfZ += kGroundMargin;
  const float u0 = minX / kGroundRepeat, u1 = maxX / kGroundRepeat;
  const float v0 = -halfZ / kGroundRepeat, v1 = halfZ / kGroundRepeat;
  addQuad(s, {{minX, 0, -halfZ}, u0, v0}, {{maxX, 0, -halfZ}, u1, v0}, {{maxX, 0, halfZ}, u1, v1},
          {{minX, 0, halfZ}, u0, v1}, {0, 1, 0}, kGroundSlot);
}

// Small deterministic noise in [0, 1).
float hashNoise(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65536.0f;
}

// Value noise smoothed between cells of `cell` pixels, wrapping so the texture tiles.
float smoothNoise(int x, int y, int cell, int seed) {
  const int cells = kTextureSize / cell;
  const int cx = x / cell, cy = y / cell;
  const float fx = static_cast<float>(x % cell) / cell, fy = static_cast<float>(y % cell) / cell;
  auto at = [&](int i, int j) { return hashNoise((cx + i) % cells, (cy + j) % cells, seed); };
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float bottom = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
  const float top = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
  return bottom + (top - bottom) * sy;
}

uint8_t clampByte(float v) {
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

TgaImage blankImage(int bits) {
  TgaImage image;
  image.width = kTextureSize;
  image.height = kTextureSize;
  image.bitsPerPixel = bits;
  image.pixels.assign(static_cast<size_t>(kTextureSize) * kTextureSize * (bits / 8), 0);
  return image;
}

void putPixel(TgaImage& image, int x, int y, float r, float g, float b) {
  const int bpp = image.bitsPerPixel / 8;
  uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * bpp];
  p[0] = clampByte(b);
  p[1] = clampByte(g);
  p[2] = clampByte(r);
  if (bpp == 4) p[3] = 255;
}

}  // namespace

int housesForVertices(int64_t vertices) {
  const int64_t houses = (vertices - kGroundVertices) / kVerticesPerHouse;
  return static_cast<int>(std::clamp<int64_t>(houses, 1, 1'000'000'000 / kVerticesPerHouse));
}

GeneratedScene generateVillage(int houses) {
  houses = std::max(houses, 1);
  const std::vector<House> village = layOutVillage(houses);

  GeneratedScene s;
  const size_t total = kGroundVertices + static_cast<size_t>(houses) * kVerticesPerHouse;
  s.positions.reserve(total);
  s.normals.reserve(total);
  s.colors.reserve(total);
  s.texCoords.reserve(2 * total);
  s.slots.reserve(total);

  addGround(s, village);
  for (const House& h : village) addWalls(s, h);
  for (const House& h : village) addRoof(s, h);
  return s;
}

TgaImage brickTexture() {
  TgaImage image = blankImage(24);
  constexpr int kBrickW = 64, kBrickH = 32, kMortar = 3;
  for (int y = 0; y < kTextureSize; ++y) {
    const int row = y / kBrickH;
    for (int x = 0; x < kTextureSize; ++x) {
      const int shifted = x + (row % 2) * (kBrickW / 2);
      const int column = (shifted / kBrickW) % (kTextureSize / kBrickW);
      const bool mortar = (y % kBrickH) < kMortar || (shifted % kBrickW) < kMortar;
      const float n = hashNoise(x, y, 1) * 24.0f;
      if (mortar) {
        putPixel(image, x, y, 190 + n, 185 + n, 175 + n);
      } else {
        const float tone = hashNoise(column, row, 2) * 40.0f;
        putPixel(image, x, y, 150 + tone + n, 55 + tone / 2 + n / 2, 40 + n / 2);
      }
    }
  }
  return image;
}

TgaImage groundTexture() {
  TgaImage image = blankImage(24);
  for (int y = 0; y < kTextureSize; ++y)
    for (int x = 0; x < kTextureSize; ++x) {
      // Patches of lusher and drier grass, blades of fine noise over them.
      const float patch = smoothNoise(x, y, 64, 3) * 0.6f + smoothNoise(x, y, 16, 6) * 0.4f;
      const float fine = hashNoise(x, y, 4);
      const float dry = patch * 28.0f;
      putPixel(image, x, y, 62 + dry + fine * 26, 112 + patch * 22 + fine * 40, 44 + fine * 14);
    }
  return image;
}

TgaImage roofTexture() {
  TgaImage image = blankImage(32);
  constexpr int kTileW = 32, kTileH = 32;
  constexpr float kGap = 0.06f;  // the dark seam between tiles, as a fraction of a tile
  for (int y = 0; y < kTextureSize; ++y) {
    const int row = y / kTileH;
    for (int x = 0; x < kTextureSize; ++x) {
      const int shifted = x + (row % 2) * (kTileW / 2);
      const int column = (shifted / kTileW) % (kTextureSize / kTileW);
      const float across = static_cast<float>(shifted % kTileW) / kTileW - 0.5f;
      // Rows run bottom first, from the eaves to the ridge: each tile's lower edge is rounded
      // and lies over the tile below it.
      const float up = static_cast<float>(y % kTileH) / kTileH;
      const float edge = 0.18f * (1.0f - 4.0f * across * across);
      const bool seam = up < edge - kGap || up > 1.0f - kGap || std::abs(across) > 0.5f - kGap;
      const float tone = 0.85f + hashNoise(column, row, 7) * 0.3f;
      const float light = 0.7f + 0.45f * up;  // shaded under the tile above
      const float n = hashNoise(x, y, 5) * 14.0f;
      if (seam) {
        putPixel(image, x, y, 38 + n / 2, 40 + n / 2, 48 + n / 2);
      } else {
        const float k = tone * light;
        putPixel(image, x, y, 74 * k + n, 82 * k + n, 100 * k + n);
      }
    }
  }
  return image;
}

bool writeGeometryFiles(const void* const (&data)[kGeometryFileCount], size_t vertexCount,
                        const std::string& folder, std::string& error) {
  for (int f = 0; f < kGeometryFileCount; ++f) {
    const std::string path = platform::joinPath(folder, kGeometryFileNames[f]);
    if (!writeFileBytes(path, data[f], vertexCount * kGeometryRecordBytes[f], error)) return false;
  }
  return true;
}

bool writeSceneFiles(const GeneratedScene& s, const std::array<TgaImage, 3>& textures,
                     const std::string& folder, std::string& error) {
  const void* data[kGeometryFileCount] = {s.positions.data(), s.normals.data(), s.colors.data(),
                                          s.texCoords.data(), s.slots.data()};
  if (!writeGeometryFiles(data, s.vertexCount(), folder, error)) return false;
  for (int i = 0; i < kTextureFileCount; ++i)
    if (!writeTgaFile(textures[i], platform::joinPath(folder, kTextureFiles[i]), error))
      return false;
  return true;
}

bool writeSceneFolder(const GeneratedScene& s, const std::string& folder, std::string& error) {
  return writeSceneFiles(s, {brickTexture(), groundTexture(), roofTexture()}, folder, error);
}
