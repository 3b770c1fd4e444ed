// Model import against assimp's own read of the same file: a grid of about 1M triangles written
// as OBJ and as binary glTF, read back to back with ReadFile (the same post-processing the
// importer asks for) and with importModel, which reads in a child process; peak memory of
// each import in a fresh process against what assimp's scene and the output arrays hold.
//
//   bench_import FOLDER [TRIANGLES]   writes the models into FOLDER once, prints the figures
//   bench_import --peak MODEL         prints the peak bytes one import adds
//   bench_import --time MODEL         prints the seconds of one import
//   bench_import --time-here MODEL    the same, the import run in this process
#include <assimp/scene.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "bench/figures.h"
#include "import/assimp_read.h"
#include "import/model_import.h"
#include "platform/child_process.h"

namespace {

constexpr int kRounds = 5;
constexpr int64_t kDefaultTriangles = 1'000'000;

struct Grid {
  int side = 0;  // quads per side
  std::vector<float> positions, normals, uvs;
  std::vector<uint32_t> indices;
};

// A gently waved square of side x side quads, two triangles each.
Grid makeGrid(int64_t triangles) {
  Grid g;
  g.side = static_cast<int>(std::ceil(std::sqrt(triangles / 2.0)));
  const int n = g.side + 1;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float fx = static_cast<float>(x) / g.side, fy = static_cast<float>(y) / g.side;
      g.positions.insert(g.positions.end(),
                         {fx * 100, 2 * std::sin(fx * 20) * std::cos(fy * 20), fy * 100});
      g.normals.insert(g.normals.end(), {0, 1, 0});
      g.uvs.insert(g.uvs.end(), {fx, fy});
    }
  for (int y = 0; y < g.side; ++y)
    for (int x = 0; x < g.side; ++x) {
      const uint32_t a = y * n + x, b = a + 1, c = a + n, d = c + 1;
      g.indices.insert(g.indices.end(), {a, c, b, b, c, d});
    }
  return g;
}

void writeObj(const Grid& g, const std::string& path) {
  std::ofstream out(path);
  char line[128];
  const size_t vertices = g.positions.size() / 3;
  for (size_t i = 0; i < vertices; ++i) {
    std::snprintf(line, sizeof line, "v %.5f %.5f %.5f\nvt %.5f %.5f\nvn 0 1 0\n",
                  g.positions[3 * i], g.positions[3 * i + 1], g.positions[3 * i + 2], g.uvs[2 * i],
                  g.uvs[2 * i + 1]);
    out << line;
  }
  for (size_t t = 0; t < g.indices.size(); t += 3) {
    const uint32_t a = g.indices[t] + 1, b = g.indices[t + 1] + 1, c = g.indices[t + 2] + 1;
    std::snprintf(line, sizeof line, "f %u/%u/%u %u/%u/%u %u/%u/%u\n", a, a, a, b, b, b, c, c, c);
    out << line;
  }
}

template <class T>
void append(std::vector<uint8_t>& out, const std::vector<T>& values) {
  const auto* p = reinterpret_cast<const uint8_t*>(values.data());
  out.insert(out.end(), p, p + values.size() * sizeof(T));
}

void put32(std::ofstream& out, uint32_t v) {
  out.write(reinterpret_cast<const char*>(&v), 4);
}

