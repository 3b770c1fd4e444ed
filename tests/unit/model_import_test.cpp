// The model importer on small files the tests write: geometry, winding, normals, orientation,
// slots, textures, leniency, and the refusals for broken input.
#include "import/model_import.h"

#include <gtest/gtest.h>

#include <assimp/postprocess.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "import/assimp_read.h"
#include "import/assimp_traps.h"
#include "import/image_decode.h"
#include "scene/geometry.h"
#include "scene/texture_slots.h"
#include "scene/vec_math.h"
#include "tests/support/model_files.h"
#include "tools/model_writer.h"

namespace {

// Counter-clockwise winding normal of triangle t: the viewer culls triangles it points at.
Vec3 windingNormal(const SceneGeometry& g, int32_t t) {
  const Vec3* p = &g.vertices[3 * t];
  return cross(sub(p[1], p[0]), sub(p[2], p[0]));
}

float u(const SceneGeometry& g, int32_t v) {
  return reinterpret_cast<const float*>(g.texCoords.data())[2 * v];
}
float v(const SceneGeometry& g, int32_t i) {
  return reinterpret_cast<const float*>(g.texCoords.data())[2 * i + 1];
}

// A PNG of `width` x `height` pixels from `pixel(x, y)`, row 0 at the top.
void writePng(const TempDir& dir, const std::string& name, int width, int height, int channels,
              const std::function<std::vector<uint8_t>(int, int)>& pixel) {
  std::vector<uint8_t> data;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::vector<uint8_t> p = pixel(x, y);
      data.insert(data.end(), p.begin(), p.begin() + channels);
    }
  dir.write(name, pngBytes(width, height, channels, data));
}

// A cube from -1 to 1 of quads, wound counter-clockwise from outside, with no normals: four
// sides of brick (an image) and top and bottom of stone (a colour).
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

ImportOptions keepCoordinates() {
  ImportOptions keep;
  keep.fit = false;
  return keep;
}

ImportResult importOk(const std::string& path, const ImportOptions& options = {}) {
  ImportResult scene = importModel(path, options);
  EXPECT_TRUE(scene.ok) << scene.error;
  return scene;
}

// A model held in memory as text, imported with the default options; it must import.
ImportResult importTextOk(const std::string& text, const std::string& name) {
  ImportResult scene =
      importModelFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), name, {});
  EXPECT_TRUE(scene.ok) << scene.error;
  return scene;
}

Vec3 centreOf(const SceneGeometry& g, int32_t t) {
  const Vec3* p = &g.vertices[3 * t];
  return {(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3,
          (p[0].z + p[1].z + p[2].z) / 3};
}

Bounds boundsOf(const SceneGeometry& g) {
  Bounds box;
  for (int32_t i = 0; i < g.vertexCount; ++i) box.add(g.vertices[i]);
  return box;
}

}  // namespace

TEST(ModelImport, TexturedQuadKeepsItsNormalSideVisible) {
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
    const ImportResult s = importOk(dir.file("quad.obj"), keepCoordinates());
    const SceneGeometry& g = s.geometry;
    ASSERT_EQ(g.vertexCount, 6) << face;
    for (int32_t t = 0; t < 2; ++t) {
      // Clockwise seen from -X: the winding normal points away from the viewer, along +X.
      EXPECT_GT(windingNormal(g, t).x, 0.0f) << face << "triangle " << t;
    }
    for (int32_t i = 0; i < 6; ++i) {
      EXPECT_EQ(g.textureIds[i], 0);
      EXPECT_FLOAT_EQ(g.normals[i].x, -1.0f);
      // Each corner keeps its own texture coordinates: u follows z, v follows y.
      EXPECT_FLOAT_EQ(u(g, i), (g.vertices[i].z + 1) / 2) << i;
      EXPECT_FLOAT_EQ(v(g, i), g.vertices[i].y / 2) << i;
      EXPECT_EQ(g.colors[i].r, 1.0f);
    }
    ASSERT_EQ(g.batchCount, 1);
    EXPECT_EQ(g.batches[1].count, 6);
    // The image's top row (green 0) becomes the last row, in BGR order.
    ASSERT_EQ(s.images.size(), 1u);
    const TextureImage& tex = s.images[0].image;
    ASSERT_EQ(tex.width, 2);
    ASSERT_EQ(tex.bytesPerPixel, 3);
    EXPECT_EQ(tex.pixelFormat, kFormatBgr);
    const std::vector<uint8_t> pixels = slotPixels(s, 0);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 3, pixels.begin() + 6),
              (std::vector<uint8_t>{7, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 6, pixels.begin() + 9),
              (std::vector<uint8_t>{7, 0, 0}));
  }
}

