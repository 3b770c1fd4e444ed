#include "import/assimp_read.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/MemoryIOWrapper.h>
#include <assimp/commonMetaData.h>
#include <assimp/postprocess.h>

#include <algorithm>
#include <assimp/DefaultLogger.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/LogStream.hpp>
#include <cstring>
#include <unordered_set>

#include "platform/memory.h"
#include "platform/text.h"

const unsigned kImportSteps = aiProcess_Triangulate | aiProcess_SortByPType |
                              aiProcess_PreTransformVertices | aiProcess_GenSmoothNormals |
                              aiProcess_FlipWindingOrder | aiProcess_ValidateDataStructure;

namespace {

// Edges sharper than this keep a crease when normals are made.
constexpr float kSmoothingAngle = 80.0f;

// Text assimp leaves in a message where its authors meant to write one.
constexpr const char* kPlaceholders[] = {"<add reason>"};

// The Blender reader's note for each field a file of another Blender version lacks: said once
// for them all, with the fields named.
constexpr const char* kMissingBlenderField = "BlendDNA: Did not find a field named ";

// The most of assimp's different messages a read keeps.
constexpr size_t kMostWarnings = 100;

// assimp's warnings and errors, one line each, without its "Warn,  T0: " prefix, and each once.
class WarningStream : public Assimp::LogStream {
 public:
  explicit WarningStream(std::vector<std::string>& sink) : sink_(sink) {}
  ~WarningStream() override {
    sayMissingFields();
    if (unsaid_ > 0) sink_.push_back(std::to_string(unsaid_) + " more messages not shown");
  }
  void write(const char* message) override {
    std::string line = message;
    const size_t colon = line.find(": ");
    if (colon != std::string::npos && colon < 16) line.erase(0, colon + 2);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    line = dropPlaceholders(platform::printableText(line));
    if (line.rfind(kMissingBlenderField, 0) == 0) {
      const std::string field = line.substr(std::strlen(kMissingBlenderField));
      if (std::find(missingFields_.begin(), missingFields_.end(), field) == missingFields_.end())
        missingFields_.push_back(field);
      return;
    }
    // A broken file can make assimp say millions of different things: each is looked up once,
    // and past kMostWarnings only counted.
    if (line.empty() || said_.count(line)) return;
    if (said_.size() == kMostWarnings) {
      ++unsaid_;
      return;
    }
    said_.insert(line);
    sink_.push_back(line);
  }

 private:
  static std::string dropPlaceholders(std::string line) {
    for (const char* placeholder : kPlaceholders)
      for (size_t at; (at = line.find(placeholder)) != std::string::npos;)
        line.erase(at, std::strlen(placeholder));
    const size_t end = line.find_last_not_of(" :,;");
    line.erase(end == std::string::npos ? 0 : end + 1);
    return line;
  }
  void sayMissingFields() {
    if (missingFields_.empty()) return;
    std::string line = "a Blender file of another version than the reader knows: " +
                       std::to_string(missingFields_.size()) + " fields not found (";
    for (size_t i = 0; i < missingFields_.size(); ++i) line += (i ? ", " : "") + missingFields_[i];
    sink_.push_back(line + ")");
    missingFields_.clear();
  }
  std::vector<std::string>& sink_;
  std::unordered_set<std::string> said_;    // the lines in sink_
  size_t unsaid_ = 0;                       // messages past kMostWarnings
  std::vector<std::string> missingFields_;  // "`name` in structure `S`", in order
};

// assimp's logger is one per process; it exists only while one import runs.
class LogCapture {
 public:
  explicit LogCapture(std::vector<std::string>& sink) {
    Assimp::DefaultLogger::create(nullptr, Assimp::Logger::NORMAL, 0);
    Assimp::DefaultLogger::get()->attachStream(new WarningStream(sink),
                                               Assimp::Logger::Warn | Assimp::Logger::Err);
  }
  ~LogCapture() { Assimp::DefaultLogger::kill(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
};

// One file's bytes held in memory, in place of what it holds; the disk for every other file
// when `disk`, else no other file (a model in memory cannot reach the disk).
class InPlaceSystem : public Assimp::DefaultIOSystem {
 public:
  InPlaceSystem(InPlaceFile file, InPlaceFile beside, bool disk)
      : file_(std::move(file)), beside_(std::move(beside)), disk_(disk) {}
  bool Exists(const char* file) const override {
    return inPlace(file) || (disk_ && Assimp::DefaultIOSystem::Exists(file));
  }
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* file, const char* mode) override {
    const InPlaceFile* f = inPlace(file);
    if (!f) return disk_ ? Assimp::DefaultIOSystem::Open(file, mode) : nullptr;
    if (std::strchr(mode, 'w')) return nullptr;
    return new Assimp::MemoryIOStream(f->data, f->size);
  }
  void Close(Assimp::IOStream* stream) override { delete stream; }

 private:
  const InPlaceFile* inPlace(const char* name) const {
    if (file_.name == name) return &file_;
    return !beside_.name.empty() && beside_.name == name ? &beside_ : nullptr;
  }

  InPlaceFile file_, beside_;
  bool disk_;
};

void configure(Assimp::Importer& importer, bool points) {
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                              aiPrimitiveType_LINE | (points ? 0 : aiPrimitiveType_POINT));
  importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, kSmoothingAngle);
}