void writeGlb(const Grid& g, const std::string& path) {
  std::vector<uint8_t> bin;
  append(bin, g.positions);
  append(bin, g.normals);
  append(bin, g.uvs);
  append(bin, g.indices);
  const size_t p = g.positions.size() * 4, n = g.normals.size() * 4, u = g.uvs.size() * 4;
  const size_t count = g.positions.size() / 3;
  const auto view = [](size_t offset, size_t length) {
    return "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
           ",\"byteLength\":" + std::to_string(length) + "}";
  };
  std::string json =
      "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
      "\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0,"
      "\"NORMAL\":1,\"TEXCOORD_0\":2},\"indices\":3}]}],\"buffers\":[{\"byteLength\":" +
      std::to_string(bin.size()) + "}],\"bufferViews\":[" + view(0, p) + "," + view(p, n) + "," +
      view(p + n, u) + "," + view(p + n + u, g.indices.size() * 4) +
      "],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":" +
      std::to_string(count) +
      ",\"type\":\"VEC3\",\"min\":[0,-2,0],\"max\":[100,2,100]},{\"bufferView\":1,"
      "\"componentType\":5126,\"count\":" +
      std::to_string(count) +
      ",\"type\":\"VEC3\"},{\"bufferView\":2,\"componentType\":5126,\"count\":" +
      std::to_string(count) +
      ",\"type\":\"VEC2\"},{\"bufferView\":3,\"componentType\":5125,"
      "\"count\":" +
      std::to_string(g.indices.size()) + ",\"type\":\"SCALAR\"}]}";
  while (json.size() % 4) json += ' ';
  std::ofstream out(path, std::ios::binary);
  put32(out, 0x46546C67);
  put32(out, 2);
  put32(out, static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  put32(out, static_cast<uint32_t>(json.size()));
  put32(out, 0x4E4F534A);
  out.write(json.data(), static_cast<std::streamsize>(json.size()));
  put32(out, static_cast<uint32_t>(bin.size()));
  put32(out, 0x004E4942);
  out.write(reinterpret_cast<const char*>(bin.data()), static_cast<std::streamsize>(bin.size()));
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Bytes assimp's scene holds for its meshes: vertices, their attributes and the faces.
int64_t assimpSceneBytes(const aiScene& scene) {
  int64_t bytes = 0;
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh& mesh = *scene.mMeshes[m];
    int64_t perVertex = sizeof(aiVector3D) * (1 + (mesh.mNormals ? 1 : 0));
    for (unsigned c = 0; c < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++c)
      if (mesh.mTextureCoords[c]) perVertex += sizeof(aiVector3D);
    bytes += perVertex * mesh.mNumVertices;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f)
      bytes += sizeof(aiFace) + sizeof(unsigned) * mesh.mFaces[f].mNumIndices;
  }
  return bytes;
}

// ReadFile and the release of its scene, as an import also releases it.
double readSeconds(const std::string& path, int64_t* sceneBytes) {
  const double start = now();
  {
    Assimp::Importer importer;
    std::vector<std::string> warnings;
    std::string error;
    const aiScene* scene = readWithAssimp(importer, path, false, warnings, error);
    if (!scene) std::fprintf(stderr, "bench_import: %s: %s\n", path.c_str(), error.c_str());
    if (scene && sceneBytes) *sceneBytes = assimpSceneBytes(*scene);
  }
  return now() - start;
}

// One import as users get it (in the helper program), or in this process when `here`.
double importSeconds(const std::string& path, bool here = false) {
  const double start = now();
  const ImportResult r = here ? importModelHere(path, {}) : importModel(path, {});
  const double seconds = now() - start;
  if (!r.ok) std::fprintf(stderr, "bench_import: %s\n", r.error.c_str());
  return seconds;
}

int64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// Peak resident memory an import adds, run by --peak in a fresh process: what this process
// gained, and the importing helper's peak (a program of its own, sharing no pages with this
// one). The arrays count once: the helper wrote them, and this process has not touched them.
int64_t importPeakHere(const std::string& path) {
  const int64_t before = residentBytes();
  const ImportResult r = importModel(path, {});
  platform::waitForEndingChildren();
  rusage self{}, child{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &child);
  const int64_t own = self.ru_maxrss * int64_t{1024} - before;
  const int64_t importer = child.ru_maxrss * int64_t{1024};
  return r.ok ? own + std::max<int64_t>(importer, 0) : -1;
}

