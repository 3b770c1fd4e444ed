#include "tools/scene_generator.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "frame/camera.h"
#include "scene/geometry.h"
#include "scene/vec_math.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr float kStartEyeX = -128.0f;

// Runs texcoord-scene with `arguments`; returns its exit status.
int runTool(const std::string& arguments) {
  const std::string command = std::string("'") + SCENE_TOOL + "' " + arguments + " >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

TEST(SceneGenerator, ArraysDescribeWholeTrianglesVertexForVertex) {
  const GeneratedScene s = generateVillage(kDefaultHouses);
  const size_t n = s.vertexCount();
  EXPECT_EQ(n, static_cast<size_t>(kGroundVertices + kDefaultHouses * kVerticesPerHouse));
  EXPECT_EQ(n % 3, 0u);
  EXPECT_EQ(s.normals.size(), n);
  EXPECT_EQ(s.colors.size(), n);
  EXPECT_EQ(s.texCoords.size(), 2 * n);
  EXPECT_EQ(s.slots.size(), n);
  for (int32_t slot : s.slots) EXPECT_TRUE(slot >= 0 && slot <= 2) << slot;
}

// The viewer culls counter-clockwise faces, so every face must be clockwise seen from the
// side its normal points to, or it vanishes.
TEST(SceneGenerator, EveryTriangleIsClockwiseSeenFromOutside) {
  const GeneratedScene s = generateVillage(kDefaultHouses);
  for (size_t t = 0; t + 2 < s.vertexCount(); t += 3) {
    const Vec3 a = s.positions[t], b = s.positions[t + 1], c = s.positions[t + 2];
    const Vec3 n = s.normals[t];
    EXPECT_NEAR(dot(n, n), 1.0f, 1e-5f) << "triangle " << t / 3;
    for (size_t k = 1; k < 3; ++k) {
      const Vec3 m = s.normals[t + k];
      EXPECT_TRUE(m.x == n.x && m.y == n.y && m.z == n.z) << "triangle " << t / 3;
    }
    // Counter-clockwise seen from outside would make the winding normal agree with n.
    EXPECT_LT(dot(cross(sub(b, a), sub(c, a)), n), 0.0f) << "triangle " << t / 3;
  }
}

TEST(SceneGenerator, GroundFacesUpAndTheHousesStandInFrontOfTheStartCamera) {
  const GeneratedScene s = generateVillage(kDefaultHouses);
  for (int k = 0; k < kGroundVertices; ++k) {
    EXPECT_EQ(s.positions[k].y, 0.0f);
    EXPECT_EQ(s.normals[k].y, 1.0f);
    EXPECT_EQ(s.slots[k], 1);
  }
  float minY = 0, maxY = 0;
  for (size_t k = kGroundVertices; k < s.vertexCount(); ++k) {
    EXPECT_GT(s.positions[k].x, kStartEyeX) << "vertex " << k << " is behind the camera";
    minY = std::min(minY, s.positions[k].y);
    maxY = std::max(maxY, s.positions[k].y);
  }
  EXPECT_EQ(minY, 0.0f);   // standing on the ground
  EXPECT_GT(maxY, 40.0f);  // roofs rise above the eye
}

// From the start the camera looks down a street: a clear way ahead with houses on both
// sides from in front of it to a tall building that closes it, far enough that holding Up
// takes seconds to get there even at the frame time the camera moves fastest at.
TEST(SceneGenerator, TheDefaultVillageIsALongStreetWithHousesOnBothSides) {
  constexpr float kStreetHalfWidth = 40.0f;  // the clear way, either side of the start line
  const GeneratedScene s = generateVillage(kDefaultHouses);
  float endX = 1e30f, endTop = 0.0f;
  for (size_t k = kGroundVertices; k < s.vertexCount(); ++k)
    if (std::abs(s.positions[k].z) < kStreetHalfWidth) endX = std::min(endX, s.positions[k].x);
  for (size_t k = kGroundVertices; k < s.vertexCount(); ++k)
    if (std::abs(s.positions[k].z) < kStreetHalfWidth) endTop = std::max(endTop, s.positions[k].y);
  EXPECT_GT(endX, 2500.0f) << "the street is short";
  EXPECT_GT(endTop, 2 * kStartHeight) << "nothing stands out at the end of the street";

  for (float side : {-1.0f, 1.0f}) {
    SCOPED_TRACE(side > 0 ? "right" : "left");
    float nearest = 1e30f, farthest = -1e30f;
    for (size_t k = kGroundVertices; k < s.vertexCount(); ++k) {
      const Vec3 p = s.positions[k];
      if (p.z * side < kStreetHalfWidth || p.x > endX) continue;
      nearest = std::min(nearest, p.x);
      farthest = std::max(farthest, p.x);
    }
    EXPECT_LT(nearest, kStartEyeX + 200.0f) << "no house near the start";
    EXPECT_GT(farthest, endX - 200.0f) << "the houses stop short of the end";
  }

  // Up held at 15-ms frames: a time factor of 2 (1.5 rounds up), the most distance a second.
  constexpr double kFrameSeconds = 0.015;
  constexpr int32_t kFactor = 2;
  CameraState camera{};
  camera.position = {kStartEyeX, kStartHeight, 0.0f};
  int32_t keys[kKeySlots] = {};
  keys[kKeyUp] = 1;
  int frames = 0;
  while (camera.position.x < endX && frames < 100000) {
    camera = stepCamera(camera, keys, kFactor);
    ++frames;
  }
  EXPECT_GT(frames * kFrameSeconds, 3.0)
      << "the end of the street is reached in " << frames * kFrameSeconds << " s";
}

TEST(SceneGenerator, WrittenFolderLoadsAsAHandfulOfBatches) {
  TempDir dir;
  const GeneratedScene s = generateVillage(kDefaultHouses);
  std::string error;
  ASSERT_TRUE(writeSceneFolder(s, dir.path(), error)) << error;

  std::string problem;
  const SceneGeometry scene = loadSceneGeometry(folderSource(dir.path()), problem);
  ASSERT_EQ(problem, "");
  ASSERT_EQ(scene.vertexCount, static_cast<int32_t>(s.vertexCount()));
  EXPECT_GE(scene.batchCount, 3);
  EXPECT_LE(scene.batchCount, 8);
  std::set<int32_t> slots;
  for (int32_t k = 1; k <= scene.batchCount; ++k) slots.insert(scene.batches[k].texture);
  EXPECT_EQ(slots, (std::set<int32_t>{0, 1, 2}));
  // Positions and texture coordinates come back as written.
  EXPECT_EQ(scene.vertices[100].x, s.positions[100].x);
  EXPECT_EQ((&scene.texCoords[0].x)[2 * 100 + 1], s.texCoords[2 * 100 + 1]);
}

TEST(SceneGenerator, TexturesAre256SquareUncompressedTga) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(writeSceneFolder(generateVillage(1), dir.path(), error)) << error;
  struct Case {
    const char* name;
    int bits;
  } cases[] = {{"wall.tga", 24}, {"ground.tga", 24}, {"roof.tga", 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = dir.read(c.name);
    ASSERT_EQ(bytes.size(), 18u + 256u * 256u * (c.bits / 8));
    EXPECT_EQ(bytes[2], 2);  // uncompressed true colour
    EXPECT_EQ(bytes[12] | bytes[13] << 8, 256);
    EXPECT_EQ(bytes[14] | bytes[15] << 8, 256);
    EXPECT_EQ(bytes[16], c.bits);
    // Procedurally drawn: not one flat colour.
    std::set<uint32_t> colours;
    for (size_t i = 18; i + 2 < bytes.size(); i += c.bits / 8)
      colours.insert(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16);
    EXPECT_GT(colours.size(), 16u);
  }
}

TEST(SceneGenerator, VertexOptionScalesTheVillageKeepingItsBatches) {
  for (int64_t wanted : {48LL, 1000LL, 100000LL, 2000000LL}) {
    SCOPED_TRACE(wanted);
    const GeneratedScene s = generateVillage(housesForVertices(wanted));
    const int64_t n = static_cast<int64_t>(s.vertexCount());
    EXPECT_LE(n, wanted);
    EXPECT_GT(n, wanted - kVerticesPerHouse);
    // Still ground, walls, roofs: three runs of slots.
    int runs = 1;
    for (size_t k = 1; k < s.slots.size(); ++k) runs += s.slots[k] != s.slots[k - 1];
    EXPECT_EQ(runs, 3);
  }
  EXPECT_EQ(housesForVertices(1), 1);  // never an empty village
}

TEST(SceneTool, GenerateWritesACompleteSceneAndRejectsBadOptions) {
  EXPECT_EQ(runTool("--help"), 0);
  TempDir dir;
  ASSERT_EQ(runTool("generate '" + dir.path() + "' --vertices 5000"), 0);
  for (const char* name : {"Vertices.sng", "Normals.sng", "Colors.sng", "TexCoords.sng",
                           "TextureId.sng", "wall.tga", "ground.tga", "roof.tga"})
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file(name))) << name;
  const auto vertexBytes = std::filesystem::file_size(dir.file("Vertices.sng"));
  EXPECT_LE(vertexBytes, 12u * 5000u);
  EXPECT_GT(vertexBytes, 12u * (5000u - kVerticesPerHouse));
  EXPECT_EQ(std::filesystem::file_size(dir.file("TexCoords.sng")), vertexBytes / 12 * 8);

  // A folder that does not exist yet is made, with the folders above it.
  ASSERT_EQ(runTool("generate '" + dir.file("new/scene") + "'"), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("new/scene/Vertices.sng")));

  EXPECT_NE(runTool("generate '" + dir.path() + "' --vertices many"), 0);
  EXPECT_NE(runTool("frobnicate"), 0);
}
