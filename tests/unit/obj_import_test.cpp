// texcoord-scene import-obj on small OBJ files the tests write: geometry, winding, normals,
// slots, textures, and the errors for broken input.
#include "tools/obj_import.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cmath>

#include "scene/geometry.h"
#include "tests/support/temp_dir.h"
#include "tools/image_import.h"
#include "tools/vec_math.h"

namespace {


// Counter-clockwise winding normal of triangle t: the viewer culls triangles it points at.
Vec3 windingNormal(const GeneratedScene& g, size_t t) {
  const Vec3* p = &g.positions[3 * t];
  return cross(sub(p[1], p[0]), sub(p[2], p[0]));
}

void writeText(const TempDir& dir, const std::string& name, const std::string& text) {
  dir.write(name, text.data(), text.size());
}

// A PNG of `width` x `height` RGB(A) pixels from `pixel(x, y)`, row 0 at the top.
void writePng(const TempDir& dir, const std::string& name, int width, int height, int channels,
              const std::function<std::vector<uint8_t>(int, int)>& pixel) {
  std::vector<uint8_t> data;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::vector<uint8_t> p = pixel(x, y);
      data.insert(data.end(), p.begin(), p.begin() + channels);
    }
  ASSERT_TRUE(stbi_write_png(dir.file(name).c_str(), width, height, channels, data.data(),
                             width * channels));
}

// A unit cube from -1 to 1 of quads, wound counter-clockwise from outside, with no normals:
// four sides of brick (an image) and top and bottom of stone (a colour).
constexpr const char* kCubeObj =
    "mtllib cube.mtl\n"
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "usemtl brick\n"
    "f 1/1 4/4 3/3 2/2\nf 5/1 6/2 7/3 8/4\nf 1/1 5/2 8/3 4/4\nf 2/1 3/4 7/3 6/2\n"
    "usemtl stone\n"
    "f 4/1 8/2 7/3 3/4\nf 1/1 2/2 6/3 5/4\n";
constexpr const char* kCubeMtl =
    "newmtl brick\nKd 1 1 1\nmap_Kd brick.png\n\nnewmtl stone\nKd 0.2 0.6 0.4\n";

void writeCube(const TempDir& dir) {
  writeText(dir, "cube.obj", kCubeObj);
  writeText(dir, "cube.mtl", kCubeMtl);
  writePng(dir, "brick.png", 4, 2, 3, [](int x, int y) {
    return std::vector<uint8_t>{uint8_t(200), uint8_t(x * 10), uint8_t(y * 100)};
  });
}

ImportedScene importOk(const std::string& path, const ImportOptions& options = {}) {
  ImportedScene scene;
  std::string error;
  EXPECT_TRUE(importObj(path, options, scene, error)) << error;
  return scene;
}