TEST(ModelImport, CubeOfTwoMaterialsIsGroupedFittedAndFacesOutwards) {
  TempDir dir;
  writeCube(dir);
  const ImportResult s = importOk(dir.file("cube.obj"));
  const SceneGeometry& g = s.geometry;
  ASSERT_EQ(g.vertexCount, 36);
  ASSERT_EQ(s.images.size(), 2u);
  EXPECT_EQ(s.images[0].materials, std::vector<std::string>{"brick"});
  EXPECT_EQ(s.images[1].materials, std::vector<std::string>{"stone"});
  // Grouped by slot: 24 brick vertices, then 12 stone ones, in two batches.
  for (int32_t i = 0; i < 36; ++i) EXPECT_EQ(g.textureIds[i], i < 24 ? 0 : 1) << i;
  ASSERT_EQ(g.batchCount, 2);
  EXPECT_EQ(g.batches[1].count, 24);
  EXPECT_EQ(g.batches[2].texture, 1);

  // Fitted: 64 units a side, centred on x = z = 0, standing on y = 0.
  const Bounds box = boundsOf(g);
  EXPECT_FLOAT_EQ(box.lo.x, -32.0f);
  EXPECT_FLOAT_EQ(box.hi.z, 32.0f);
  EXPECT_FLOAT_EQ(box.lo.y, 0.0f);
  EXPECT_FLOAT_EQ(box.hi.y, 64.0f);

  const Vec3 centre = {0, 32, 0};
  for (int32_t t = 0; t < 12; ++t) {
    const Vec3 out = sub(centreOf(g, t), centre);
    EXPECT_LT(dot(windingNormal(g, t), out), 0.0f) << "triangle " << t << " is not clockwise";
    // Made normals point outwards, one unit long, flat across the cube's right-angled edges.
    for (int k = 0; k < 3; ++k) {
      const Vec3 n = g.normals[3 * t + k];
      EXPECT_NEAR(dot(n, n), 1.0f, 1e-5f);
      EXPECT_NEAR(dot(n, normalize(windingNormal(g, t))), -1.0f, 1e-5f) << "triangle " << t;
    }
  }
  EXPECT_EQ(s.images[0].image.width, 4);
  // Stone has no image: a plain texture of its colour (0.2, 0.6, 0.4) in BGR.
  const std::vector<uint8_t> stone = slotPixels(s, 1);
  ASSERT_FALSE(stone.empty());
  EXPECT_EQ(stone[0], 102);
  EXPECT_EQ(stone[1], 153);
  EXPECT_EQ(stone[2], 51);

  // Written out, the viewer's own loader finds the same vertices and batches.
  TempDir out;
  std::string error;
  ASSERT_TRUE(writeImportedScene(s, out.path(), error)) << error;
  std::string problem;
  const SceneGeometry loaded = loadSceneGeometry(folderSource(out.path()), problem);
  ASSERT_EQ(loaded.vertexCount, 36);
  ASSERT_EQ(loaded.batchCount, 2);
  EXPECT_EQ(loaded.batches[1].count, 24);
  EXPECT_EQ(loaded.batches[2].texture, 1);
  EXPECT_EQ(sceneTriangles(loaded), sceneTriangles(g));
  for (const char* texture : {"wall.tga", "ground.tga", "roof.tga"})
    EXPECT_GT(out.read(texture).size(), 18u) << texture;
}

TEST(ModelImport, FromMemoryMatchesTheFile) {
  TempDir dir;
  writeCube(dir);
  const ImportResult file = importOk(dir.file("cube.obj"));
  const std::vector<uint8_t> bytes = dir.read("cube.obj");
  const ImportResult memory = importModelFromMemory(bytes.data(), bytes.size(), "cube.obj", {});
  ASSERT_TRUE(memory.ok) << memory.error;
  EXPECT_EQ(sceneTriangles(memory.geometry), sceneTriangles(file.geometry));
  // The MTL beside it is not read from memory: both materials are unknown, one default.
  EXPECT_TRUE(warned(memory, "cube.obj: ")) << "no warning";
}

TEST(ModelImport, SlotRuleMovesMaterials) {
  TempDir dir;
  writeCube(dir);
  SlotRule roof;
  std::string error;
  ASSERT_TRUE(parseSlotRule("roof=brick", roof, error)) << error;
  ImportOptions options;
  options.rules = {roof};
  const ImportResult s = importOk(dir.file("cube.obj"), options);
  ASSERT_EQ(s.images.size(), 2u);
  EXPECT_EQ(s.images[0].slot, 0);
  EXPECT_EQ(s.images[0].materials, std::vector<std::string>{"stone"});
  EXPECT_EQ(s.images[1].slot, 2);
  EXPECT_EQ(s.images[1].materials, std::vector<std::string>{"brick"});
  EXPECT_EQ(s.geometry.textureIds[0], 0);
  EXPECT_EQ(s.geometry.textureIds[35], 2);
  EXPECT_EQ(s.images[1].image.width, 4);
}

TEST(ModelImport, PolygonsOfManyCornersAreTriangulatedWithTheirWinding) {
  // An L-shaped hexagon (concave) and a regular octagon, counter-clockwise in the z = 0 plane.
  std::string octagon;
  for (int i = 0; i < 8; ++i)
    octagon += "v " + std::to_string(std::cos(i * 0.785398)) + " " +
               std::to_string(std::sin(i * 0.785398)) + " 0\n";
  const struct {
    std::string obj;
    int corners;
    float area;
  } polygons[] = {
      {"v 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\nf 1 2 3 4 5 6\n", 6, 3.0f},
      {octagon + "f 1 2 3 4 5 6 7 8\n", 8, 2.0f * std::sqrt(2.0f)},
  };
  for (const auto& p : polygons) {
    TempDir dir;
    writeText(dir, "p.obj", p.obj);
    const ImportResult s = importOk(dir.file("p.obj"), keepCoordinates());
    ASSERT_EQ(s.geometry.vertexCount, 3 * (p.corners - 2)) << p.obj;
    float area = 0;
    for (int32_t t = 0; t < s.geometry.vertexCount / 3; ++t) {
      const float z = windingNormal(s.geometry, t).z;
      // Clockwise seen from +Z, where the polygon's front is.
      EXPECT_LT(z, 0.0f) << p.obj << "triangle " << t << " turned round or a sliver";
      area -= z / 2;
      EXPECT_NEAR(s.geometry.normals[3 * t].z, 1.0f, 1e-5f);
    }
    // Triangles that cover the polygon exactly once add up to its area.
    EXPECT_NEAR(area, p.area, 1e-4f) << p.obj;
  }
}

TEST(ModelImport, FileWithoutMaterialsGetsOnePlainGreySlot) {
  TempDir dir;
  writeText(dir, "pent.obj", "v 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 2 0\nv -1 1 0\nf 1 2 3 4 5\n");
  const ImportResult s = importOk(dir.file("pent.obj"), keepCoordinates());
  ASSERT_EQ(s.geometry.vertexCount, 9);
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_FLOAT_EQ(s.geometry.normals[i].z, 1.0f) << i;
    EXPECT_EQ(u(s.geometry, i), 0.0f);
    EXPECT_EQ(s.geometry.textureIds[i], 0);
  }
  ASSERT_EQ(s.images.size(), 1u);
  EXPECT_EQ(s.images[0].slot, 0);
  EXPECT_EQ(slotPixels(s, 0)[0], slotPixels(s, 0)[1]);
}

