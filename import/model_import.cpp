#include "import/model_import.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "import/assimp_read.h"
#include "import/assimp_traps.h"
#include "import/material_images.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "scene/texture_loader.h"
#include "tools/vec_math.h"

namespace {

bool isFinite(const aiVector3D& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A triangle the scene can hold: three corners that exist, at finite positions.
bool usableTriangle(const aiMesh& mesh, const aiFace& face) {
  if (face.mNumIndices != 3 || !face.mIndices) return false;
  for (int k = 0; k < 3; ++k)
    if (face.mIndices[k] >= mesh.mNumVertices || !isFinite(mesh.mVertices[face.mIndices[k]]))
      return false;
  return true;
}

// What goes where, worked out before anything is allocated.
struct Plan {
  std::vector<unsigned> materials;  // assimp's material indices, in order of first use
  std::vector<int> slotOfMaterial;  // by position in `materials`
  std::vector<unsigned> meshes;     // meshes with triangles, by slot, in file order within one
  std::vector<int> slotOfMesh;      // by mesh index
  std::vector<bool> allUsable;      // by mesh index: every face a triangle the scene can hold
  Bounds box;                       // of every corner of those triangles, as the file has it
  int64_t triangles = 0;
  int64_t dropped = 0;  // faces that are not triangles the scene can hold
};

int64_t countTriangles(const aiMesh& mesh, Plan& plan) {
  if (!mesh.mVertices || !mesh.mFaces) return 0;
  int64_t usable = 0;
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    const aiFace& face = mesh.mFaces[f];
    if (!usableTriangle(mesh, face)) {
      plan.dropped += face.mNumIndices >= 3;
      continue;
    }
    ++usable;
    for (int k = 0; k < 3; ++k) {
      const aiVector3D& p = mesh.mVertices[face.mIndices[k]];
      plan.box.add({p.x, p.y, p.z});
    }
  }
  return usable;
}

Plan planScene(const aiScene& scene, const ImportOptions& options,
               std::vector<std::string>& warnings) {
  Plan plan;
  std::vector<int64_t> trianglesOfMesh(scene.mNumMeshes, 0);
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const int64_t dropped = plan.dropped;
    trianglesOfMesh[m] = countTriangles(*scene.mMeshes[m], plan);
    plan.allUsable.push_back(plan.dropped == dropped &&
                             trianglesOfMesh[m] == scene.mMeshes[m]->mNumFaces);
    plan.triangles += trianglesOfMesh[m];
    const unsigned material = scene.mMeshes[m]->mMaterialIndex;
    if (trianglesOfMesh[m] > 0 &&
        std::find(plan.materials.begin(), plan.materials.end(), material) == plan.materials.end())
      plan.materials.push_back(material);
  }
  std::vector<std::string> names;
  for (unsigned material : plan.materials) names.push_back(materialName(scene, material));
  plan.slotOfMaterial = assignSlots(names, options.rules, warnings);
  plan.slotOfMesh.assign(scene.mNumMeshes, -1);
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    if (trianglesOfMesh[m] == 0) continue;
    const auto at =
        std::find(plan.materials.begin(), plan.materials.end(), scene.mMeshes[m]->mMaterialIndex);
    plan.slotOfMesh[m] = plan.slotOfMaterial[at - plan.materials.begin()];
    plan.meshes.push_back(m);
  }
  std::stable_sort(plan.meshes.begin(), plan.meshes.end(),
                   [&](unsigned a, unsigned b) { return plan.slotOfMesh[a] < plan.slotOfMesh[b]; });
  return plan;
}

Vec3 toVec3(const aiVector3D& v) {
  return {v.x, v.y, v.z};
}

// A mesh's vertices placed in the scene and its normals turned with them, once per vertex.
struct PlacedMesh {
  std::vector<Vec3> positions, normals;
};

