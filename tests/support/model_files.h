// Small model files written by the tests themselves: text files, PNG images, glTF with its
// buffer and images inside, and the triangles of an imported scene for comparing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "import/model_import.h"
#include "tests/support/temp_dir.h"

void writeText(const TempDir& dir, const std::string& name, const std::string& text);

// RGB(A) pixels, row 0 at the top, as PNG file bytes.
std::vector<uint8_t> pngBytes(int width, int height, int channels,
                              const std::vector<uint8_t>& pixels);

std::string base64(const std::vector<uint8_t>& bytes);

// A unit quad in the plane z = 0 facing +Z, with texture coordinates (x, y) and a material
// whose base colour image is `png`: as glTF text with data URIs, or as a binary GLB.
std::string gltfQuad(const std::vector<uint8_t>& png);
std::vector<uint8_t> glbQuad(const std::vector<uint8_t>& png);
// A binary glTF of the JSON text (padded with blanks) and the binary chunk (padded already).
std::vector<uint8_t> glbFile(std::string json, const std::vector<uint8_t>& bin);

// One corner of an imported triangle, rounded so that equal corners compare equal.
struct CornerKey {
  int p[3], n[3], uv[2], slot;
  auto operator<=>(const CornerKey&) const = default;
};
using TriangleKey = std::array<CornerKey, 3>;

CornerKey cornerKey(Vec3 p, Vec3 n, float u, float v, int slot);
// Starts at the smallest corner, keeping the order round the triangle.
TriangleKey canonical(TriangleKey t);
// Every triangle of the scene, canonical and sorted.
std::vector<TriangleKey> sceneTriangles(const SceneGeometry& g);

// The triangles one per line, "p | n | uv | slot" per corner in thousandths, for failures.
std::string describe(const std::vector<TriangleKey>& triangles);

// The pixel bytes of a slot's image; empty when the scene has no such slot.
std::vector<uint8_t> slotPixels(const ImportResult& scene, int slot);
const SlotImage* findSlot(const ImportResult& scene, int slot);

bool contains(const std::string& text, const std::string& part);
// Whether any warning holds `part`.
bool warned(const ImportResult& scene, const std::string& part);

// The first way two import results differ (outcome, error, warnings, every array byte for
// byte, the batch table, slot images); empty when they are the same.
std::string resultDifference(const ImportResult& a, const ImportResult& b);

// The same, with both lists of warnings when they are what differs.
std::string resultDifferenceShown(const ImportResult& a, const ImportResult& b);