TEST(ModelImport, GentleEdgesAreSmoothedAndSharpOnesKeepTheirCrease) {
  // Two faces meeting at a ridge along x, each tilted by `degrees` from flat.
  for (const double degrees : {20.0, 60.0}) {
    const double rad = degrees * M_PI / 180, rise = std::tan(rad);
    TempDir dir;
    writeText(dir, "ridge.obj",
              "v 0 0 -1\nv 0 " + std::to_string(rise) + " 0\nv 0 0 1\nv 1 0 -1\nv 1 " +
                  std::to_string(rise) + " 0\nv 1 0 1\nf 1 2 5 4\nf 2 3 6 5\n");
    const ImportResult s = importOk(dir.file("ridge.obj"), keepCoordinates());
    const SceneGeometry& g = s.geometry;
    ASSERT_EQ(g.vertexCount, 12);
    const bool smooth = 2 * degrees < 80;
    for (int32_t i = 0; i < g.vertexCount; ++i) {
      if (std::fabs(g.vertices[i].y - rise) > 1e-5) continue;
      // On the ridge: straight up when smoothed, the face's own tilt when creased.
      EXPECT_NEAR(g.normals[i].y, smooth ? 1.0 : std::cos(rad), 1e-5) << degrees << " " << i;
    }
  }
}

TEST(ModelImport, ImagesKeepTheirAlphaAndBadImagesAreRefused) {
  const std::vector<uint8_t> png =
      pngBytes(3, 1, 4, {10, 20, 30, 0, 10, 20, 30, 100, 10, 20, 30, 200});
  TextureImage image;
  std::string error;
  ASSERT_TRUE(decodeImage(png.data(), png.size(), image, error)) << error;
  EXPECT_EQ(image.bytesPerPixel, 4);
  EXPECT_EQ(image.pixelFormat, kFormatBgra);
  EXPECT_EQ(std::vector<uint8_t>(image.pixels.data(), image.pixels.data() + 12),
            (std::vector<uint8_t>{30, 20, 10, 0, 30, 20, 10, 100, 30, 20, 10, 200}));
  const uint8_t junk[] = {1, 2, 3, 4};
  EXPECT_FALSE(decodeImage(junk, sizeof junk, image, error));
  EXPECT_FALSE(error.empty());
  // Texels as assimp keeps them (BGRA, top row first) turn bottom row first.
  const uint8_t texels[] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(imageFromTexels(texels, 1, 2, TexelLayout{}, image, error)) << error;
  EXPECT_EQ(std::vector<uint8_t>(image.pixels.data(), image.pixels.data() + 8),
            (std::vector<uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));
  EXPECT_FALSE(imageFromTexels(texels, 40000, 1, TexelLayout{}, image, error));
}

TEST(ModelImport, TexelsAreReadAsTheFormatHintLaysThemOut) {
  // Two texels, top row first; each case gives the first texel's bytes in the file.
  const struct {
    const char* hint;
    std::vector<uint8_t> texels;
    std::vector<uint8_t> bottomRowFirst;  // BGR or BGRA
  } kCases[] = {
      {"", {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8, 1, 2, 3, 4}},
      {"argb8888", {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8, 1, 2, 3, 4}},
      {"rgba8888", {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8, 1, 2, 3, 4}},
      {"rgba0000", {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8, 1, 2, 3, 4}},
      {"png", {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8, 1, 2, 3, 4}},
      {"rgba8880", {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}},
      {"bgra8880", {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 3}},
      {"rgba8008", {1, 2, 3, 4}, {0, 0, 3, 4, 0, 0, 1, 2}},
      {"rgba0080", {1, 2}, {2, 0, 0, 1, 0, 0}},
  };
  for (const auto& c : kCases) {
    TexelLayout layout;
    std::string error;
    ASSERT_TRUE(texelLayout(c.hint, layout, error)) << c.hint << ": " << error;
    TextureImage image;
    ASSERT_TRUE(imageFromTexels(c.texels.data(), 1, 2, layout, image, error)) << c.hint;
    EXPECT_EQ(std::vector<uint8_t>(image.pixels.data(), image.pixels.data() + image.pixels.size()),
              c.bottomRowFirst)
        << c.hint;
  }
  for (const char* hint : {"rgba5650", "rgba0010", "argb4444"}) {
    TexelLayout layout;
    std::string error;
    EXPECT_FALSE(texelLayout(hint, layout, error)) << hint;
    EXPECT_NE(error.find(hint), std::string::npos) << error;
  }
}

TEST(ModelImport, NamesFromTheFileStayOnOneLineOfAMessage) {
  // A COLLADA material whose name and image path hold line breaks.
  const std::string dae =
      "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
      "version=\"1.4.1\"><library_images><image id=\"img\"><init_from>no&#10;where.png"
      "</init_from></image></library_images><library_effects><effect id=\"fx\"><profile_COMMON>"
      "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>img</init_from></surface>"
      "</newparam><newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>"
      "<technique sid=\"c\"><phong><diffuse><texture texture=\"samp\" texcoord=\"uv\"/>"
      "</diffuse></phong></technique></profile_COMMON></effect></library_effects>"
      "<library_materials><material id=\"mat\" name=\"two&#10;lines&#13;\"><instance_effect "
      "url=\"#fx\"/></material></library_materials><library_geometries><geometry id=\"g\">"
      "<mesh><source id=\"p\"><float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>"
      "<technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\"><param name=\"X\" "
      "type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
      "</accessor></technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" "
      "source=\"#p\"/></vertices><triangles count=\"1\" material=\"sym\"><input "
      "semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles></mesh>"
      "</geometry></library_geometries><library_visual_scenes><visual_scene id=\"s\"><node "
      "id=\"n\"><instance_geometry url=\"#g\"><bind_material><technique_common>"
      "<instance_material symbol=\"sym\" target=\"#mat\"/></technique_common></bind_material>"
      "</instance_geometry></node></visual_scene></library_visual_scenes><scene>"
      "<instance_visual_scene url=\"#s\"/></scene></COLLADA>";
  const ImportResult r = importTextOk(dae, "lines.dae");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.images.size(), 1u);
  EXPECT_EQ(r.images[0].materials, std::vector<std::string>{"two\\nlines\\r"});
  EXPECT_TRUE(warned(r, "material two\\nlines\\r: image no\\nwhere.png: "))
      << ::testing::PrintToString(r.warnings);
  for (const std::string& w : r.warnings)
    EXPECT_EQ(w.find_first_of("\r\n"), std::string::npos) << w;
}

