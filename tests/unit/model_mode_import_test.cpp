// What the viewer's model mode asks of the importer: images found by their name, the up axis
// the file says, point clouds, a model far from the origin kept exact, and quiet warnings.
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "import/assimp_read.h"
#include "import/model_import.h"
#include "platform/files.h"
#include "tests/support/model_files.h"

namespace {

// Options shared by nearly all the tests here. With fit off and centre on, the model is moved but
// not scaled, so the tests can compare sizes in the file's own units, such as a height of 4 or an
// x range of 49.
ImportOptions viewerLike() {
  ImportOptions o;
  o.upFromFile = true;
  o.points = true;
  o.fit = false;
  o.centre = true;
  return o;
}

// A 2 x 2 png of one colour.
void writeColourPng(const TempDir& dir, const std::string& name, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> pixels;
  // Four pixels of three bytes give the 12 bytes that a 2 x 2 image of 3 channels needs.
  for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), {r, g, b});
  dir.write(name, pngBytes(2, 2, 3, pixels));
}

// One quad with texture coordinates in its corners. It names its material but not its image: each
// case writes its own quad.mtl beside it, so only the map_Kd line differs between cases.
constexpr const char* kQuadObj =
    "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "usemtl paint\nf 1/1 2/2 3/3 4/4\n";