// Why assimp's post-processing cannot be given this scene: a face with no corners, or one that
// names a vertex the mesh lacks. Empty when it can.
std::string brokenFaces(const aiScene& scene) {
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh* mesh = scene.mMeshes[m];
    if (!mesh || (mesh->mNumFaces > 0 && !mesh->mFaces) ||
        (mesh->mNumVertices > 0 && !mesh->mVertices))
      return "mesh " + std::to_string(m) + " is incomplete";
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices == 0 || !face.mIndices)
        return "mesh " + std::to_string(m) + ", face " + std::to_string(f) + " has no corners";
      for (unsigned k = 0; k < face.mNumIndices; ++k)
        if (face.mIndices[k] >= mesh->mNumVertices)
          return "mesh " + std::to_string(m) + ", face " + std::to_string(f) + " uses vertex " +
                 std::to_string(face.mIndices[k]) + " of " + std::to_string(mesh->mNumVertices);
    }
  }
  return {};
}

// A mesh of vertices and no faces is a point cloud: each vertex becomes a face of one corner,
// which is how assimp's steps and our planning know points.
void givePointsFaces(aiScene& scene) {
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    aiMesh* mesh = scene.mMeshes[m];
    if (!mesh || mesh->mNumFaces > 0 || mesh->mNumVertices == 0 || !mesh->mVertices) continue;
    mesh->mFaces = new aiFace[mesh->mNumVertices];
    mesh->mNumFaces = mesh->mNumVertices;
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      mesh->mFaces[v].mNumIndices = 1;
      mesh->mFaces[v].mIndices = new unsigned[1]{v};
    }
    mesh->mPrimitiveTypes = aiPrimitiveType_POINT;
  }
}

// How many nodes under `node` name mesh `mesh`, and whether one of them, or a node above it,
// has a transform other than the identity.
void countPlacements(const aiNode& node, unsigned mesh, bool moved, unsigned& named,
                     bool& anyMoved) {
  moved = moved || !node.mTransformation.IsIdentity();
  for (unsigned k = 0; k < node.mNumMeshes; ++k) {
    if (node.mMeshes[k] != mesh) continue;
    ++named;
    anyMoved = anyMoved || moved;
  }
  for (unsigned c = 0; c < node.mNumChildren; ++c)
    if (node.mChildren[c]) countPlacements(*node.mChildren[c], mesh, moved, named, anyMoved);
}

bool holdsFacesOrPoints(const aiScene& scene) {
  for (unsigned m = 0; m < scene.mNumMeshes; ++m)
    if (scene.mMeshes[m]->mNumFaces > 0) return true;
  return false;
}