TEST(ModelImport, AmfTextureOfThreeBytesATexelIsReadWithinItsPixels) {
  // assimp keeps an AMF texture as three bytes a texel, not as aiTexels.
  const std::string amf =
      "<?xml version=\"1.0\"?><amf unit=\"millimeter\"><object id=\"0\"><mesh><vertices>"
      "<vertex><coordinates><x>0</x><y>0</y><z>0</z></coordinates></vertex>"
      "<vertex><coordinates><x>1</x><y>0</y><z>0</z></coordinates></vertex>"
      "<vertex><coordinates><x>0</x><y>1</y><z>0</z></coordinates></vertex></vertices>"
      "<volume><triangle><v1>0</v1><v2>1</v2><v3>2</v3><texmap rtexid=\"1\" gtexid=\"1\" "
      "btexid=\"1\"><utex1>0</utex1><utex2>1</utex2><utex3>0</utex3><vtex1>0</vtex1>"
      "<vtex2>0</vtex2><vtex3>1</vtex3></texmap></triangle></volume></mesh></object>"
      "<texture id=\"1\" width=\"2\" height=\"2\" depth=\"1\" type=\"grayscale\">AAECAw==</texture>"
      "</amf>";
  const ImportResult r = importTextOk(amf, "tex.amf");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.images.size(), 1u);
  const TextureImage& image = r.images[0].image;
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.bytesPerPixel, 3);
  EXPECT_EQ(image.pixels.size(), 12u);
}

// One triangle (0 0 0, 1 0 0, 0 1 0) as COLLADA, placed by the nodes `nodes`, which name it
// as "#g".
std::string colladaTriangleIn(const std::string& nodes) {
  return "<?xml version=\"1.0\"?>\n"
         "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
         "<asset><up_axis>Y_UP</up_axis></asset>"
         "<library_geometries><geometry id=\"g\"><mesh>"
         "<source id=\"p\"><float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>"
         "<technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\">"
         "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
         "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>"
         "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
         "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
         "<p>0 1 2</p></triangles></mesh></geometry></library_geometries>"
         "<library_visual_scenes><visual_scene id=\"s\">" +
         nodes +
         "</visual_scene></library_visual_scenes>"
         "<scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";
}

