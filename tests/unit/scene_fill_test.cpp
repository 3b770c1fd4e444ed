// The conversion of assimp's scene into the vertex arrays, split into parts worked on by threads:
// every split gives the arrays a single part gives, bit for bit, on a scene built here with
// several meshes and slots, faces left out, corners without normals, and signed zeros.
#include "import/scene_fill.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "import/parallel_parts.h"
#include "platform/cores.h"

namespace {

constexpr int kGridSide = 230;  // quads per side: over 100k triangles, so an import splits it

void setFace(aiFace& face, std::initializer_list<unsigned> corners) {
  face.mNumIndices = static_cast<unsigned>(corners.size());
  face.mIndices = new unsigned[corners.size()];
  std::copy(corners.begin(), corners.end(), face.mIndices);
}

// A waved grid of side x side quads, two triangles each, half of them wound against their
// normals; every seventh corner has no normal. Positions hold both signed zeros.
aiMesh* gridMesh(int side, unsigned material, bool withNormals) {
  auto* mesh = new aiMesh;
  const unsigned n = side + 1;
  mesh->mNumVertices = n * n;
  mesh->mVertices = new aiVector3D[mesh->mNumVertices];
  mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
  mesh->mNumUVComponents[0] = 2;
  if (withNormals) mesh->mNormals = new aiVector3D[mesh->mNumVertices];
  for (unsigned y = 0; y < n; ++y)
    for (unsigned x = 0; x < n; ++x) {
      const unsigned i = y * n + x;
      const float h = std::sin(0.3f * x) * std::cos(0.2f * y);
      mesh->mVertices[i] = aiVector3D(x == 0 && y % 2 ? -0.0f : x * 0.5f, h, y * -0.25f);
      mesh->mTextureCoords[0][i] = aiVector3D(x / float(side), y / float(side), 0);
      if (withNormals) mesh->mNormals[i] = i % 7 ? aiVector3D(0.1f * h, 1, 0.2f) : aiVector3D();
    }
  mesh->mNumFaces = 2 * side * side;
  mesh->mFaces = new aiFace[mesh->mNumFaces];
  for (unsigned y = 0, f = 0; y < unsigned(side); ++y)
    for (unsigned x = 0; x < unsigned(side); ++x) {
      const unsigned a = y * n + x, b = a + 1, c = a + n, d = c + 1;
      const bool against = (x + y) % 2;
      setFace(mesh->mFaces[f++], {a, against ? b : c, against ? c : b});
      setFace(mesh->mFaces[f++], {b, against ? d : c, against ? c : d});
    }
  mesh->mMaterialIndex = material;
  return mesh;
}

// Faces a scene cannot hold, spread over the mesh: those with a corner at a position that is not
// a number, one with a corner past the vertices, a line and a quad. Returns how many count as
// dropped: all but the line.
int64_t breakFaces(aiMesh& mesh) {
  const unsigned step = mesh.mNumFaces / 5;
  const unsigned nanVertex = mesh.mFaces[2 * step].mIndices[2];
  mesh.mVertices[nanVertex].y = std::numeric_limits<float>::quiet_NaN();
  int64_t dropped = 0;
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    const unsigned* corners = mesh.mFaces[f].mIndices;
    dropped += corners[0] == nanVertex || corners[1] == nanVertex || corners[2] == nanVertex;
  }
  mesh.mFaces[step].mIndices[1] = mesh.mNumVertices;
  delete[] mesh.mFaces[3 * step].mIndices;
  setFace(mesh.mFaces[3 * step], {0, 1});
  delete[] mesh.mFaces[4 * step + 1].mIndices;
  setFace(mesh.mFaces[4 * step + 1], {0, 1, 2, 3});
  return dropped + 2;
}

struct TestScene {
  std::unique_ptr<aiScene> scene;
  int64_t dropped = 0;
  int64_t triangles = 0;
};

// Mesh 0: the large grid, faces broken, material 1; mesh 1: no normals, material 0; mesh 2:
// material 1 again; mesh 3: no faces. Slots go by first use, so the meshes are written in the
// order 0, 2, 1.
TestScene makeScene() {
  TestScene t;
  t.scene = std::make_unique<aiScene>();
  aiScene& s = *t.scene;
  s.mNumMeshes = 4;
  s.mMeshes = new aiMesh*[s.mNumMeshes];
  s.mMeshes[0] = gridMesh(kGridSide, 1, true);
  s.mMeshes[1] = gridMesh(40, 0, false);
  s.mMeshes[2] = gridMesh(3, 1, true);
  s.mMeshes[3] = new aiMesh;
  t.dropped = breakFaces(*s.mMeshes[0]);
  for (unsigned m = 0; m < 3; ++m) t.triangles += s.mMeshes[m]->mNumFaces;
  t.triangles -= t.dropped + 1;  // and the line
  return t;
}

struct Filled {
  Plan plan;
  SceneGeometry geometry;
};

Filled fill(const aiScene& scene, int parts, const ImportOptions& options = {}) {
  Filled f;
  std::vector<std::string> warnings;
  f.plan = planScene(scene, options, warnings, parts);
  f.geometry = allocateScene(static_cast<int32_t>(3 * f.plan.triangles));
  EXPECT_TRUE(fillGeometry(scene, f.plan, options, f.geometry, parts));
  return f;
}

template <class T>
bool sameBytes(const ZeroedArray<T>& a, const ZeroedArray<T>& b, size_t count) {
  return a.size() >= count && b.size() >= count &&
         std::memcmp(a.data(), b.data(), count * sizeof(T)) == 0;
}

