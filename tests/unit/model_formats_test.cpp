// One cube of two materials, written by assimp's own exporter in each format family and read
// back by the importer: the same triangles, normals, texture coordinates and slots come out.
#include <assimp/material.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <assimp/Exporter.hpp>
#include <cstring>
#include <memory>

#include "import/model_import.h"
#include "tests/support/model_files.h"

namespace {

struct CubeFace {
  Vec3 n, u, v;  // u x v = n: the corners (-1,-1) (1,-1) (1,1) (-1,1) run counter-clockwise
  bool brick;    // sides are brick (an image), top and bottom stone (a colour)
};
constexpr CubeFace kFaces[] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, true},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, true},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, true},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, true},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, false}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, false},
};
constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
constexpr int kQuadTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};

Vec3 corner(const CubeFace& f, int c) {
  const float a = kCorners[c][0], b = kCorners[c][1];
  return {f.n.x + a * f.u.x + b * f.v.x, f.n.y + a * f.u.y + b * f.v.y,
          f.n.z + a * f.u.z + b * f.v.z};
}

aiMesh* cubeMesh(bool brick, unsigned material) {
  auto* mesh = new aiMesh;
  const unsigned triangles = brick ? 8 : 4;
  mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  mesh->mMaterialIndex = material;
  mesh->mNumVertices = 3 * triangles;
  mesh->mVertices = new aiVector3D[mesh->mNumVertices];
  mesh->mNormals = new aiVector3D[mesh->mNumVertices];
  mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
  mesh->mNumUVComponents[0] = 2;
  mesh->mNumFaces = triangles;
  mesh->mFaces = new aiFace[triangles];
  unsigned v = 0, t = 0;
  for (const CubeFace& f : kFaces) {
    if (f.brick != brick) continue;
    for (const auto& tri : kQuadTriangles) {
      aiFace& face = mesh->mFaces[t++];
      face.mNumIndices = 3;
      face.mIndices = new unsigned[3];
      for (int k = 0; k < 3; ++k, ++v) {
        const Vec3 p = corner(f, tri[k]);
        mesh->mVertices[v] = aiVector3D(p.x, p.y, p.z);
        mesh->mNormals[v] = aiVector3D(f.n.x, f.n.y, f.n.z);
        mesh->mTextureCoords[0][v] =
            aiVector3D((kCorners[tri[k]][0] + 1) / 2, (kCorners[tri[k]][1] + 1) / 2, 0);
        face.mIndices[k] = v;
      }
    }
  }
  return mesh;
}

aiMaterial* material(const char* name, const char* image, aiColor3D colour) {
  auto* m = new aiMaterial;
  const aiString n(name);
  m->AddProperty(&n, AI_MATKEY_NAME);
  m->AddProperty(&colour, 1, AI_MATKEY_COLOR_DIFFUSE);
  if (image) {
    const aiString path(image);
    m->AddProperty(&path, AI_MATKEY_TEXTURE_DIFFUSE(0));
  }
  return m;
}

std::unique_ptr<aiScene> cubeScene() {
  auto scene = std::make_unique<aiScene>();
  scene->mRootNode = new aiNode("cube");
  scene->mNumMeshes = 2;
  scene->mMeshes = new aiMesh* [2] { cubeMesh(true, 0), cubeMesh(false, 1) };
  scene->mNumMaterials = 2;
  scene->mMaterials = new aiMaterial* [2] {
    material("brick", "brick.png", {1, 1, 1}), material("stone", nullptr, {0.2f, 0.6f, 0.4f})
  };
  scene->mRootNode->mNumMeshes = 2;
  scene->mRootNode->mMeshes = new unsigned[2]{0, 1};
  return scene;
}

// What the viewer must get: each face wound the other way round (clockwise from outside),
// with the file's normals and coordinates, brick in slot 0 and stone in slot 1.
std::vector<TriangleKey> expectedCube(bool uvs, bool slots) {
  std::vector<TriangleKey> out;
  for (const CubeFace& f : kFaces)
    for (const auto& tri : kQuadTriangles) {
      TriangleKey t;
      for (int k = 0; k < 3; ++k) {
        const int c = tri[2 - k];
        t[k] = cornerKey(corner(f, c), f.n, uvs ? (kCorners[c][0] + 1) / 2 : 0,
                         uvs ? (kCorners[c][1] + 1) / 2 : 0, slots && !f.brick ? 1 : 0);
      }
      out.push_back(canonical(t));
    }
  std::sort(out.begin(), out.end());
  return out;
}

struct Format {
  const char* exporter;
  const char* file;
  bool uvs, materials;
};

}  // namespace