TEST(ModelImport, NodesPlaceTheirMeshesAndAMeshWhereItStandsIsTakenAsItIs) {
  const std::string mesh = "<instance_geometry url=\"#g\"/>";
  struct Case {
    std::string name, nodes;
    std::vector<float> lowestYs;  // of each triangle, lowest first
    bool placed;                  // whether the steps move vertices
  };
  const Case cases[] = {
      {"no transform", "<node id=\"a\">" + mesh + "</node>", {0}, false},
      {"moved", "<node id=\"a\"><translate>0 5 0</translate>" + mesh + "</node>", {5}, true},
      {"moved by its parent",
       "<node id=\"a\"><translate>0 -3 0</translate><node id=\"b\">" + mesh + "</node></node>",
       {-3},
       true},
      {"named twice",
       "<node id=\"a\">" + mesh + "</node><node id=\"b\"><translate>0 7 0</translate>" + mesh +
           "</node>",
       {0, 7},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeText(dir, "t.dae", colladaTriangleIn(c.nodes));
    Assimp::Importer importer;
    const aiScene* read = importer.ReadFile(dir.file("t.dae"), 0);
    ASSERT_NE(read, nullptr) << importer.GetErrorString();
    EXPECT_EQ((importStepsFor(*read) & aiProcess_PreTransformVertices) != 0, c.placed);

    const ImportResult s = importOk(dir.file("t.dae"), keepCoordinates());
    ASSERT_EQ(s.geometry.vertexCount, 3 * static_cast<int32_t>(c.lowestYs.size()));
    std::vector<float> lowest;
    for (int32_t t = 0; t < s.geometry.vertexCount / 3; ++t)
      lowest.push_back(std::min({s.geometry.vertices[3 * t].y, s.geometry.vertices[3 * t + 1].y,
                                 s.geometry.vertices[3 * t + 2].y}));
    std::sort(lowest.begin(), lowest.end());
    EXPECT_EQ(lowest, c.lowestYs);
  }
}

TEST(ModelImport, EmbeddedImagesOfGltfAndGlb) {
  // Top row red, green; bottom row blue, white.
  const std::vector<uint8_t> png =
      pngBytes(2, 2, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
  TempDir dir;
  writeText(dir, "quad.gltf", gltfQuad(png));
  dir.write("quad.glb", glbQuad(png));
  for (const char* name : {"quad.gltf", "quad.glb"}) {
    const ImportResult s = importOk(dir.file(name), keepCoordinates());
    ASSERT_EQ(s.geometry.vertexCount, 6) << name;
    for (int32_t i = 0; i < 6; ++i) {
      // Texture coordinates count from the bottom of the image, as GL's do.
      EXPECT_FLOAT_EQ(u(s.geometry, i), s.geometry.vertices[i].x) << name << " " << i;
      EXPECT_FLOAT_EQ(v(s.geometry, i), s.geometry.vertices[i].y) << name << " " << i;
    }
    EXPECT_LT(windingNormal(s.geometry, 0).z, 0.0f) << name << ": front not kept";
    ASSERT_EQ(s.images.size(), 1u) << name;
    EXPECT_EQ(s.images[0].materials, std::vector<std::string>{"picture"});
    EXPECT_TRUE(contains(s.images[0].source, "embedded")) << s.images[0].source;
    // Bottom row first, in BGR: blue, white, then red, green.
    EXPECT_EQ(slotPixels(s, 0),
              (std::vector<uint8_t>{255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0}))
        << name;
  }
}

TEST(ModelImport, UpAxisStandsTheModelUpright) {
  // A post 1 x 1 x 4 along the file's up axis, with a quad on its front only.
  struct Case {
    const char* up;
    const char* obj;
  };
  const Case cases[] = {
      {"+Z", "v 0 0 0\nv 1 0 0\nv 1 0 4\nv 0 0 4\nv 0 1 4\nf 1 2 3 4\nf 1 4 5\n"},
      {"-Z", "v 0 0 0\nv 1 0 0\nv 1 0 -4\nv 0 0 -4\nv 0 1 -4\nf 1 4 3 2\nf 1 5 4\n"},
      {"+X", "v 0 0 0\nv 0 1 0\nv 4 1 0\nv 4 0 0\nv 4 0 1\nf 1 2 3 4\nf 1 4 5\n"},
      {"y", "v 0 0 0\nv 1 0 0\nv 1 4 0\nv 0 4 0\nv 0 4 1\nf 1 2 3 4\nf 1 4 5\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeText(dir, "post.obj", c.obj);
    ImportOptions options;
    ASSERT_TRUE(parseUpAxis(c.up, options.up)) << c.up;
    const ImportResult s = importOk(dir.file("post.obj"), options);
    const Bounds box = boundsOf(s.geometry);
    // Fitted upright: 64 units tall, standing on the ground.
    EXPECT_NEAR(box.hi.y - box.lo.y, 64.0f, 1e-3f) << c.up;
    EXPECT_NEAR(box.lo.y, 0.0f, 1e-4f) << c.up;
    EXPECT_LT(box.hi.x - box.lo.x, 20.0f) << c.up;
  }
  UpAxis axis;
  for (const char* bad : {"", "W", "+", "++Y", "Y+", "up"})
    EXPECT_FALSE(parseUpAxis(bad, axis)) << bad;
}

TEST(ModelImport, FitTurnsTheFrontTowardsTheStartCamera) {
  // A flat panel facing +Z, the front of a Y-up model; the camera stands on -X.
  TempDir dir;
  writeText(dir, "panel.obj",
            "v -1 0 0\nv 1 0 0\nv 1 2 0\nv -1 2 0\nvn 0 0 1\nf 1//1 2//1 3//1 4//1\n");
  const ImportResult fitted = importOk(dir.file("panel.obj"));
  for (int32_t i = 0; i < fitted.geometry.vertexCount; ++i) {
    EXPECT_NEAR(fitted.geometry.normals[i].x, -1.0f, 1e-6f) << i;
    EXPECT_NEAR(fitted.geometry.vertices[i].x, 0.0f, 1e-4f) << i;
  }
  EXPECT_GT(windingNormal(fitted.geometry, 0).x, 0.0f);
  const ImportResult kept = importOk(dir.file("panel.obj"), keepCoordinates());
  EXPECT_NEAR(kept.geometry.normals[0].z, 1.0f, 1e-6f);
}

TEST(ModelImport, OrientationsAreRotationsOntoPlusY) {
  const struct {
    UpAxis axis;
    Vec3 up;
  } axes[] = {{UpAxis::kPosY, {0, 1, 0}}, {UpAxis::kNegY, {0, -1, 0}},
              {UpAxis::kPosZ, {0, 0, 1}}, {UpAxis::kNegZ, {0, 0, -1}},
              {UpAxis::kPosX, {1, 0, 0}}, {UpAxis::kNegX, {-1, 0, 0}}};
  for (const auto& a : axes)
    for (const bool face : {false, true}) {
      const Rotation r = orientation(a.axis, face);
      const Vec3 up = rotate(r, a.up);
      EXPECT_EQ(up.y, 1.0f) << static_cast<int>(a.axis);
      // Right-handed stays right-handed, so windings survive the turn.
      const Vec3 x = rotate(r, {1, 0, 0}), y = rotate(r, {0, 1, 0}), z = rotate(r, {0, 0, 1});
      EXPECT_EQ(dot(cross(x, y), z), 1.0f) << static_cast<int>(a.axis);
    }
}

TEST(ModelImport, MissingMaterialsAndImagesAreWarningsWithDefaults) {
  struct Case {
    const char* name;
    std::string obj, mtl;  // mtl "" writes no MTL file
    std::string says;
  };
  const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  const Case cases[] = {
      {"usemtl without MTL", tri + "usemtl Default\nf 1 2 3\n", "", "Default"},
      {"missing MTL", "mtllib gone.mtl\n" + tri + "f 1 2 3\n", "", "gone.mtl"},
      {"unknown material", "mtllib s.mtl\n" + tri + "usemtl other\nf 1 2 3\n", "newmtl m\n",
       "other"},
      {"missing image", "mtllib s.mtl\n" + tri + "usemtl m\nf 1 2 3\n",
       "newmtl m\nKd 1 0 0\nmap_Kd nowhere.png\n", "material m: image nowhere.png: "},
      {"image that does not decode", "mtllib s.mtl\n" + tri + "usemtl m\nf 1 2 3\n",
       "newmtl m\nKd 1 0 0\nmap_Kd s.obj\n", "material m: image s.obj: "},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeText(dir, "s.obj", c.obj);
    if (!c.mtl.empty()) writeText(dir, "s.mtl", c.mtl);
    const ImportResult s = importModel(dir.file("s.obj"), {});
    ASSERT_TRUE(s.ok) << c.name << ": " << s.error;
    EXPECT_EQ(s.geometry.vertexCount, 3) << c.name;
    EXPECT_TRUE(warned(s, dir.file("s.obj") + ": ")) << c.name;
    EXPECT_TRUE(warned(s, c.says)) << c.name << ": no warning with '" << c.says << "'";
    ASSERT_EQ(s.images.size(), 1u) << c.name;
    EXPECT_EQ(s.images[0].image.width, 8) << c.name << ": not a plain texture";
    for (const std::string& w : s.warnings) EXPECT_EQ(w.find('\n'), std::string::npos) << w;
  }
}

// A broken file can make assimp say a different thing for every line: the import keeps the
// first hundred of assimp's messages and counts the rest, so that the time and memory the
// messages take stay bounded.
TEST(ModelImport, AssimpsMessagesAreKeptToAHundredAndTheRestCounted) {
  std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  constexpr int kMaterials = 300;
  for (int m = 0; m < kMaterials; ++m) obj += "usemtl unknown" + std::to_string(m) + "\nf 1 2 3\n";
  const auto* bytes = reinterpret_cast<const uint8_t*>(obj.data());
  const ImportResult s = importModelFromMemoryHere(bytes, obj.size(), "many.obj", {});
  ASSERT_TRUE(s.ok) << s.error;
  int unknown = 0;
  for (const std::string& w : s.warnings) unknown += contains(w, "unknown") ? 1 : 0;
  EXPECT_GE(unknown, 90) << "assimp says less of the unknown materials than this test assumes";
  EXPECT_LE(unknown, 100);
  EXPECT_TRUE(warned(s, "more messages not shown"));
}

TEST(ModelImport, BrokenModelsStopWithTheFileAndAReason) {
  const std::vector<uint8_t> png = pngBytes(1, 1, 3, {1, 2, 3});
  const std::string gltf = gltfQuad(png);
  const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  struct Case {
    const char* name;
    std::string file;
    std::vector<uint8_t> bytes;
  };
  auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  std::vector<uint8_t> utf16 = {0xFF, 0xFE};
  for (char ch : tri + "f 1 2 3\n") utf16.insert(utf16.end(), {static_cast<uint8_t>(ch), 0});
  const std::vector<uint8_t> glb = glbQuad(png);
  const Case cases[] = {
      {"truncated glTF", "t.gltf", bytes(gltf.substr(0, gltf.size() / 2))},
      {"vertex index out of range", "i.obj", bytes(tri + "f 1 2 9\n")},
      {"truncated GLB", "t.glb", std::vector<uint8_t>(glb.begin(), glb.begin() + 40)},
      {"no faces", "n.obj", bytes("v 0 0 0\nv 1 0 0\n")},
      {"only lines", "l.obj", bytes(tri + "l 1 2\nl 2 3\n")},
      {"all positions not numbers", "nan.obj", bytes("v nan 0 0\nv 1 nan 0\nv 0 1 inf\nf 1 2 3\n")},
      {"broken PLY header", "b.ply",
       bytes("ply\nformat ascii 1.0\nelement vertex -4\nend_header\n")},
      {"UTF-16 without a byte order mark", "u.obj",
       std::vector<uint8_t>(utf16.begin() + 2, utf16.end())},
      {"empty", "e.stl", {}},
      {"PLY text claiming a billion vertices", "c.ply",
       bytes("ply\nformat ascii 1.0\nelement vertex 1000000000\nproperty float x\n"
             "property float y\nproperty float z\nend_header\n0 0 0\n")},
      {"binary PLY claiming a billion faces", "f.ply",
       bytes("ply\nformat binary_little_endian 1.0\nelement face 1000000000\n"
             "property list uchar int vertex_indices\nend_header\n")},
      {"OFF claiming a billion vertices", "c.off", bytes("OFF\n1000000000 1 0\n0 0 0\n")},
      {"OFF face naming a vertex it lacks", "r.off",
       bytes("OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n")},
      {"OFF without its keyword, a face naming a vertex it lacks", "k.off",
       bytes("3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 9\n")},
      {"PLY in capitals with a header that never ends", "u.ply",
       bytes("plY\nformat ascii 1.0\nelement vertex 3\n0 0 0\n")},
      {"OFF line that is not numbers", "n.off",
       bytes("OFF\n3 1 0\n0 0 01 \xc0\xc0\n1 0 0\n0 1 0\n3 0 1 2\n")},
      {"OFF line that is not numbers, in a file that also names COLLADA", "d.off",
       bytes("OFF\n3 1 0\n0 0 0 \xc0\n1 0 0\n0 1 0\n3 0 1 2\n<COLLADA version=\"1.5.0\">\n")},
      {"PLY face with no corners", "z.ply",
       bytes("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
             "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
             "end_header\n0 0 0\n1 0 0\n0 1 0\n0\n")},
      {"COLLADA index list with a stray byte", "p.dae",
       bytes("<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\"><library_geometries>"
             "<geometry id=\"g\"><mesh><source id=\"s\"><float_array id=\"a\" count=\"9\">"
             "0 0 0 1 0 0 0 1 0</float_array></source><vertices id=\"v\"><input "
             "semantic=\"POSITION\" source=\"#s\"/></vertices><triangles count=\"1\"><input "
             "semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 \x01 2</p></triangles>"
             "</mesh></geometry></library_geometries></COLLADA>\n")},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write(c.file, c.bytes);
    const ImportResult s = importModel(dir.file(c.file), {});
    EXPECT_FALSE(s.ok) << c.name << ": imported " << s.geometry.vertexCount << " vertices";
    EXPECT_TRUE(contains(s.error, dir.file(c.file) + ": ")) << c.name << ": '" << s.error << "'";
    EXPECT_GT(s.error.size(), dir.file(c.file).size() + 2) << c.name << ": no reason";
    // Refused for a reason, not by the importing process dying or running out.
    EXPECT_FALSE(contains(s.error, ": the importer ")) << c.name << ": '" << s.error << "'";
    EXPECT_EQ(s.geometry.vertexCount, 0) << c.name;
  }
  const ImportResult missing = importModel("/nonexistent/x.obj", {});
  EXPECT_EQ(missing.error, "/nonexistent/x.obj: no such file");
  TempDir dir;
  EXPECT_EQ(importModel(dir.path(), {}).error, dir.path() + ": not a regular file");
}

TEST(ModelImport, AFileAndTheSameBytesInMemoryAreRefusedForTheSameReason) {
  // A PLY header whose end_header lies past the bytes the checks look at first: both imports
  // look at the same start of the file.
  std::string longHeader = "ply\nformat ascii 1.0\n";
  while (longHeader.size() <= kTrapSniffBytes) longHeader += "comment padding the header out\n";
  longHeader += "element vertex 3\nproperty float x\nend_header\n0\n0\n0\n";
  const struct {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"k.off", "3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 9\n"},
      {"p.dae",
       "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\"><library_geometries><geometry "
       "id=\"g\"><mesh><triangles count=\"1\"><p>0 1 \x01 2</p></triangles></mesh></geometry>"
       "</library_geometries></COLLADA>\n"},
      {"e.ply", "ply\nformat ascii 1.0\nelement vertex 3\n0 0 0\n"},
      {"long.ply", longHeader},
      {"empty.obj", ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeText(dir, c.file, c.bytes);
    const ImportResult file = importModel(dir.file(c.file), {});
    const ImportResult memory = importModelFromMemory(
        reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.file, {});
    ASSERT_FALSE(file.ok) << c.file;
    ASSERT_FALSE(memory.ok) << c.file;
    EXPECT_EQ(file.error.substr(dir.file(c.file).size()), memory.error.substr(strlen(c.file)))
        << c.file;
  }
}

TEST(ModelImport, HeaderClaimsAreWeighedAgainstTheFileSize) {
  const std::string ply =
      "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
      "property float y\nproperty float z\nelement face 1\n"
      "property list uchar int vertex_indices\nend_header\n";
  auto trap = [](const std::string& head, int64_t size) {
    return headerTrap(reinterpret_cast<const uint8_t*>(head.data()), head.size(), size);
  };
  // Three vertices of 12 bytes and a face of at least its count byte: 37 bytes of body.
  EXPECT_EQ(trap(ply, static_cast<int64_t>(ply.size()) + 37), "");
  EXPECT_TRUE(contains(trap(ply, static_cast<int64_t>(ply.size()) + 36), "at least 37 bytes"));
  EXPECT_EQ(trap("OFF\n4 1 0\n", 40), "");
  EXPECT_TRUE(contains(trap("OFF\n4 1 0\n", 10), "OFF header"));
  // A binary glTF's first chunk (JSON, or version 1's scene) fits the file after its 20 bytes.
  const std::vector<uint8_t> glb = glbQuad(pngBytes(1, 1, 3, {255, 0, 0}));
  const auto glbTrap = [&](int64_t size) { return headerTrap(glb.data(), glb.size(), size); };
  const int64_t json = glb[12] | glb[13] << 8;
  EXPECT_EQ(glbTrap(static_cast<int64_t>(glb.size())), "");
  EXPECT_EQ(glbTrap(20 + json), "");
  EXPECT_TRUE(contains(glbTrap(19 + json), "first chunk of " + std::to_string(json) + " bytes"));
  // A sound OFF file, comments and all, goes to assimp.
  const std::string off = "OFF\n# a square\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n";
  EXPECT_EQ(offTrap(reinterpret_cast<const uint8_t*>(off.data()), off.size()), "");
  // A face of no corners, which assimp skips to read the next line as that face.
  const std::string empty = "1 1 0\n1 1 0\n0\n0\n";
  EXPECT_TRUE(contains(offTrap(reinterpret_cast<const uint8_t*>(empty.data()), empty.size()),
                       "OFF face 0 has no corners"));
  // An element without its count, and a property of a type outside the format's list (a
  // binary body of it makes assimp abort).
  EXPECT_TRUE(contains(trap("ply\nformat ascii 1.0\nelement vertexr\nend_header\n", 99),
                       "line 3 is not a PLY element line"));
  EXPECT_TRUE(contains(
      trap("ply\nformat binary_little_endian 1.0\nelement v 0\nproperty floot x\nend_header\n", 99),
      "line 4 is not a PLY property line"));
  // Lines assimp skips are no reason: a Blender 2.47 header line without "comment", words
  // after an element's count.
  EXPECT_EQ(trap("ply\nformat ascii 1.0\nCreated by Blender3D 247 - www.blender.org, source "
                 "file: \nelement vertex 0 extra\neleme0 1vertex 10\nend_header\n",
                 99),
            "");
  // A PLY header that never ends, and header lines that assimp splits where this reading would
  // not: a carriage return before end_header (assimp then reads for ever), a form feed, a NUL.
  EXPECT_TRUE(contains(trap("ply\nformat ascii 1.0\ncomment x\n0 0 0\n", 40), "no end_header"));
  for (const std::string& split :
       {std::string("ply\nformat ascii 1.0\n\rend_header\n"),
        std::string("ply\nformat ascii 1.0\nelement\fvertex 0\nend_header\n"),
        std::string("ply\nformat ascii 1.0\ncomment a\0b\nend_header\n", 44)})
    EXPECT_TRUE(contains(trap(split, 99), "line 3 holds a control character")) << split;
  // Lines ending in CR LF and tabs between words are as good as plain ones.
  EXPECT_EQ(trap("ply\r\nformat ascii 1.0\r\nelement\tvertex 0\r\nend_header\r\n", 99), "");
  // Not PLY or OFF, or a header it cannot read: left to assimp.
  for (const char* other : {"solid x\n", "pl ywood 1\n", "OFF\n# a comment\n9 9 9\n",
                            "ply\nformat ascii 1.0\nend_header\n"})
    EXPECT_EQ(trap(other, 1), "") << other;
}

TEST(ModelImport, AReadNeedingMoreThanItsBudgetFailsWithTheReason) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs the address space a budget would bound";
#endif
  // The bound is the helper's own: threads of this process first, each with a malloc arena a
  // forked child would inherit and fill without growing, change nothing.
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([] {
      std::vector<std::unique_ptr<char[]>> blocks;
      for (int i = 0; i < 4000; ++i) blocks.emplace_back(new char[1024]{1});
    });
  for (std::thread& t : threads) t.join();
  // About 200k triangles: tens of MiB of assimp's scene, well beyond a budget of 256 KiB.
  constexpr int kVertices = 200000;
  std::string obj;
  for (int i = 0; i < kVertices; ++i) obj += "v " + std::to_string(i) + " 0 0\n";
  for (int i = 1; i + 2 <= kVertices; ++i)
    obj +=
        "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
  TempDir dir;
  writeText(dir, "big.obj", obj);
  ImportOptions tight;
  tight.readBudget = uint64_t{256} << 10;
  const ImportResult s = importModel(dir.file("big.obj"), tight);
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.error, dir.file("big.obj") + ": the importer ran out of its 1 MiB");
  // The bound is the child's: this process imports the same file with the default budget.
  EXPECT_TRUE(importModel(dir.file("big.obj"), {}).ok);
}

TEST(ModelImport, UnusableFacesAreLeftOutWithAWarning) {
  // A triangle at a position that is not a number, and one whose corner does not exist.
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv nan 0 0\nf 1 2 3\nf 1 2 4\n";
  TempDir dir;
  writeText(dir, "s.obj", obj);
  const ImportResult s = importModel(dir.file("s.obj"), {});
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(s.geometry.vertexCount, 3);
  EXPECT_TRUE(warned(s, "left out 1 face with corners missing"))
      << (s.warnings.empty() ? "" : s.warnings.back());
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(s.geometry.vertices[i].x));

  // A glTF document cut short, from memory.
  const std::string gltf = gltfQuad(pngBytes(1, 1, 3, {1, 2, 3}));
  const ImportResult bad = importModelFromMemory(reinterpret_cast<const uint8_t*>(gltf.data()),
                                                 gltf.size() - 1, "cut.gltf", {});
  EXPECT_FALSE(bad.ok);
  EXPECT_TRUE(contains(bad.error, "cut.gltf: ")) << bad.error;
}