// What `self FLAG MODEL` prints: one import measured in a fresh process of this program, whose
// heap, like the viewer's, holds nothing of an earlier read's; -1 when it prints nothing.
double inFreshProcess(const std::string& self, const char* flag, const std::string& path) {
  const std::string command = "'" + self + "' " + flag + " '" + path + "'";
  std::FILE* child = popen(command.c_str(), "r");
  if (!child) return -1;
  double value = -1;
  if (std::fscanf(child, "%lf", &value) != 1) value = -1;
  pclose(child);
  return value;
}

void measure(const std::string& self, const std::string& path, const std::string& label) {
  double read = 1e30, import = 1e30, here = 1e30, warm = 1e30;
  int64_t assimpBytes = 0;
  // Back to back, best of each: all see the same page cache and the same neighbours. The
  // import users get is timed in a fresh process that never ran assimp itself, as the viewer,
  // and so is the same import without the helper; the warm one reuses this process's heap.
  for (int round = 0; round < kRounds; ++round) {
    read = std::min(read, readSeconds(path, &assimpBytes));
    const double fresh = inFreshProcess(self, "--time", path);
    if (fresh > 0) import = std::min(import, fresh);
    const double freshHere = inFreshProcess(self, "--time-here", path);
    if (freshHere > 0) here = std::min(here, freshHere);
    warm = std::min(warm, importSeconds(path, true));
  }
  const ImportResult r = importModel(path, {});
  // The grid is one our own readers take: a figure of assimp's reading it instead says so.
  const bool ours =
      importPlainObjHere(path, {}).has_value() || importPlainGlbHere(path, {}).has_value();
  printInfo("import_" + label, std::to_string(r.geometry.vertexCount / 3) + " triangles from " +
                                   std::to_string(platform::fileLength(path) >> 20) +
                                   " MiB, read by " + (ours ? "our own reader" : "assimp alone"));
  if (!ours) std::fprintf(stderr, "bench_import: %s: not read by our own reader\n", path.c_str());
  printFigure("read_" + label, read * 1000, "ms");
  printFigure("import_" + label, import * 1000, "ms");
  printRatio("import_vs_parse_" + label, import / read);
  // What the helper costs: both in a process of their own, paying for fresh pages alike.
  printFigure("import_in_process_" + label, here * 1000, "ms");
  printRatio("isolated_vs_in_process_" + label, import / here);
  printFigure("import_in_process_warm_" + label, warm * 1000, "ms");
  const int64_t needed = assimpBytes + sceneBytes(r.geometry.vertexCount);
  const auto peak = static_cast<int64_t>(inFreshProcess(self, "--peak", path));
  printFigure("import_peak_" + label, peak / 1048576.0, "MiB");
  printFigure("import_needed_" + label, needed / 1048576.0, "MiB");
  printRatio("import_memory_vs_needed_" + label, static_cast<double>(peak) / needed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_import FOLDER [TRIANGLES]\n");
    return 2;
  }
  if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) {
    std::printf("%lld\n", static_cast<long long>(importPeakHere(argv[2])));
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--time") == 0) {
    std::printf("%.6f\n", importSeconds(argv[2]));
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--time-here") == 0) {
    std::printf("%.6f\n", importSeconds(argv[2], true));
    return 0;
  }
  const std::string folder = argv[1];
  const int64_t triangles = argc > 2 ? std::atoll(argv[2]) : kDefaultTriangles;
  const std::string size = sizeLabel(triangles);
  const std::string obj = platform::joinPath(folder, "grid-" + size + ".obj");
  const std::string glb = platform::joinPath(folder, "grid-" + size + ".glb");
  if (platform::fileLength(obj) <= 0 || platform::fileLength(glb) <= 0) {
    const Grid grid = makeGrid(triangles);
    writeObj(grid, obj);
    writeGlb(grid, glb);
  }
  measure(argv[0], obj, size + "_obj");
  measure(argv[0], glb, size + "_glb");
  return 0;
}
