/*
 * Checks how a folder of .sng files becomes a SceneGeometry. Each test writes small files into a
 * temporary folder, loads them and compares the arrays, the problem text and the draw batches. The
 * length of Vertices.sng alone sets the vertex count; the other files are cut or filled with zeros
 * to fit it. Texture slots are then grouped into runs in a table whose entry 0 is a sentinel of
 * slot -1, so the batches to draw are entries 1 to batchCount.
 */
#include "scene/geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Distinct, recognisable floats: value k of the file is k + 0.25.
std::vector<float> numbered(size_t count, float offset = 0.0f) {
  std::vector<float> v(count);
  for (size_t k = 0; k < count; ++k) v[k] = static_cast<float>(k) + 0.25f + offset;
  return v;
}

SceneGeometry loadFolder(const TempDir& dir, std::string* problemOut = nullptr) {
  // Starts non-empty so that a test expecting "" also proves that the loader wrote to it.
  std::string problem = "unchanged";
  SceneGeometry scene = loadSceneGeometry(folderSource(dir.path()), problem);
  if (problemOut) *problemOut = problem;
  return scene;
}

// A scene of slots.size() vertices: positions numbered, the given texture slots.
SceneGeometry loadWithSlots(const std::vector<int32_t>& slots) {
  TempDir dir;
  // Three floats a vertex make 12 bytes each, so the vertex count comes out as exactly
  // slots.size().
  dir.write("Vertices.sng", bytesOf(numbered(slots.size() * 3)));
  dir.write("TextureId.sng", bytesOf(slots));
  std::string problem;
  SceneGeometry scene = loadFolder(dir, &problem);
  // Only a scene too short for a triangle has something to say.
  EXPECT_EQ(problem.empty(), slots.size() >= 3) << problem;
  return scene;
}

std::vector<DrawBatch> drawnBatches(const SceneGeometry& scene) {
  // Starts at 1 to leave out the sentinel, and includes batchCount itself because it is the last
  // batch's index.
  std::vector<DrawBatch> out;
  for (int32_t k = 1; k <= scene.batchCount; ++k) out.push_back(scene.batches[k]);
  return out;
}

}  // namespace

// Found by argument-dependent lookup from inside std::vector and gtest.
bool operator==(const DrawBatch& a, const DrawBatch& b) {
  return a.first == b.first && a.count == b.count && a.texture == b.texture;
}

std::ostream& operator<<(std::ostream& out, const DrawBatch& b) {
  return out << "{" << b.first << ", " << b.count << ", " << b.texture << "}";
}

// Ties go to the even count: 18 / 12 = 1.5 gives 2 and 30 / 12 = 2.5 also gives 2, while 42 / 12 =
// 3.5 gives 4. Half a vertex, 6 bytes, gives 0, and a negative length counts as 0 too.
TEST(VertexCount, RoundsTheFileLengthOverTwelveWithTiesToEven) {
  struct Case {
    int64_t bytes;
    int32_t vertices;
  } cases[] = {{-1, 0}, {0, 0},  {6, 0},  {7, 1},  {12, 1}, {17, 1},
               {18, 2}, {30, 2}, {36, 3}, {42, 4}, {43, 4}, {12LL * 1000000, 1000000}};
  for (const Case& c : cases) EXPECT_EQ(vertexCountForLength(c.bytes), c.vertices) << c.bytes;
}

// The first length divides to exactly 0x7fffffff and is already refused. The answer is -1 and not
// 0, which keeps a refusal apart from an empty file.
TEST(VertexCount, RefusesCountsBeyondInt32) {
  EXPECT_EQ(vertexCountForLength(12LL * 0x7fffffff), -1);
  EXPECT_EQ(vertexCountForLength(0x7fffffffffffffffLL), -1);
}