std::string importError(const std::string& path) {
  ImportedScene scene;
  std::string error;
  EXPECT_FALSE(importObj(path, {}, scene, error)) << "imported " << path;
  return error;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

TEST(ObjImport, TexturedQuadKeepsItsNormalSideVisible) {
  // A quad in the plane x = 0 whose normal faces -X, towards the start camera: once wound
  // counter-clockwise as OBJ files should be, once clockwise; its normal decides the front.
  const char* orders[] = {"f 1/1/1 2/2/1 3/3/1 4/4/1\n", "f 4/4/1 3/3/1 2/2/1 1/1/1\n"};
  for (const char* face : orders) {
    TempDir dir;
    writeText(dir, "quad.obj",
              std::string("mtllib quad.mtl\nusemtl picture\n"
                          "v 0 0 -1\nv 0 0 1\nv 0 2 1\nv 0 2 -1\n"
                          "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn -1 0 0\n") +
                  face);
    writeText(dir, "quad.mtl", "newmtl picture\nmap_Kd pic.png\n");
    writePng(dir, "pic.png", 2, 2, 3, [](int x, int y) {
      return std::vector<uint8_t>{uint8_t(x ? 255 : 0), uint8_t(y ? 255 : 0), 7};
    });
    ImportOptions keep;
    keep.fit = false;
    const ImportedScene s = importOk(dir.file("quad.obj"), keep);
    const GeneratedScene& g = s.geometry;
    ASSERT_EQ(g.vertexCount(), 6u) << face;
    EXPECT_EQ(s.polygons, 1u);
    for (size_t t = 0; t < 2; ++t) {
      // Clockwise seen from -X: the winding normal points away from the viewer, along +X.
      EXPECT_GT(windingNormal(g, t).x, 0.0f) << face << "triangle " << t;
    }
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(g.slots[i], 0);
      EXPECT_FLOAT_EQ(g.normals[i].x, -1.0f);
      // Each corner keeps its own texture coordinates: u follows z, v follows y.
      EXPECT_FLOAT_EQ(g.texCoords[2 * i], (g.positions[i].z + 1) / 2) << i;
      EXPECT_FLOAT_EQ(g.texCoords[2 * i + 1], g.positions[i].y / 2) << i;
    }
    // The image's top row (green 0) becomes the TGA's last row, in BGR order.
    const TgaImage& tex = s.textures[0];
    ASSERT_EQ(tex.width, 2);
    ASSERT_EQ(tex.bitsPerPixel, 24);
    const std::vector<uint8_t> bottomRight = {7, 255, 255}, topLeft = {7, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(tex.pixels.begin() + 3, tex.pixels.begin() + 6), bottomRight);
    EXPECT_EQ(std::vector<uint8_t>(tex.pixels.begin() + 6, tex.pixels.begin() + 9), topLeft);
  }
}

TEST(ObjImport, CubeOfTwoMaterialsIsGroupedFittedAndFacesOutwards) {
  TempDir dir;
  writeCube(dir);
  const ImportedScene s = importOk(dir.file("cube.obj"));
  const GeneratedScene& g = s.geometry;
  ASSERT_EQ(g.vertexCount(), 36u);
  EXPECT_EQ(s.slotMaterials[0], std::vector<std::string>{"brick"});
  EXPECT_EQ(s.slotMaterials[1], std::vector<std::string>{"stone"});
  EXPECT_TRUE(s.slotMaterials[2].empty());
  // Grouped by slot: 24 brick vertices, then 12 stone ones.
  for (size_t i = 0; i < 36; ++i) EXPECT_EQ(g.slots[i], i < 24 ? 0 : 1) << i;

  // Fitted: 64 units a side, centred on x = z = 0, standing on y = 0.
  float lo = 1e9f, hi = -1e9f, bottom = 1e9f;
  for (const Vec3& p : g.positions) {
    lo = std::min({lo, p.x, p.z});
    hi = std::max({hi, p.x, p.z});
    bottom = std::min(bottom, p.y);
  }
  EXPECT_FLOAT_EQ(lo, -32.0f);
  EXPECT_FLOAT_EQ(hi, 32.0f);
  EXPECT_FLOAT_EQ(bottom, 0.0f);

  const Vec3 centre = {0, 32, 0};
  for (size_t t = 0; t < 12; ++t) {
    const Vec3* p = &g.positions[3 * t];
    const Vec3 mid = {(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3,
                      (p[0].z + p[1].z + p[2].z) / 3};
    const Vec3 out = sub(mid, centre);
    EXPECT_LT(dot(windingNormal(g, t), out), 0.0f) << "triangle " << t << " is not clockwise";
    // Computed flat normals point outwards, one unit long.
    const Vec3 n = g.normals[3 * t];
    EXPECT_NEAR(dot(n, n), 1.0f, 1e-5f);
    EXPECT_GT(dot(n, out), 0.0f) << "triangle " << t;
  }
  EXPECT_EQ(s.textures[0].width, 4);
  // Stone has no image: a plain texture of its colour (0.2, 0.6, 0.4) in BGR.
  ASSERT_FALSE(s.textures[1].pixels.empty());
  EXPECT_EQ(s.textures[1].pixels[0], 102);
  EXPECT_EQ(s.textures[1].pixels[1], 153);
  EXPECT_EQ(s.textures[1].pixels[2], 51);

  // Written out, the viewer's own loader finds exactly two batches.
  TempDir out;
  std::string error;
  ASSERT_TRUE(writeImportedScene(s, out.path(), error)) << error;
  std::string problem;
  const SceneGeometry loaded = loadSceneGeometry(folderSource(out.path()), problem);
  EXPECT_EQ(loaded.vertexCount, 36);
  ASSERT_EQ(loaded.batchCount, 2);
  EXPECT_EQ(loaded.batches[1].count, 24);
  EXPECT_EQ(loaded.batches[2].texture, 1);
}

TEST(ObjImport, SlotRuleMovesMaterials) {
  TempDir dir;
  writeCube(dir);
  SlotRule roof;
  std::string error;
  ASSERT_TRUE(parseSlotRule("roof=brick", roof, error)) << error;
  ImportOptions options;
  options.rules = {roof};
  const ImportedScene s = importOk(dir.file("cube.obj"), options);
  EXPECT_EQ(s.slotMaterials[2], std::vector<std::string>{"brick"});
  EXPECT_EQ(s.slotMaterials[0], std::vector<std::string>{"stone"});
  EXPECT_EQ(s.geometry.slots.front(), 0);
  EXPECT_EQ(s.geometry.slots.back(), 2);
  EXPECT_EQ(s.textures[2].width, 4);
}

TEST(ObjImport, PolygonsOfManyCornersAreTriangulatedWithTheirWinding) {
  // An L-shaped hexagon (concave) and a regular octagon, counter-clockwise in the z = 0 plane.
  const std::vector<std::vector<Vec3>> polygons = {
      {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}},
      [] {
        std::vector<Vec3> octagon;
        for (int i = 0; i < 8; ++i)
          octagon.push_back({std::cos(i * 0.785398f), std::sin(i * 0.785398f), 0});
        return octagon;
      }(),
  };
  const float areas[] = {3.0f, 2.0f * std::sqrt(2.0f)};
  for (size_t p = 0; p < polygons.size(); ++p) {
    const auto& corners = polygons[p];
    const auto triangles = triangulatePolygon(corners);
    ASSERT_EQ(triangles.size(), corners.size() - 2) << "polygon " << p;
    float area = 0;
    for (const auto& t : triangles) {
      const float z = cross(sub(corners[t[1]], corners[t[0]]), sub(corners[t[2]], corners[t[0]])).z;
      EXPECT_GT(z, 0.0f) << "polygon " << p << ": a triangle turned round or a sliver";
      area += z / 2;
    }
    // Triangles that cover the polygon exactly once add up to its area.
    EXPECT_NEAR(area, areas[p], 1e-4f) << "polygon " << p;
  }
}