void placeMesh(const aiMesh& mesh, const Placement& placement, PlacedMesh& out) {
  out.positions.resize(mesh.mNumVertices);
  out.normals.assign(mesh.mNumVertices, Vec3{0, 0, 0});
  for (unsigned i = 0; i < mesh.mNumVertices; ++i)
    out.positions[i] = place(placement, toVec3(mesh.mVertices[i]));
  if (mesh.mNormals)
    for (unsigned i = 0; i < mesh.mNumVertices; ++i)
      out.normals[i] = normalize(rotate(placement.turn, toVec3(mesh.mNormals[i])));
}

// Writes one triangle at vertex `v`, turned so the viewer keeps the side its normals face.
void writeTriangle(const aiFace& face, const PlacedMesh& placed, const aiVector3D* uv, int32_t slot,
                   SceneGeometry& g, int32_t v) {
  unsigned idx[3] = {face.mIndices[0], face.mIndices[1], face.mIndices[2]};
  const Vec3* p = placed.positions.data();
  const Vec3* n = placed.normals.data();
  // Clockwise seen from the front, the winding's normal points away from where normals point.
  Vec3 winding = cross(sub(p[idx[1]], p[idx[0]]), sub(p[idx[2]], p[idx[0]]));
  if (dot(winding, add(add(n[idx[0]], n[idx[1]]), n[idx[2]])) > 0) {
    std::swap(idx[1], idx[2]);
    winding = sub(Vec3{0, 0, 0}, winding);
  }
  const Vec3 flat = normalize(sub(Vec3{0, 0, 0}, winding));
  float* texCoords = reinterpret_cast<float*>(g.texCoords.data()) + 2 * static_cast<size_t>(v);
  for (int k = 0; k < 3; ++k, ++v) {
    const Vec3 normal = n[idx[k]];
    g.vertices[v] = p[idx[k]];
    g.normals[v] = normal.x != 0 || normal.y != 0 || normal.z != 0 ? normal : flat;
    texCoords[2 * k] = uv ? uv[idx[k]].x : 0.0f;
    texCoords[2 * k + 1] = uv ? uv[idx[k]].y : 0.0f;
    g.textureIds[v] = slot;
  }
}

void fillGeometry(const aiScene& scene, const Plan& plan, const ImportOptions& options,
                  SceneGeometry& g) {
  const Placement placement = placeModel(options.up, options.fit, plan.box, kFitSize);
  PlacedMesh placed;
  int32_t v = 0;
  for (unsigned m : plan.meshes) {
    const aiMesh& mesh = *scene.mMeshes[m];
    placeMesh(mesh, placement, placed);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      if (!plan.allUsable[m] && !usableTriangle(mesh, mesh.mFaces[f])) continue;
      writeTriangle(mesh.mFaces[f], placed, mesh.mTextureCoords[0], plan.slotOfMesh[m], g, v);
      v += 3;
    }
  }
  buildBatches(g);
}

// One image per slot in use: that of the slot's first material with one, else its colour.
void makeSlotImages(const aiScene& scene, const Plan& plan, const std::string& model,
                    const std::string& folder, ImportResult& out) {
  std::vector<int> slots = plan.slotOfMaterial;
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  for (int slot : slots) {
    SlotImage image;
    image.slot = slot;
    for (size_t i = 0; i < plan.materials.size(); ++i) {
      if (plan.slotOfMaterial[i] != slot) continue;
      image.materials.push_back(materialName(scene, plan.materials[i]));
      if (image.materials.size() == 1)
        image.image =
            materialTexture(scene, plan.materials[i], model, folder, image.source, out.warnings);
    }
    if (image.materials.size() > 1)
      out.warnings.push_back(model + ": slot " + std::to_string(slot) + " holds one texture, " +
                             image.source + ", for " + std::to_string(image.materials.size()) +
                             " materials");
    out.images.push_back(std::move(image));
  }
}

