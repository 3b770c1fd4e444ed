#include "scene/geometry.h"

#include <limits>

#include "platform/cores.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "scene/rounding.h"

namespace {

constexpr int kVertexBytes = 12;
constexpr int32_t kTriangleVertices = 3;
constexpr int32_t kSentinelTexture = -1;
constexpr Color4 kWhite = {1.0f, 1.0f, 1.0f, 1.0f};
// From this many vertices the five files are read at once, one thread each: most of a large
// read is the kernel faulting in fresh pages, which goes as fast again on every core.
constexpr int32_t kConcurrentReadVertices = 1 << 16;

// Reads each file into its array, all of them at once for a large scene, the vertex file on
// this thread; the arrays are the same either way.
void readFiles(const GeometrySource& source, SceneGeometry& scene) {
  struct Target {
    GeometryFile file;
    void* dest;
    size_t bytes;
  };
  const Target targets[] = {{kVerticesFile, scene.vertices.data(), scene.vertices.bytes()},
                            {kNormalsFile, scene.normals.data(), scene.normals.bytes()},
                            {kColorsFile, scene.colors.data(), scene.colors.bytes()},
                            {kTexCoordsFile, scene.texCoords.data(), scene.texCoords.bytes()},
                            {kTextureIdFile, scene.textureIds.data(), scene.textureIds.bytes()}};
  const auto read = [&](int k) { source.read(targets[k].file, targets[k].dest, targets[k].bytes); };
  if (scene.vertexCount < kConcurrentReadVertices) {
    for (int k = 0; k < kGeometryFileCount; ++k) read(k);
    return;
  }
  platform::runParts(kGeometryFileCount, read);
}

}  // namespace

int32_t vertexCountForLength(int64_t bytes) {
  if (bytes <= 0) return 0;
  // Every array is addressed with int32 indices by GL and by the batch table.
  if (bytes / kVertexBytes >= std::numeric_limits<int32_t>::max()) return -1;
  return roundToInt32(static_cast<double>(bytes) / kVertexBytes);
}

int64_t sceneBytes(int64_t vertices) {
  if (vertices <= 0) return 0;
  int64_t record = 0;
  for (int f = 0; f < kGeometryFileCount; ++f) record += kGeometryRecordBytes[f];
  // texCoords holds a whole Vec3 per vertex, of which the file fills two floats.
  record += sizeof(Vec3) - kGeometryRecordBytes[kTexCoordsFile];
  return vertices * record + (vertices + 1) * static_cast<int64_t>(sizeof(DrawBatch));
}

std::string sceneSizeProblem(int64_t vertices, uint64_t memoryBytes) {
  if (vertices > kMaxSceneVertices)
    return std::to_string(vertices) + " vertices: a scene holds at most " +
           std::to_string(kMaxSceneVertices);
  const int64_t bytes = sceneBytes(vertices);
  if (memoryBytes > 0 && static_cast<uint64_t>(bytes) > memoryBytes)
    return std::to_string(vertices) + " vertices need " + std::to_string(bytes >> 20) +
           " MiB, more than this machine's " + std::to_string(memoryBytes >> 20) + " MiB";
  return {};
}

size_t batchCapacity(int32_t vertexCount) {
  return vertexCount > 0 ? static_cast<size_t>(vertexCount) + 1 : 0;
}

void buildBatches(SceneGeometry& scene) {
  const int32_t n = scene.vertexCount;
  DrawBatch* batches = scene.batches.data();
  const int32_t* ids = scene.textureIds.data();
  Color4* colors = scene.colors.data();
  int32_t i = 0;
  batches[0].texture = kSentinelTexture;
  for (int32_t j = 0; j < n; ++j) {
    colors[j] = kWhite;
    if (batches[i].texture != ids[j]) {
      ++i;
      batches[i].first = j;
    }
    batches[i].texture = ids[j];
    batches[i].count += 1;
  }
  scene.batchCount = i;
}

SceneGeometry allocateScene(int32_t n) {
  SceneGeometry scene;
  if (n <= 0) return scene;
  const size_t count = static_cast<size_t>(n);
  scene.vertices = ZeroedArray<Vec3>::allocate(count);
  scene.normals = ZeroedArray<Vec3>::allocate(count);
  scene.colors = ZeroedArray<Color4>::allocate(count);
  scene.texCoords = ZeroedArray<Vec3>::allocate(count);
  scene.textureIds = ZeroedArray<int32_t>::allocate(count);
  scene.batches = ZeroedArray<DrawBatch>::allocate(batchCapacity(n));
  if (scene.vertices.empty() || scene.normals.empty() || scene.colors.empty() ||
      scene.texCoords.empty() || scene.textureIds.empty() || scene.batches.empty())
    return SceneGeometry{};
  scene.vertexCount = n;
  return scene;
}

SceneGeometry loadSceneGeometry(const GeometrySource& source, std::string& problem) {
  SceneGeometry scene;
  problem.clear();

  const int64_t length = source.length(kVerticesFile);
  if (length < 0) {
    problem = length == platform::kNotAFile ? "not a regular file" : "file not found";
    return scene;
  }
  const int32_t n = vertexCountForLength(length);
  if (n < 0) {
    problem = "too large (" + std::to_string(length) + " bytes)";
    return scene;
  }
  if (n == 0) {
    problem = length == 0 ? std::string("empty file")
                          : "too short for a vertex (" + std::to_string(length) + " of 12 bytes)";
    return scene;
  }

  // As the scene tool does before it writes a scene: the arrays must fit the machine.
  if (const std::string tooLarge = sceneSizeProblem(n, platform::physicalMemoryBytes());
      !tooLarge.empty()) {
    problem = "too large (" + std::to_string(length) + " bytes): " + tooLarge;
    return scene;
  }
  scene = allocateScene(n);
  if (scene.vertexCount == 0) {
    problem = "out of memory for " + std::to_string(n) + " vertices";
    return scene;
  }

  // One block read per file straight into its array; a short or missing file leaves zeros.
  readFiles(source, scene);

  buildBatches(scene);
  if (n < kTriangleVertices) {
    problem = "too short for a triangle (" + std::to_string(length) + " of " +
              std::to_string(kTriangleVertices * kVertexBytes) + " bytes): nothing to draw";
  }
  return scene;
}

GeometrySource folderSource(const std::string& folder) {
  GeometrySource source;
  source.length = [folder](GeometryFile file) {
    return platform::fileLength(platform::joinPath(folder, kGeometryFileNames[file]));
  };
  source.read = [folder](GeometryFile file, void* dest, size_t capacity) -> size_t {
    const int64_t got =
        platform::readBlock(platform::joinPath(folder, kGeometryFileNames[file]), dest, capacity);
    return got > 0 ? static_cast<size_t>(got) : 0;
  };
  return source;
}