TEST(ModelModeImport, AnImageThatIsNotThereIsFoundByItsNameNearTheModel) {
  struct Case {
    std::string name;
    std::string ref;     // as the MTL names it
    std::string placed;  // where the image really is, beside the model
    bool found;
  };
  // The search ignores the case of letters and drops folders written with either slash. The two
  // depth cases mark its limit from both sides: a/b/blue.png is still reached, a/b/c/blue.png is
  // not.
  const Case cases[] = {
      {"a drive path of another machine, in another case", "D:\\tex\\Blue.PNG", "blue.png", true},
      {"a relative path that climbs out", "..\\..\\maps\\blue.png", "textures/blue.png", true},
      {"an absolute path two folders down", "/home/someone/BLUE.png", "a/b/blue.png", true},
      {"three folders down is too deep", "blue.png", "a/b/c/blue.png", false},
      {"the path as given still wins", "maps/blue.png", "maps/blue.png", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case. In a shared one, the blue.png left by the first case would be
    // found by the case that expects nothing within reach.
    TempDir dir;
    writeText(dir, "quad.obj", kQuadObj);
    // Kd is pure red and the image pure blue, so one pixel tells whether the image or the
    // material's colour filled the slot.
    writeText(dir, "quad.mtl", "newmtl paint\nKd 1 0 0\nmap_Kd " + c.ref + "\n");
    std::string error;
    // Only the folder part has to be made: "a/b/blue.png" gives "a/b", while "blue.png" has no
    // slash and goes straight into the temporary folder.
    const size_t slash = c.placed.rfind('/');
    if (slash != std::string::npos) {
      ASSERT_TRUE(platform::makeFolders(dir.file(c.placed.substr(0, slash)), error)) << error;
    }
    writeColourPng(dir, c.placed, 0, 0, 255);
    // A decoy of another colour under a name that only looks alike.
    writeColourPng(dir, "blue.png.bak", 0, 255, 0);
    const ImportResult s = importModel(dir.file("quad.obj"), viewerLike());
    ASSERT_TRUE(s.ok) << s.error;
    // One image is expected even where the file is not found, because the material's plain colour
    // then takes the slot.
    ASSERT_EQ(s.images.size(), 1u);
    const std::vector<uint8_t> pixels = slotPixels(s, 0);
    ASSERT_FALSE(pixels.empty());
    // BGR: blue found, else the material's red.
    EXPECT_EQ(pixels[0], c.found ? 255 : 0);
    // The green decoy would give 0 in both the blue and the red byte, so it fails the checks
    // whether or not the image should be found.
    EXPECT_EQ(pixels[2], c.found ? 0 : 255);
    // True only where the reference is already the right path from the model's folder. That case
    // must stay silent; an image found by search must be reported with both the path used and the
    // path asked for.
    const bool givenPathWorks = c.ref == c.placed;
    if (c.found && !givenPathWorks) {
      EXPECT_TRUE(warned(s, "using " + dir.file(c.placed)));
      EXPECT_TRUE(warned(s, c.ref));
    }
    if (givenPathWorks) {
      EXPECT_TRUE(s.warnings.empty());
    }
    if (!c.found) {
      // The warning has to state how deep the search went, so that a user knows where to put the
      // image.
      EXPECT_TRUE(warned(s, "2 folders below it"));
    }
  }
}

// A post 1 x 1 x 4 along the file's Z, as COLLADA with its up_axis.
std::string colladaPost(const std::string& upAxis) {
  // The four corners all have y = 0 and span 0 to 1 in x and 0 to 4 in z. The height after import
  // is therefore 4 if the file's Z was turned up and 0 if its Y was kept, with nothing in between
  // to confuse the two.
  return "<?xml version=\"1.0\"?>\n"
         "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
         "<asset><up_axis>" +
         upAxis +
         "</up_axis></asset>"
         "<library_geometries><geometry id=\"g\"><mesh>"
         "<source id=\"p\"><float_array id=\"pa\" count=\"12\">0 0 0 1 0 0 1 0 4 0 0 "
         "4</float_array>"
         "<technique_common><accessor source=\"#pa\" count=\"4\" stride=\"3\">"
         "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
         "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>"
         "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
         "<triangles count=\"2\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
         "<p>0 1 2 0 2 3</p></triangles></mesh></geometry></library_geometries>"
         "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\">"
         "<instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>"
         "<scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";
}

// Extent along Y, the up axis of an imported scene. It reads vertex 0 before the loop, so the
// geometry must hold at least one vertex; callers assert that the import succeeded first.
float height(const SceneGeometry& g) {
  float lo = g.vertices[0].y, hi = lo;
  for (int32_t i = 0; i < g.vertexCount; ++i) {
    lo = std::min(lo, g.vertices[i].y);
    hi = std::max(hi, g.vertices[i].y);
  }
  return hi - lo;
}

TEST(ModelModeImport, AZUpModelStandsUprightAndUpOverridesTheFile) {
  TempDir dir;
  writeText(dir, "zup.dae", colladaPost("Z_UP"));
  writeText(dir, "yup.dae", colladaPost("Y_UP"));
  ImportResult s = importModel(dir.file("zup.dae"), viewerLike());
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_NEAR(height(s.geometry), 4.0f, 1e-5f);
  // The same post said to be Y-up lies down...
  s = importModel(dir.file("yup.dae"), viewerLike());
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_NEAR(height(s.geometry), 0.0f, 1e-5f);
  // ...until --up says otherwise.
  ImportOptions up = viewerLike();
  // The file still says Y_UP. Turning upFromFile off and naming +Z must bring back the height of
  // 4.
  up.upFromFile = false;
  up.up = UpAxis::kPosZ;
  s = importModel(dir.file("yup.dae"), up);
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_NEAR(height(s.geometry), 4.0f, 1e-5f);
}

TEST(ModelModeImport, TheUpAxisComesFromTheFilesMetadata) {
  // Axis 0, 1 or 2 stands for X, Y or Z, and sign gives its direction: axis 0 with sign -1 is
  // minus X.
  struct Case {
    std::string name;
    int axis, sign;  // -1: no UpAxis
    std::string format;
    UpAxis up;
  };
  // An axis outside 0 to 2, such as 7, falls back to +Y. Without an axis the format's name
  // decides: Blender means Z up, any other format here Y up.
  const Case cases[] = {
      {"FBX Z up", 2, 1, "Autodesk FBX Importer", UpAxis::kPosZ},
      {"FBX Y up", 1, 1, "Autodesk FBX Importer", UpAxis::kPosY},
      {"FBX minus X up", 0, -1, "Autodesk FBX Importer", UpAxis::kNegX},
      {"FBX axis out of range", 7, 1, "Autodesk FBX Importer", UpAxis::kPosY},
      {"Blender", -1, 1, "Blender 3D Importer (http://www.blender3d.org)", UpAxis::kPosZ},
      {"anything else", -1, 1, "Wavefront Object Importer", UpAxis::kPosY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    aiScene scene;
    // The number of entries is fixed here and Set fails for an index beyond it, so it must match
    // the calls below: three with an axis, one without. The scene owns the metadata and deletes
    // it.
    scene.mMetaData = aiMetadata::Alloc(c.axis >= 0 ? 3 : 1);
    scene.mMetaData->Set(0, "SourceAsset_Format", aiString(c.format));
    if (c.axis >= 0) {
      // aiMetadata keeps a type with each value and Get refuses a different one, so the integers
      // are stored as int32_t on purpose.
      scene.mMetaData->Set(1, "UpAxis", int32_t(c.axis));
      scene.mMetaData->Set(2, "UpAxisSign", int32_t(c.sign));
    }
    EXPECT_EQ(upAxisOfFile(scene), c.up);
  }
  // A scene made this way has a null mMetaData, so upAxisOfFile must cope with no metadata at all
  // and answer +Y.
  aiScene bare;
  EXPECT_EQ(upAxisOfFile(bare), UpAxis::kPosY);
}

// Point i lies at (i, i % 7, -i), so no two points coincide and x runs from 0 to n - 1. The header
// declares no face element, which makes the file a pure point cloud.
std::string plyPoints(int n) {
  std::string text = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(n) +
                     "\nproperty float x\nproperty float y\nproperty float z\nend_header\n";
  for (int i = 0; i < n; ++i)
    text += std::to_string(i) + " " + std::to_string(i % 7) + " " + std::to_string(-i) + "\n";
  return text;
}

TEST(ModelModeImport, APointCloudIsPointsAndNothingAtAllSaysSo) {
  TempDir dir;
  writeText(dir, "cloud.ply", plyPoints(50));
  const ImportResult s = importModel(dir.file("cloud.ply"), viewerLike());
  ASSERT_TRUE(s.ok) << s.error;
  const SceneGeometry& g = s.geometry;
  EXPECT_EQ(g.vertexCount, 50);
  EXPECT_EQ(g.pointCount, 50);
  ASSERT_EQ(g.batchCount, 1);
  // Batches are addressed from 1: with a batchCount of 1, the only one is batches[1].
  EXPECT_EQ(g.batches[1].first, 0);
  EXPECT_EQ(g.batches[1].count, 50);
  EXPECT_TRUE(isPointBatch(g, 1));
  // Centred, size kept: x runs over 49 units.
  EXPECT_FLOAT_EQ(g.vertices[0].x, -24.5f);
  // The middle of 0 to 49 is 24.5, so the first point moves to -24.5 and the last to 24.5.
  // Checking them by index also shows that the points keep the file's order.
  EXPECT_FLOAT_EQ(g.vertices[49].x, 24.5f);

  // Without points the importer refuses the cloud as before, and says why.
  ImportOptions noPoints = viewerLike();
  // Nothing else differs from the import above, so the refusal can only come from this option.
  noPoints.points = false;
  const ImportResult refused = importModel(dir.file("cloud.ply"), noPoints);
  EXPECT_FALSE(refused.ok);

  // Triangles and points together: the triangles first, the points in batches after them.
  writeText(dir, "both.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\nf 1 2 3\np 4\n");
  const ImportResult both = importModel(dir.file("both.obj"), viewerLike());
  ASSERT_TRUE(both.ok) << both.error;
  // Three corners of the triangle and one loose point; pointCount counts only the latter.
  EXPECT_EQ(both.geometry.vertexCount, 4);
  EXPECT_EQ(both.geometry.pointCount, 1);
  ASSERT_EQ(both.geometry.batchCount, 2);
  EXPECT_FALSE(isPointBatch(both.geometry, 1));
  EXPECT_TRUE(isPointBatch(both.geometry, 2));

  // An object name without any vertices is valid text but holds nothing to show, so the import
  // must fail with a reason rather than return an empty scene.
  writeText(dir, "empty.obj", "# nothing\no thing\n");
  const ImportResult none = importModel(dir.file("empty.obj"), viewerLike());
  EXPECT_FALSE(none.ok);
  EXPECT_TRUE(contains(none.error, "neither faces nor points")) << none.error;
}

TEST(ModelModeImport, AModelFarFromTheOriginIsCentredWithItsSizeAndShapeKept) {
  TempDir dir;
  // A 0.001-unit triangle a million units out: floats there are 0.0625 apart.
  writeText(dir, "far.obj",
            "v 1000000.000 2000000 3000000\nv 1000000.001 2000000 3000000\n"
            "v 1000000.000 2000000.001 3000000\nf 1 2 3\n");
  const ImportResult s = importModel(dir.file("far.obj"), viewerLike());
  ASSERT_TRUE(s.ok) << s.error;
  const SceneGeometry& g = s.geometry;
  float loX = g.vertices[0].x, hiX = loX;
  for (int i = 0; i < 3; ++i) {
    loX = std::min(loX, g.vertices[i].x);
    hiX = std::max(hiX, g.vertices[i].x);
  }
  // assimp reads the file in float, so the triangle is as wide as its float corners.
  const double wide = double(1000000.001f) - double(1000000.0f);
  EXPECT_NEAR(hiX - loX, wide, 1e-9);
  // The sum of the two ends is twice the middle of the x range, so zero means the triangle is
  // centred.
  EXPECT_NEAR(loX + hiX, 0.0, 1e-9);
}

TEST(ModelModeImport, BlenderWarningsAreFewOneALineWithoutPlaceholders) {
  const std::string human = "/usr/share/assimp/models/BLEND/HUMAN.blend";
  // A negative length means the file can't be read. The skip returns from the test, so machines
  // without the sample don't fail.
  if (platform::fileLength(human) < 0) GTEST_SKIP() << "assimp-testmodels is not installed";
  const ImportResult s = importModel(human, viewerLike());
  ASSERT_TRUE(s.ok) << s.error;
  // The limit is on the number of messages; the loop below then checks that each is one line with
  // real text, so that a few long, joined messages can't pass instead.
  EXPECT_LE(s.warnings.size(), 4u);
  for (const std::string& w : s.warnings) {
    EXPECT_EQ(w.find("<add reason>"), std::string::npos) << w;
    EXPECT_EQ(w.find('\n'), std::string::npos) << w;
    EXPECT_FALSE(w.empty());
  }
  EXPECT_TRUE(warned(s, "fields not found (`sensor_x` in structure `Camera`"));
  // Blender is Z-up: the figure stands 10.7 units tall.
  EXPECT_GT(height(s.geometry), 10.0f);
}

}  // namespace