void expectSame(const Filled& one, const Filled& split) {
  EXPECT_EQ(std::memcmp(&one.plan.box.lo, &split.plan.box.lo, sizeof(Vec3)), 0);
  EXPECT_EQ(std::memcmp(&one.plan.box.hi, &split.plan.box.hi, sizeof(Vec3)), 0);
  EXPECT_EQ(one.plan.triangles, split.plan.triangles);
  EXPECT_EQ(one.plan.dropped, split.plan.dropped);
  EXPECT_EQ(one.plan.meshes, split.plan.meshes);
  EXPECT_EQ(one.plan.trianglesOfMesh, split.plan.trianglesOfMesh);
  EXPECT_EQ(one.plan.allUsable, split.plan.allUsable);
  const SceneGeometry &a = one.geometry, &b = split.geometry;
  ASSERT_EQ(a.vertexCount, b.vertexCount);
  const size_t n = a.vertexCount;
  EXPECT_TRUE(sameBytes(a.vertices, b.vertices, n));
  EXPECT_TRUE(sameBytes(a.normals, b.normals, n));
  EXPECT_TRUE(sameBytes(a.colors, b.colors, n));
  EXPECT_TRUE(sameBytes(a.texCoords, b.texCoords, n));
  EXPECT_TRUE(sameBytes(a.textureIds, b.textureIds, n));
  EXPECT_EQ(a.batchCount, b.batchCount);
  EXPECT_TRUE(sameBytes(a.batches, b.batches, a.batchCount + 1));
}

TEST(SceneFill, EverySplitWritesWhatOnePartWrites) {
  const TestScene t = makeScene();
  for (bool fit : {true, false}) {
    ImportOptions options;
    options.fit = fit;
    options.up = fit ? UpAxis::kPosZ : UpAxis::kPosY;
    const Filled one = fill(*t.scene, 1, options);
    ASSERT_EQ(one.plan.triangles, t.triangles);
    EXPECT_EQ(one.plan.dropped, t.dropped);
    EXPECT_EQ(one.plan.meshes, (std::vector<unsigned>{0, 2, 1}));
    for (int parts : {2, 3, 7, kMaxParts, 13}) {
      SCOPED_TRACE("fit " + std::to_string(fit) + ", " + std::to_string(parts) + " parts");
      expectSame(one, fill(*t.scene, parts, options));
    }
  }
}

TEST(SceneFill, BatchesAndColoursAreThoseBuildBatchesGives) {
  const TestScene t = makeScene();
  const Filled split = fill(*t.scene, 5);
  const SceneGeometry& g = split.geometry;
  SceneGeometry rebuilt = allocateScene(g.vertexCount);
  std::memcpy(rebuilt.textureIds.data(), g.textureIds.data(), g.textureIds.bytes());
  buildBatches(rebuilt);
  ASSERT_EQ(g.batchCount, 2);
  EXPECT_EQ(rebuilt.batchCount, g.batchCount);
  EXPECT_TRUE(sameBytes(rebuilt.batches, g.batches, g.batchCount + 1));
  EXPECT_TRUE(sameBytes(rebuilt.colors, g.colors, g.vertexCount));
  // Slot 0 holds meshes 0 and 2, slot 1 mesh 1.
  EXPECT_EQ(g.batches[1].count,
            3 * (split.plan.trianglesOfMesh[0] + split.plan.trianglesOfMesh[2]));
  EXPECT_EQ(g.batches[2].first, g.batches[1].count);
}

TEST(SceneFill, PartsCoverTheirRangeAndSmallModelsStayOnOneThread) {
  for (int64_t count : {0, 1, 5, 8, 9, 1000003}) {
    for (int parts : {1, 3, 8}) {
      EXPECT_EQ(partBegin(count, parts, 0), 0);
      EXPECT_EQ(partBegin(count, parts, parts), count);
      for (int p = 0; p < parts; ++p) {
        const int64_t size = partBegin(count, parts, p + 1) - partBegin(count, parts, p);
        EXPECT_GE(size, count / parts);
        EXPECT_LE(size, count / parts + 1);
      }
    }
  }
  EXPECT_EQ(partsForTriangles(kMinParallelTriangles - 1), 1);
  EXPECT_GE(partsForTriangles(kMinParallelTriangles), 1);
  EXPECT_LE(partsForTriangles(int64_t{1} << 40), kMaxParts);
}

TEST(SceneFill, PartsFollowTheCoresThisThreadMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(platform::usableCores(),
            std::min<int>(CPU_COUNT(&all), std::thread::hardware_concurrency()));
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(platform::usableCores(), 1);
  EXPECT_EQ(partsForTriangles(int64_t{1} << 30), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

TEST(SceneFill, PiecesOfListsLaidEndToEnd) {
  // Lists of 3, 0, 4 and 2 items.
  const std::vector<int64_t> starts = {0, 3, 3, 7, 9};
  struct Case {
    int64_t from, to;
    std::vector<std::array<int64_t, 3>> pieces;  // list, first, last
  };
  const Case cases[] = {
      {0, 9, {{0, 0, 3}, {2, 0, 4}, {3, 0, 2}}},
      {2, 4, {{0, 2, 3}, {2, 0, 1}}},
      {3, 7, {{2, 0, 4}}},
      {8, 9, {{3, 1, 2}}},
      {5, 5, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::array<int64_t, 3>> got;
    forEachPiece(starts, c.from, c.to, [&](size_t k, int64_t first, int64_t last) {
      got.push_back({static_cast<int64_t>(k), first, last});
    });
    EXPECT_EQ(got, c.pieces) << c.from << " to " << c.to;
  }
}

}  // namespace