TEST(ModelImport, EveryMaterialItsOwnSlotAndTheRestShareTheLast) {
  // 258 triangles, each of its own material.
  std::string obj = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n", mtl;
  const int materials = kTextureSlots + 2;
  for (int m = 0; m < materials; ++m) {
    mtl += "newmtl m" + std::to_string(m) + "\nKd " + std::to_string(m / 300.0) + " 0 0\n";
    obj += "usemtl m" + std::to_string(m) + "\nf 1 2 3\n";
  }
  TempDir dir;
  writeText(dir, "many.obj", obj);
  writeText(dir, "m.mtl", mtl);
  const ImportResult s = importOk(dir.file("many.obj"));
  ASSERT_EQ(s.geometry.vertexCount, 3 * materials);
  ASSERT_EQ(s.images.size(), static_cast<size_t>(kTextureSlots));
  for (int slot = 0; slot < kTextureSlots; ++slot) EXPECT_EQ(s.images[slot].slot, slot);
  EXPECT_EQ(s.images[3].materials, std::vector<std::string>{"m3"});
  EXPECT_EQ(s.images.back().materials, (std::vector<std::string>{"m255", "m256", "m257"}));
  EXPECT_TRUE(warned(s, "2 more materials share slot 255"));
  EXPECT_EQ(s.geometry.batchCount, kTextureSlots);

  TempDir out;
  std::string error;
  ASSERT_TRUE(writeImportedScene(s, out.path(), error)) << error;
  EXPECT_EQ(textureFileName(3), "texture3.tga");
  EXPECT_EQ(textureFileName(1), "ground.tga");
  EXPECT_EQ(out.read("texture255.tga").size(), 18u + 8 * 8 * 3);
  EXPECT_TRUE(folderHoldsScene(out.path()));
  EXPECT_FALSE(folderHoldsScene(dir.path()));
}