TEST(ModelFormats, CubeComesBackFromEveryFormatFamily) {
  // FBX as text: assimp 5.2 cannot read back the binary FBX its own exporter writes.
  const Format formats[] = {
      {"obj", "cube.obj", true, true},     {"ply", "cube.ply", true, false},
      {"stl", "cube.stl", false, false},   {"stlb", "cube.stl", false, false},
      {"gltf2", "cube.gltf", true, true},  {"glb2", "cube.glb", true, true},
      {"collada", "cube.dae", true, true}, {"fbxa", "cube.fbx", true, true},
  };
  const std::vector<uint8_t> red = {220, 40, 30, 220, 40, 30, 220, 40, 30, 220, 40, 30};
  for (const Format& f : formats) {
    TempDir dir;
    const std::vector<uint8_t> png = pngBytes(2, 2, 3, red);
    dir.write("brick.png", png);
    const std::unique_ptr<aiScene> cube = cubeScene();
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(cube.get(), f.exporter, dir.file(f.file)), AI_SUCCESS)
        << f.exporter << ": " << exporter.GetErrorString();
    ImportOptions keep;
    keep.fit = false;
    const ImportResult s = importModel(dir.file(f.file), keep);
    ASSERT_TRUE(s.ok) << f.exporter << ": " << s.error;
    // The import in a child gives what the import in this process gives, byte for byte.
    EXPECT_EQ(resultDifference(s, importModelHere(dir.file(f.file), keep)), "") << f.exporter;
    const std::vector<TriangleKey> got = sceneTriangles(s.geometry);
    const std::vector<TriangleKey> want = expectedCube(f.uvs, f.materials);
    EXPECT_TRUE(got == want) << f.exporter << ": other triangles came back:\n"
                             << describe(got) << "instead of\n"
                             << describe(want);
    ASSERT_EQ(s.images.size(), f.materials ? 2u : 1u) << f.exporter;
    if (!f.materials) continue;
    EXPECT_EQ(s.images[0].materials, std::vector<std::string>{"brick"}) << f.exporter;
    EXPECT_EQ(s.images[0].image.width, 2) << f.exporter << ": " << s.images[0].source;
    EXPECT_EQ(slotPixels(s, 0)[2], 220) << f.exporter;
    EXPECT_EQ(s.images[1].materials, std::vector<std::string>{"stone"}) << f.exporter;
    // Stone has no image: a plain texture of its colour (0.2, 0.6, 0.4) in BGR.
    EXPECT_EQ(slotPixels(s, 1)[0], 102) << f.exporter;
    EXPECT_EQ(slotPixels(s, 1)[1], 153) << f.exporter;
    EXPECT_EQ(slotPixels(s, 1)[2], 51) << f.exporter;
  }
}

TEST(ModelFormats, EmbeddedImagesComeBackFromGlbAndFbx) {
  // Top row red, green; bottom row blue, white: kept inside the file, not beside it.
  const std::vector<uint8_t> png =
      pngBytes(2, 2, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
  const struct {
    const char* exporter;
    const char* file;
  } formats[] = {{"glb2", "cube.glb"}, {"fbxa", "cube.fbx"}};
  for (const auto& f : formats) {
    std::unique_ptr<aiScene> cube = cubeScene();
    aiTexture* texture = new aiTexture;
    texture->mWidth = static_cast<unsigned>(png.size());
    texture->mHeight = 0;  // compressed: mWidth bytes of a PNG file
    std::strcpy(texture->achFormatHint, "png");
    texture->pcData = reinterpret_cast<aiTexel*>(new uint8_t[png.size()]);
    std::memcpy(texture->pcData, png.data(), png.size());
    cube->mNumTextures = 1;
    cube->mTextures = new aiTexture* [1] { texture };
    const aiString embedded("*0");
    cube->mMaterials[0]->RemoveProperty(AI_MATKEY_TEXTURE_DIFFUSE(0));
    cube->mMaterials[0]->AddProperty(&embedded, AI_MATKEY_TEXTURE_DIFFUSE(0));
    TempDir dir;
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(cube.get(), f.exporter, dir.file(f.file)), AI_SUCCESS)
        << f.exporter << ": " << exporter.GetErrorString();
    const ImportResult s = importModel(dir.file(f.file), {});
    ASSERT_TRUE(s.ok) << f.exporter << ": " << s.error;
    EXPECT_EQ(resultDifference(s, importModelHere(dir.file(f.file), {})), "") << f.exporter;
    ASSERT_FALSE(s.images.empty()) << f.exporter;
    EXPECT_TRUE(s.images[0].source.find("embedded") != std::string::npos)
        << f.exporter << ": " << s.images[0].source;
    // Bottom row first, in BGR: blue, white, then red, green.
    EXPECT_EQ(slotPixels(s, 0),
              (std::vector<uint8_t>{255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0}))
        << f.exporter;
  }
}