ImportResult convert(const aiScene* scene, const std::string& model, const std::string& folder,
                     const ImportOptions& options, ImportResult out) {
  Plan plan = planScene(*scene, options, out.warnings);
  if (plan.triangles == 0) {
    out.error = model + ": no faces to import";
    return out;
  }
  if (plan.dropped > 0)
    out.warnings.push_back(model + ": left out " + std::to_string(plan.dropped) +
                           (plan.dropped == 1 ? " face" : " faces") +
                           " with corners missing or at positions that are not numbers");
  const int64_t vertices = 3 * plan.triangles;
  const std::string tooLarge = sceneSizeProblem(vertices, platform::physicalMemoryBytes());
  if (!tooLarge.empty()) {
    out.error = model + ": too large for a scene: " + tooLarge;
    return out;
  }
  out.geometry = allocateScene(static_cast<int32_t>(vertices));
  if (out.geometry.vertexCount == 0) {
    out.error = model + ": out of memory for " + std::to_string(vertices) + " vertices";
    return out;
  }
  fillGeometry(*scene, plan, options, out.geometry);
  makeSlotImages(*scene, plan, model, folder, out);
  out.ok = true;
  return out;
}

// assimp reads a file named .off as OFF whatever it starts with.
bool namedOff(const std::string& name) {
  std::string extension = std::filesystem::path(name).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".off";
}

// Why the model at `path` (of `length` bytes) must not reach assimp; empty when it may.
std::string fileTrap(const std::string& path, int64_t length) {
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<int64_t>(length, kTrapSniffBytes)));
  const int64_t head = platform::readBlock(path, bytes.data(), bytes.size());
  if (head < 0) return {};
  const std::string claim = headerTrap(bytes.data(), static_cast<size_t>(head), length);
  const bool collada = looksLikeCollada(bytes.data(), static_cast<size_t>(head));
  const bool off = looksLikeOff(bytes.data(), static_cast<size_t>(head)) || namedOff(path);
  if (!claim.empty() || (!collada && !off)) return claim;
  bytes.resize(static_cast<size_t>(length));
  const int64_t got = platform::readBlock(path, bytes.data(), bytes.size());
  if (got < 0) return {};
  return collada ? colladaTrap(bytes.data(), static_cast<size_t>(got))
                 : offTrap(bytes.data(), static_cast<size_t>(got));
}

// assimp's own warnings, each naming the model.
void nameWarnings(const std::string& model, std::vector<std::string>& warnings) {
  for (std::string& w : warnings) w = model + ": " + w;
}

}  // namespace

ImportResult importModel(const std::string& path, const ImportOptions& options) {
  ImportResult out;
  const int64_t length = platform::fileLength(path);
  if (length < 0) {
    out.error =
        path + ": " + (length == platform::kNotAFile ? "not a regular file" : "no such file");
    return out;
  }
  const std::string trap = fileTrap(path, length);
  if (!trap.empty()) {
    out.error = path + ": " + trap;
    return out;
  }
  Assimp::Importer importer;
  std::string why;
  const uint64_t budget = options.readBudget ? options.readBudget : defaultReadBudget(length);
  const aiScene* scene = readWithAssimp(importer, path, budget, out.warnings, why);
  nameWarnings(path, out.warnings);
  if (!scene) {
    out.error = path + ": " + why;
    return out;
  }
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return convert(scene, path, folder.empty() ? "." : folder, options, std::move(out));
}

ImportResult importModelFromMemory(const uint8_t* data, size_t size, const std::string& name,
                                   const ImportOptions& options) {
  ImportResult out;
  if (size == 0) {
    out.error = name + ": empty file";
    return out;
  }
  out.error = headerTrap(data, size, static_cast<int64_t>(size));
  if (out.error.empty() && looksLikeCollada(data, size)) out.error = colladaTrap(data, size);
  if (out.error.empty() && (looksLikeOff(data, size) || namedOff(name)))
    out.error = offTrap(data, size);
  if (!out.error.empty()) {
    out.error = name + ": " + out.error;
    return out;
  }
  Assimp::Importer importer;
  std::string why;
  const uint64_t budget = options.readBudget ? options.readBudget : defaultReadBudget(size);
  const aiScene* scene = readWithAssimp(importer, data, size, name, budget, out.warnings, why);
  nameWarnings(name, out.warnings);
  if (!scene) {
    out.error = name + ": " + why;
    return out;
  }
  return convert(scene, name, "", options, std::move(out));
}