TEST(ModelImport, SlotRulesAndTheDefaultOrder) {
  std::vector<std::string> warnings;
  EXPECT_EQ(assignSlots({"a", "b", "c", "d"}, {}, warnings), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(warnings.empty());

  SlotRule rule;
  std::string error;
  ASSERT_TRUE(parseSlotRule("ground=b,c", rule, error)) << error;
  EXPECT_EQ(rule.slot, 1);
  EXPECT_EQ(rule.materials, (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(assignSlots({"a", "b", "c", "d"}, {rule}, warnings), (std::vector<int>{0, 1, 1, 2}));
  EXPECT_TRUE(warnings.empty());
  ASSERT_TRUE(parseSlotRule("2=x", rule, error));
  EXPECT_EQ(rule.slot, 2);
  ASSERT_TRUE(parseSlotRule("255=x", rule, error));
  EXPECT_EQ(rule.slot, 255);

  for (const char* bad : {"wall", "sky=brick", "256=brick", "-1=brick", "roof=", "1x=a"}) {
    EXPECT_FALSE(parseSlotRule(bad, rule, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(ModelImport, SizesBeyondTheSceneOrTheMachineAreRefused) {
  const uint64_t gib = uint64_t{1} << 30;
  EXPECT_EQ(sceneBytes(3), 3 * (12 + 12 + 16 + 12 + 4) + 4 * 12);
  EXPECT_EQ(sceneSizeProblem(1'000'000, 16 * gib), "");
  EXPECT_EQ(sceneSizeProblem(1'000'000, 0), "");
  EXPECT_TRUE(contains(sceneSizeProblem(kMaxSceneVertices + 1, 0), "at most 2147483646"));
  EXPECT_TRUE(contains(sceneSizeProblem(2'000'000'000, 16 * gib), "more than this machine"));
  EXPECT_EQ(sceneSizeProblem(kMaxSceneVertices, 1024 * gib), "");
}