TEST(ObjImport, PentagonFileWithoutNormalsGetsFlatNormals) {
  TempDir dir;
  writeText(dir, "pent.obj",
            "v 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 2 0\nv -1 1 0\n"
            "f 1 2 3 4 5\n");
  ImportOptions keep;
  keep.fit = false;
  const ImportedScene s = importOk(dir.file("pent.obj"), keep);
  ASSERT_EQ(s.geometry.vertexCount(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_FLOAT_EQ(s.geometry.normals[i].z, 1.0f) << i;
    EXPECT_EQ(s.geometry.texCoords[2 * i], 0.0f);
  }
  for (size_t t = 0; t < 3; ++t) EXPECT_LT(windingNormal(s.geometry, t).z, 0.0f);
  // No materials: one plain grey texture in slot 0.
  EXPECT_EQ(s.slotMaterials[0], std::vector<std::string>{""});
  EXPECT_EQ(s.textures[0].pixels[0], 204);
}

TEST(ObjImport, SmoothingGroupSharesNormalsAtSharedCorners) {
  TempDir dir;
  // Two faces meeting at a ridge along x: smooth, the ridge corners get the mean normal.
  writeText(dir, "ridge.obj",
            "v 0 0 -1\nv 0 1 0\nv 0 0 1\nv 1 0 -1\nv 1 1 0\nv 1 0 1\n"
            "s 1\nf 1 2 5 4\nf 2 3 6 5\n");
  ImportOptions keep;
  keep.fit = false;
  const ImportedScene s = importOk(dir.file("ridge.obj"), keep);
  const GeneratedScene& g = s.geometry;
  for (size_t i = 0; i < g.vertexCount(); ++i) {
    if (g.positions[i].y == 1.0f) {
      EXPECT_NEAR(g.normals[i].x, 0.0f, 1e-6f);
      EXPECT_NEAR(g.normals[i].y, 1.0f, 1e-6f) << i;
      EXPECT_NEAR(g.normals[i].z, 0.0f, 1e-6f);
    }
  }
}

TEST(ObjImport, ImageWithAlphaBecomes32Bit) {
  TempDir dir;
  writePng(dir, "a.png", 3, 1, 4, [](int x, int) {
    return std::vector<uint8_t>{10, 20, 30, uint8_t(x * 100)};
  });
  TgaImage image;
  std::string error;
  ASSERT_TRUE(decodeImage(dir.read("a.png"), image, error)) << error;
  EXPECT_EQ(image.bitsPerPixel, 32);
  EXPECT_EQ(image.pixels, (std::vector<uint8_t>{30, 20, 10, 0, 30, 20, 10, 100, 30, 20, 10, 200}));
  EXPECT_FALSE(decodeImage({1, 2, 3, 4}, image, error));
  EXPECT_FALSE(error.empty());
}

TEST(ObjImport, BrokenInputNamesTheFileAndLine) {
  struct Case {
    const char* name;
    std::string obj, mtl;  // mtl "" writes no MTL file
    std::string says;
  };
  const Case cases[] = {
      {"missing MTL", "mtllib gone.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "",
       "s.obj:1: mtllib gone.mtl: cannot open"},
      {"missing image", "mtllib s.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n",
       "newmtl m\nKd 1 1 1\nmap_Kd nowhere.png\n", "s.mtl:3: map_Kd of material m: "},
      {"broken image", "mtllib s.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n",
       "newmtl m\n\nmap_Kd s.obj\n", "s.mtl:3: map_Kd of material m: "},
      {"unknown material", "mtllib s.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl other\nf 1 2 3\n",
       "newmtl m\n", "s.obj:5: usemtl other: no material of that name"},
      {"vertex out of range", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n# fine above\nf 1 2 9\n", "",
       "s.obj:6: face uses vertex 9, but the file has 3 vertices"},
      {"texture coordinate out of range", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/4\n", "",
       "s.obj:5: face uses texture coordinate 4, but the file has 1"},
      {"zero index", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 0 1 2\n", "", "s.obj:5: "},
      {"no faces", "v 0 0 0\nv 1 0 0\n", "", "s.obj: no faces to import"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeText(dir, "s.obj", c.obj);
    if (!c.mtl.empty()) writeText(dir, "s.mtl", c.mtl);
    const std::string error = importError(dir.file("s.obj"));
    EXPECT_TRUE(contains(error, dir.path() + "/" + c.says))
        << c.name << ": '" << error << "' lacks '" << c.says << "'";
  }
  EXPECT_TRUE(contains(importError("/nonexistent/x.obj"), "/nonexistent/x.obj: cannot open"));
}

TEST(ObjImport, SlotRulesAndTheDefaultOrder) {
  std::vector<std::string> warnings;
  EXPECT_EQ(assignSlots({"a", "b", "c"}, {}, warnings), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(assignSlots({"a", "b", "c", "d"}, {}, warnings), (std::vector<int>{0, 1, 2, 0}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(contains(warnings[0], "material d shares slot 0"));

  SlotRule rule;
  std::string error;
  ASSERT_TRUE(parseSlotRule("ground=b,c", rule, error)) << error;
  EXPECT_EQ(rule.slot, 1);
  EXPECT_EQ(rule.materials, (std::vector<std::string>{"b", "c"}));
  warnings.clear();
  EXPECT_EQ(assignSlots({"a", "b", "c", "d"}, {rule}, warnings), (std::vector<int>{0, 1, 1, 2}));
  EXPECT_TRUE(warnings.empty());
  ASSERT_TRUE(parseSlotRule("2=x", rule, error));
  EXPECT_EQ(rule.slot, 2);

  for (const char* bad : {"wall", "sky=brick", "3=brick", "roof="}) {
    EXPECT_FALSE(parseSlotRule(bad, rule, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}