TEST(LoadScene, LengthsNotMultiplesOfTwelveReadWhatTheFileHolds) {
  struct Case {
    size_t bytes;
    int32_t vertices;
  } cases[] = {{18, 2}, {30, 2}, {42, 4}, {7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TempDir dir;
    // One float more than bytes / 4, so that a length that ends inside a float is still covered: 7
    // bytes need 2 floats.
    const std::vector<float> file = numbered(c.bytes / 4 + 1);
    dir.write("Vertices.sng", file.data(), c.bytes);
    const SceneGeometry scene = loadFolder(dir);
    ASSERT_EQ(scene.vertexCount, c.vertices);
    ASSERT_EQ(scene.vertices.size(), static_cast<size_t>(c.vertices));

    // The file's bytes first, zeros after, and nothing read past 12 * N.
    std::vector<uint8_t> expected(12 * static_cast<size_t>(c.vertices), 0);
    // 18 bytes round up to 2 vertices, so 18 bytes come from the file and 6 stay zero. 30 bytes
    // round down to 2 vertices, so only the first 24 are used.
    std::memcpy(expected.data(), file.data(), std::min(c.bytes, expected.size()));
    std::vector<uint8_t> got(expected.size());
    std::memcpy(got.data(), scene.vertices.data(), got.size());
    EXPECT_EQ(got, expected);
  }
}

TEST(LoadScene, ShortAndMissingFilesReadAsZeros) {
  TempDir dir;
  dir.write("Vertices.sng", bytesOf(numbered(9)));               // N = 3
  dir.write("Normals.sng", bytesOf(numbered(4, 100.0f)));        // vertex 0 and a third of 1
  dir.write("TextureId.sng", bytesOf(std::vector<int32_t>{5}));  // vertex 0 only
  // No Colors.sng and no TexCoords.sng at all.
  std::string problem;
  const SceneGeometry scene = loadFolder(dir, &problem);
  ASSERT_EQ(scene.vertexCount, 3);
  EXPECT_EQ(problem, "");

  EXPECT_FLOAT_EQ(scene.normals[0].x, 100.25f);
  EXPECT_FLOAT_EQ(scene.normals[0].z, 102.25f);
  // Value 3 of the normals file, 3 + 0.25 + 100: its 16 bytes end after the x of vertex 1, and y
  // onwards is zero.
  EXPECT_FLOAT_EQ(scene.normals[1].x, 103.25f);
  EXPECT_EQ(scene.normals[1].y, 0.0f);
  EXPECT_EQ(scene.normals[2].x, 0.0f);
  // Views the buffer as plain floats: it holds three per vertex, hence 9 for 3 vertices, although
  // a texture coordinate needs only two.
  const float* uv = &scene.texCoords[0].x;
  for (int k = 0; k < 9; ++k) EXPECT_EQ(uv[k], 0.0f) << k;
  EXPECT_EQ(scene.textureIds[0], 5);
  EXPECT_EQ(scene.textureIds[1], 0);
  EXPECT_EQ(scene.textureIds[2], 0);
  // The zeros that fill up the slots act like slots from a file: vertices 1 and 2 form a batch of
  // slot 0.
  EXPECT_EQ(drawnBatches(scene), (std::vector<DrawBatch>{{0, 1, 5}, {1, 2, 0}}));
}

// A small scene, and one large enough for its files to be read at once: the same arrays.
TEST(LoadScene, EachFileFillsItsArrayAndLongerFilesAreCut) {
  for (const int kN : {4, 70000}) {
    SCOPED_TRACE(kN);
    TempDir dir;
    const std::vector<float> positions = numbered(3 * kN);
    const std::vector<float> normals = numbered(3 * kN + 30, 50.0f);  // longer than needed
    const std::vector<float> colors = numbered(4 * kN, 200.0f);
    const std::vector<float> uv = numbered(2 * kN, 300.0f);  // 8 * N bytes
    // With 4 vertices only the four 4s are read and one batch results. With 70000 the six slots
    // are followed by zeros, which gives a third batch of 69994 vertices from vertex 6.
    const std::vector<int32_t> slots = {4, 4, 4, 4, 9, 9};   // longer than 4, shorter than 70000
    dir.write("Vertices.sng", bytesOf(positions));
    dir.write("Normals.sng", bytesOf(normals));
    dir.write("Colors.sng", bytesOf(colors));
    dir.write("TexCoords.sng", bytesOf(uv));
    dir.write("TextureId.sng", bytesOf(slots));
    const SceneGeometry scene = loadFolder(dir);
    ASSERT_EQ(scene.vertexCount, kN);

    EXPECT_EQ(std::memcmp(scene.vertices.data(), positions.data(), 12 * kN), 0);
    EXPECT_EQ(std::memcmp(scene.normals.data(), normals.data(), 12 * kN), 0);
    // An 8 * N file fills exactly the (u, v) pairs the renderer reads at stride 8; the rest of
    // the 12 * N buffer stays zero.
    const float* buffer = &scene.texCoords[0].x;
    EXPECT_EQ(std::memcmp(buffer, uv.data(), 8 * kN), 0);
    // ASSERT stops at the first wrong value; EXPECT could report up to 70000 of them.
    for (int k = 2 * kN; k < 3 * kN; ++k) ASSERT_EQ(buffer[k], 0.0f) << k;
    const std::vector<DrawBatch> expected =
        kN == 4 ? std::vector<DrawBatch>{{0, 4, 4}}
                : std::vector<DrawBatch>{{0, 4, 4}, {4, 2, 9}, {6, kN - 6, 0}};
    EXPECT_EQ(drawnBatches(scene), expected);
  }
}

TEST(LoadScene, TexCoordFileFillsTheWholeTwelveBytesPerVertexBuffer) {
  constexpr int kN = 3;
  TempDir dir;
  // 15 floats are 60 bytes, of which the 36 that 3 vertices have room for are kept: the limit is
  // 12 bytes a vertex, not the 8 of a (u, v) pair.
  const std::vector<float> uv = numbered(3 * kN + 6);
  dir.write("Vertices.sng", bytesOf(numbered(3 * kN)));
  dir.write("TexCoords.sng", bytesOf(uv));
  const SceneGeometry scene = loadFolder(dir);
  ASSERT_EQ(scene.vertexCount, kN);
  EXPECT_EQ(std::memcmp(scene.texCoords.data(), uv.data(), 12 * kN), 0);
}

TEST(LoadScene, EveryColourIsWhiteWhateverTheFileHolds) {
  TempDir dir;
  dir.write("Vertices.sng", bytesOf(numbered(3 * 6)));
  // Ten floats where six vertices would need 24, with zeros, fractions and values outside 0 to 1
  // among them. None of them may show in the result, nor may the zeros that fill up other short
  // files.
  dir.write("Colors.sng", bytesOf(std::vector<float>{0, 0, 0, 0, 0.5f, 0.2f, 0.1f, 0.3f, -1, 7}));
  const SceneGeometry scene = loadFolder(dir);
  ASSERT_EQ(scene.vertexCount, 6);
  for (int j = 0; j < 6; ++j) {
    const Color4& c = scene.colors[j];
    EXPECT_TRUE(c.r == 1.0f && c.g == 1.0f && c.b == 1.0f && c.a == 1.0f) << "vertex " << j;
  }
}

// Six bytes are half a vertex, which rounds to 0, so they are reported like a single byte. Seven
// bytes would already give one vertex.
TEST(LoadScene, NoUsableVertexFileGivesAnEmptySceneAndSaysWhy) {
  struct Case {
    const char* name;
    int bytes;  // -1: no file; -2: a folder in its place
    const char* problem;
  } cases[] = {{"missing", -1, "file not found"},
               {"empty", 0, "empty file"},
               {"one byte", 1, "too short for a vertex (1 of 12 bytes)"},
               {"six bytes", 6, "too short for a vertex (6 of 12 bytes)"},
               {"a folder", -2, "not a regular file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Only the length matters here: the file is turned down before its contents count for
    // anything.
    if (c.bytes >= 0) dir.write("Vertices.sng", std::vector<uint8_t>(c.bytes, 0x41));
    if (c.bytes == -2) std::filesystem::create_directory(dir.file("Vertices.sng"));
    // The other files being there changes nothing.
    dir.write("TextureId.sng", bytesOf(std::vector<int32_t>{1, 1, 1}));
    std::string problem;
    const SceneGeometry scene = loadFolder(dir, &problem);
    EXPECT_EQ(scene.vertexCount, 0);
    EXPECT_EQ(scene.batchCount, 0);
    EXPECT_TRUE(scene.vertices.empty());
    EXPECT_EQ(problem, c.problem);
  }
}

// The message depends on the rounded vertex count, not on the bytes. 33 bytes fall short of the 36
// of a triangle, but 33 / 12 = 2.75 rounds to 3 vertices, so no problem is reported; 30 bytes
// round to 2 and are.
TEST(LoadScene, OneOrTwoVerticesLoadAndSayNothingCanBeDrawn) {
  struct Case {
    int bytes;
    int32_t vertexCount;
    const char* problem;
  } cases[] = {{10, 1, "too short for a triangle (10 of 36 bytes): nothing to draw"},
               {12, 1, "too short for a triangle (12 of 36 bytes): nothing to draw"},
               {24, 2, "too short for a triangle (24 of 36 bytes): nothing to draw"},
               {30, 2, "too short for a triangle (30 of 36 bytes): nothing to draw"},
               {33, 3, ""},
               {36, 3, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TempDir dir;
    dir.write("Vertices.sng", std::vector<uint8_t>(c.bytes, 0x41));
    std::string problem;
    const SceneGeometry scene = loadFolder(dir, &problem);
    EXPECT_EQ(scene.vertexCount, c.vertexCount);
    EXPECT_EQ(problem, c.problem);
    // The vertices there are still loaded and batched.
    EXPECT_EQ(scene.batchCount, 1);
    // Without a TextureId.sng every slot is 0, so one batch covers all the vertices.
    EXPECT_EQ(scene.batches[1], (DrawBatch{0, c.vertexCount, 0}));
  }
}

// A caller may pass the same string to several loads, so success must empty it.
TEST(LoadScene, AGoodSceneClearsAnEarlierProblem) {
  std::string problem = "left over";
  TempDir dir;
  dir.write("Vertices.sng", bytesOf(numbered(9)));
  loadSceneGeometry(folderSource(dir.path()), problem);
  EXPECT_EQ(problem, "");
}

// Runs are found per vertex, without regard to triangles: slots 0, 0, 1, 1, 1, 2 split both
// triangles into batches of 2, 3 and 1. Equal slots that are apart are not merged, and values such
// as 300 or -7 pass through unchanged.
TEST(Batches, RunsOfOneSlotBecomeOneBatchEach) {
  struct Case {
    const char* name;
    std::vector<int32_t> slots;
    std::vector<DrawBatch> batches;
  } cases[] = {
      {"one triangle, slot 2", {2, 2, 2}, {{0, 3, 2}}},
      {"a slot reused later starts a new batch",
       {0, 0, 0, 1, 1, 1, 0, 0, 0},
       {{0, 3, 0}, {3, 3, 1}, {6, 3, 0}}},
      {"every vertex slot 0: one batch of all", {0, 0, 0, 0, 0, 0}, {{0, 6, 0}}},
      {"a slot per vertex",
       {0, 1, 2, 3, 4, 5},
       {{0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 1, 4}, {5, 1, 5}}},
      {"N = 1", {7}, {{0, 1, 7}}},
      {"N = 2, two slots", {3, 4}, {{0, 1, 3}, {1, 1, 4}}},
      {"a slot change inside a triangle", {0, 0, 1, 1, 1, 2}, {{0, 2, 0}, {2, 3, 1}, {5, 1, 2}}},
      {"N not a multiple of three", {1, 1, 1, 1, 2}, {{0, 4, 1}, {4, 1, 2}}},
      {"slots outside the table are kept for the renderer",
       {300, 300, 300, -7, -7, -7},
       {{0, 3, 300}, {3, 3, -7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SceneGeometry scene = loadWithSlots(c.slots);
    EXPECT_EQ(drawnBatches(scene), c.batches);
    // batchCount is used as an index, so the table needs at least one entry more than that.
    EXPECT_GT(scene.batches.size(), static_cast<size_t>(scene.batchCount));
    // The sentinel is untouched when no vertex carries slot -1.
    EXPECT_EQ(scene.batches[0], (DrawBatch{0, 0, -1}));
  }
}

// The sentinel already has slot -1, so leading vertices of that slot lengthen it instead of
// starting batch 1. They are not in batchCount, and the renderer's range does not reach them. A -1
// after another slot starts a batch as usual, here {6, 1, -1}.
TEST(Batches, LeadingSlotMinusOneFallsIntoTheSentinel) {
  const SceneGeometry scene = loadWithSlots({-1, -1, -1, 4, 4, 4, -1});
  EXPECT_EQ(scene.batches[0], (DrawBatch{0, 3, -1}));
  EXPECT_EQ(drawnBatches(scene), (std::vector<DrawBatch>{{3, 3, 4}, {6, 1, -1}}));

  const SceneGeometry allSentinel = loadWithSlots({-1, -1, -1});
  EXPECT_EQ(allSentinel.batchCount, 0);
  EXPECT_EQ(allSentinel.batches[0], (DrawBatch{0, 3, -1}));
}

// Whatever the slots, the batches tile the vertex list with maximal runs and stay in the table.
TEST(Batches, TileTheVertexListForAnySlotSequence) {
  // A fixed seed repeats the same 200 sequences on each run, so a failure can be reproduced.
  std::mt19937 random(12345);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 1 + static_cast<int>(random() % 40);
    std::vector<int32_t> slots(n);
    const int kinds = 1 + static_cast<int>(random() % 4);
    // With kinds = 1 all slots are -1 and everything falls into the sentinel; with kinds = 4 they
    // range from -1 to 2.
    for (int32_t& s : slots) s = static_cast<int32_t>(random() % kinds) - 1;  // -1 included
    SCOPED_TRACE(::testing::PrintToString(slots));

    const SceneGeometry scene = loadWithSlots(slots);
    ASSERT_EQ(scene.vertexCount, n);
    // Checked before the loop below, which reads entry batchCount.
    ASSERT_LT(static_cast<size_t>(scene.batchCount), scene.batches.size());
    int32_t next = 0;
    for (int32_t k = 0; k <= scene.batchCount; ++k) {
      const DrawBatch& b = scene.batches[k];
      // next stays 0 here, so batch 1 must then start at vertex 0.
      if (k == 0 && b.count == 0) continue;  // an empty sentinel
      ASSERT_EQ(b.first, next) << "batch " << k;
      ASSERT_GT(b.count, 0) << "batch " << k;
      for (int32_t j = b.first; j < b.first + b.count; ++j) ASSERT_EQ(slots[j], b.texture);
      // Two neighbours of one slot should have been a single batch. An empty sentinel is left out
      // of the comparison, as it holds no run.
      if (k > 0 && scene.batches[k - 1].count > 0) {
        ASSERT_NE(scene.batches[k - 1].texture, b.texture) << "runs not maximal at " << k;
      }
      next = b.first + b.count;
    }
    // Together with the check of each start, this shows that no vertex is missing or covered
    // twice.
    EXPECT_EQ(next, n);
  }
}