const aiScene* read(Assimp::Importer& importer, const std::string& path, bool points,
                    std::vector<std::string>& warnings, std::string& error,
                    const std::function<void(const aiScene&)>& beforeSteps = {}) {
  LogCapture capture(warnings);
  configure(importer, points);
  // Read, check the faces, then post-process: assimp's steps assert on faces they cannot take.
  const aiScene* scene = importer.ReadFile(path, 0);
  // The scene is the importer's until it is post-processed; adding faces is what a step does.
  if (scene && points) givePointsFaces(*const_cast<aiScene*>(scene));
  std::string broken = scene ? brokenFaces(*scene) : std::string();
  if (scene && points && broken.empty() && !holdsFacesOrPoints(*scene))
    broken = "neither faces nor points to draw";
  if (!broken.empty()) {
    error = broken;
    return nullptr;
  }
  if (scene && beforeSteps) beforeSteps(*scene);
  if (scene) scene = importer.ApplyPostProcessing(importStepsFor(*scene));
  if (!scene) {
    error = importer.GetErrorString();
    if (error.empty()) error = "assimp cannot read it";
    // The error that stopped the read is the failure, not a warning as well.
    warnings.erase(std::remove(warnings.begin(), warnings.end(), error), warnings.end());
  }
  return scene;
}

}  // namespace

unsigned importStepsFor(const aiScene& scene) {
  if (scene.mNumMeshes != 1 || !scene.mRootNode) return kImportSteps;
  unsigned named = 0;
  bool anyMoved = false;
  countPlacements(*scene.mRootNode, 0, false, named, anyMoved);
  // Applying the node's transform to a mesh that is where it is copies it, at a cost of some
  // 35 ms for a million triangles.
  return named == 1 && !anyMoved ? kImportSteps & ~aiProcess_PreTransformVertices : kImportSteps;
}

UpAxis upAxisOfFile(const aiScene& scene) {
  const aiMetadata* meta = scene.mMetaData;
  int32_t axis = -1, sign = 1;
  aiString format;
  if (meta && meta->Get("UpAxis", axis) && axis >= 0 && axis <= 2) {
    if (!meta->Get("UpAxisSign", sign)) sign = 1;
    constexpr UpAxis kPlus[] = {UpAxis::kPosX, UpAxis::kPosY, UpAxis::kPosZ};
    constexpr UpAxis kMinus[] = {UpAxis::kNegX, UpAxis::kNegY, UpAxis::kNegZ};
    return sign < 0 ? kMinus[axis] : kPlus[axis];
  }
  // Blender models stand on its ground plane, z = 0, and its reader leaves them so.
  if (meta && meta->Get(AI_METADATA_SOURCE_FORMAT, format) &&
      std::strstr(format.C_Str(), "Blender") != nullptr)
    return UpAxis::kPosZ;
  return UpAxis::kPosY;
}

uint64_t defaultReadBudget(uint64_t bytes) {
  constexpr uint64_t kBase = uint64_t{1} << 30;
  constexpr uint64_t kPerFileByte = 64;
  const uint64_t half = platform::physicalMemoryBytes() / 2;
  const uint64_t want =
      bytes > (UINT64_MAX - kBase) / kPerFileByte ? UINT64_MAX : kBase + kPerFileByte * bytes;
  return half > 0 ? std::min(want, half) : want;
}

const aiScene* readWithAssimp(Assimp::Importer& importer, const std::string& path, bool points,
                              std::vector<std::string>& warnings, std::string& error) {
  return read(importer, path, points, warnings, error);
}

const aiScene* readWithAssimp(Assimp::Importer& importer, const uint8_t* data, size_t size,
                              const std::string& name, bool points,
                              std::vector<std::string>& warnings, std::string& error) {
  return readWithAssimpInPlaceOf(importer, name, data, size, false, points, warnings, error);
}

const aiScene* readWithAssimpInPlaceOf(Assimp::Importer& importer, const std::string& name,
                                       const uint8_t* data, size_t size, bool otherFiles,
                                       bool points, std::vector<std::string>& warnings,
                                       std::string& error,
                                       const std::function<void(const aiScene&)>& beforeSteps,
                                       const InPlaceFile& beside) {
  importer.SetIOHandler(new InPlaceSystem({name, data, size}, beside, otherFiles));
  return read(importer, name, points, warnings, error, beforeSteps);
}
