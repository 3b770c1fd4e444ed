// In-process benchmarks: loading a scene against reading its bytes, drawScene against a bare
// glDrawArrays of the same arrays, and loading textures. Google Benchmark prints its table;
// the medians then come out as "bench" and "ratio" lines.
//
// usage: bench_scene [--benchmark_... flags] SCENE_DIR...
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "app/frmMain.h"
#include "bench/figures.h"
#include "render/render.h"
#include "render/scene_renderer.h"
#include "render/textures.h"
#include "tests/gl/offscreen_context.h"
#include "tests/support/temp_dir.h"
#include "tools/scene_generator.h"

namespace {

// Medians of this many runs make every figure.
constexpr int kRepetitions = 5;
// Blocks from one page up come straight from mmap: fresh zero pages, like every array of the
// viewer's single load (small ones there come from the heap's untouched top).
constexpr int kFreshPagesThreshold = 4096;

struct SceneCase {
  std::string folder;
  int32_t vertices;
  std::string label;
};

// The baseline for loading: each of the five files read with one read() into zeroed memory of
// its own length, the memory treatment the loader gets, then freed again as the loader's is.
bool readFiles(const std::string& folder) {
  void* buffers[kGeometryFileCount] = {};
  bool ok = true;
  for (int f = 0; f < kGeometryFileCount; ++f) {
    const std::string path = platform::joinPath(folder, kGeometryFileNames[f]);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      if (fd >= 0) ::close(fd);
      ok = false;
      continue;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    buffers[f] = std::calloc(size, 1);
    ok = ok && buffers[f] && ::read(fd, buffers[f], size) == static_cast<ssize_t>(size);
    benchmark::DoNotOptimize(buffers[f]);
    ::close(fd);
  }
  for (void* b : buffers) std::free(b);
  return ok;
}

// Every figure is taken with the files in the page cache. Read through one static buffer, so
// that the heap stays untouched before the loads are measured.
void warmPageCache(const std::string& folder) {
  static char chunk[1 << 20];
  for (const char* name : kGeometryFileNames) {
    const int fd = ::open(platform::joinPath(folder, name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    while (::read(fd, chunk, sizeof chunk) > 0) {
    }
    ::close(fd);
  }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One pair per iteration, the subject and its baseline back to back, so that both see the same
// load from the rest of the machine. The benchmark's time is the subject's; the counters hold
// both means and their ratio for this repetition.
template <class Subject, class Baseline>
void runPairs(benchmark::State& state, Subject subject, Baseline baseline) {
  double subjectSeconds = 0, baselineSeconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!subject()) return;
    const double s = secondsSince(t0);
    const auto t1 = std::chrono::steady_clock::now();
    if (!baseline()) return;
    const double b = secondsSince(t1);
    state.SetIterationTime(s);
    subjectSeconds += s;
    baselineSeconds += b;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["subject_ms"] = subjectSeconds / n * 1e3;
  state.counters["baseline_ms"] = baselineSeconds / n * 1e3;
  state.counters["ratio"] = baselineSeconds > 0 ? subjectSeconds / baselineSeconds : 0;
}

// loadSceneGeometry against one read() per file into zeroed memory.
void benchLoad(benchmark::State& state, const SceneCase& scene) {
  runPairs(
      state,
      [&] {
        std::string problem;
        SceneGeometry geometry = loadSceneGeometry(folderSource(scene.folder), problem);
        benchmark::DoNotOptimize(geometry.vertices.data());
        if (geometry.vertexCount == scene.vertices) return true;
        state.SkipWithError(("cannot load " + scene.folder + ": " + problem).c_str());
        return false;
      },
      [&] {
        if (readFiles(scene.folder)) return true;
        state.SkipWithError(("cannot read " + scene.folder).c_str());
        return false;
      });
}

// The loader's own work beyond reading: whitening the colours and finding the batches.
void benchBatches(benchmark::State& state, const SceneCase& scene) {
  std::string problem;
  SceneGeometry geometry = loadSceneGeometry(folderSource(scene.folder), problem);
  if (geometry.vertexCount != scene.vertices) {
    state.SkipWithError(("cannot load " + scene.folder + ": " + problem).c_str());
    return;
  }
  for (auto _ : state) {
    // The pass counts into the table, so the entries it used start from zero again.
    for (int32_t k = 0; k <= geometry.batchCount; ++k) geometry.batches[k] = {};
    buildBatches(geometry);
    benchmark::DoNotOptimize(geometry.batches.data());
  }
}

// The viewer's own state for the scene being drawn, kept while its repetitions run.
std::unique_ptr<frmMain> viewer;

// Drops the viewer's state and its textures.
void releaseViewer() {
  if (!viewer) return;
  for (const int32_t name : viewer->textures) {
    const GLuint id = static_cast<GLuint>(name);
    if (id != 0) glDeleteTextures(1, &id);
  }
  viewer.reset();
}

// The viewer loaded as start-up loads it: fixed GL state, the three textures, the geometry,
// the start camera, the start-up aspect.
frmMain& viewerFor(const SceneCase& scene) {
  if (!viewer || viewer->programFolder != scene.folder) {
    releaseViewer();
    viewer = std::make_unique<frmMain>();
    viewer->programFolder = scene.folder;
    viewer->setFixedGlState();
    viewer->loadTextures();
    viewer->loadScene();
    viewer->placeCamera();
    viewer->aspect = static_cast<double>(kClientWidth) / kClientHeight;
  }
  loadCameraView(cameraView(viewer->camera, viewer->aspect));
  return *viewer;
}

// The least any frame of these arrays can cost: one draw call over all of them with the first
// slot's texture. The few state calls around it cost nothing next to it.
void bareFrame(const frmMain& form) {
  const SceneGeometry& g = form.scene;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(form.textures[0]));
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  pointAtSceneArrays(g);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDrawArrays(GL_TRIANGLES, 0, g.vertexCount);
  glFinish();
}

// drawScene against the bare frame, each finished with glFinish.
void benchFrame(benchmark::State& state, const SceneCase& scene) {
  frmMain& form = viewerFor(scene);
  runPairs(
      state,
      [&] {
        form.drawScene();
        glFinish();
        return true;
      },
      [&] {
        bareFrame(form);
        return true;
      });
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_TEXTURE_2D);
}

// A texture file of the village's own kind (bricks at 24 bits, roof tiles at 32), tiled to
// `size` x `size` pixels.
struct TextureCase {
  std::string path;
  int size;
  int bits;
  std::string label;
};

TextureCase writeTexture(const TempDir& folder, int size, int bits) {
  const TgaImage tile = bits == 24 ? brickTexture() : roofTexture();
  const size_t bytes = static_cast<size_t>(bits / 8);
  TgaImage image;
  image.width = image.height = size;
  image.bitsPerPixel = bits;
  image.pixels.resize(static_cast<size_t>(size) * size * bytes);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      for (size_t c = 0; c < bytes; ++c)
        image.pixels[(static_cast<size_t>(y) * size + x) * bytes + c] =
            tile.pixels[(static_cast<size_t>(y % tile.height) * tile.width + x % tile.width) *
                            bytes + c];
  const std::string label = std::to_string(size) + "_" + std::to_string(bits);
  const std::string name = "texture_" + label + ".tga";
  const std::vector<uint8_t> file = encodeTga(image);
  folder.write(name, file);
  return {folder.file(name), size, bits, label};
}

void ignoreLog(const std::string&) {}

// Makes a texture with `make`, waits for GL to finish with it and deletes it again; false,
// with the benchmark stopped, when no texture was made.
template <class Make>
bool makeTexture(benchmark::State& state, Make make) {
  const GLuint name = static_cast<GLuint>(make());
  glFinish();
  if (name == 0) {
    state.SkipWithError("no texture made");
    return false;
  }
  glDeleteTextures(1, &name);
  return true;
}

// loadTextureTGA whole (the file read, the parse, the compressed mipmapped upload) against the
// upload alone of the same image parsed beforehand.
void benchTexture(benchmark::State& state, const TextureCase& texture) {
  std::vector<uint8_t> file(static_cast<size_t>(std::max<int64_t>(0, platform::fileLength(texture.path))));
  platform::readBlock(texture.path, file.data(), file.size());
  const TgaParse parse = parseTga(file.data(), file.size());
  if (parse.outcome != TgaOutcome::kImage) {
    state.SkipWithError(("cannot parse " + texture.path + ": " + parse.reason).c_str());
    return;
  }
  runPairs(
      state, [&] { return makeTexture(state, [&] { return loadTextureTGA(texture.path, ignoreLog); }); },
      [&] { return makeTexture(state, [&] { return uploadTexture(parse.image, ignoreLog); }); });
}

// Collects the medians over the repetitions: the benchmark's time and its counters.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  // No colours: the figure lines that follow the table must start at the start of a line.
  MedianReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        failed = true;
        continue;
      }
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // Without repetitions there is no median; the single run stands for it.
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single) continue;
      Figures& f = medians[run.run_name.function_name];
      f.ms = run.GetAdjustedRealTime();
      for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  struct Figures {
    double ms = 0;
    std::map<std::string, double> counters;
  };
  std::map<std::string, Figures> medians;  // by benchmark name
  bool failed = false;                      // a benchmark stopped with an error
};

template <class Case>
void registerCase(const std::string& name, void (*fn)(benchmark::State&, const Case&),
                  const Case& scene, bool manualTime) {
  auto* b = benchmark::RegisterBenchmark(name.c_str(), fn, scene)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(kRepetitions)
                ->ReportAggregatesOnly(true);
  if (manualTime)
    b->UseManualTime();
  else
    b->UseRealTime();
}

// The two halves of a pair as figures, and their ratio.
void printPair(const MedianReporter& r, const std::string& pair, const std::string& subject,
               const std::string& baseline, const std::string& ratio) {
  const auto found = r.medians.find(pair);
  if (found == r.medians.end()) return;
  const std::map<std::string, double>& c = found->second.counters;
  if (!c.count("subject_ms") || !c.count("baseline_ms") || !c.count("ratio")) return;
  printFigure(subject, c.at("subject_ms"), "ms");
  printFigure(baseline, c.at("baseline_ms"), "ms");
  printRatio(ratio, c.at("ratio"));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<SceneCase> scenes;
  for (int i = 1; i < argc; ++i) {
    const int32_t n = sceneVertices(argv[i]);
    if (n <= 0) {
      std::fprintf(stderr, "bench_scene: no scene in %s\n", argv[i]);
      return 2;
    }
    scenes.push_back({argv[i], n, sizeLabel(n)});
  }
  if (scenes.empty()) {
    std::fprintf(stderr, "usage: bench_scene [--benchmark_... flags] SCENE_DIR...\n");
    return 2;
  }

  for (const SceneCase& s : scenes) {
    warmPageCache(s.folder);
    printInfo("scene_" + s.label, std::to_string(s.vertices) + " vertices");
  }

  // Loading runs in a child process of its own, away from the driver's heap, with every array
  // on fresh zero pages as in the viewer's one load. Left to itself, glibc raises its mmap
  // threshold after each free, and later rounds would get recycled heap that calloc clears.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("bench_scene: fork");
    return 1;
  }
  if (child == 0) {
    mallopt(M_MMAP_THRESHOLD, kFreshPagesThreshold);
    for (const SceneCase& s : scenes) {
      registerCase("load_pairs_" + s.label, benchLoad, s, true);
      registerCase("batches_" + s.label, benchBatches, s, false);
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const SceneCase& s : scenes) {
      printPair(reporter, "load_pairs_" + s.label, "load_" + s.label, "read_" + s.label,
                "load_vs_read_" + s.label);
      const auto batches = reporter.medians.find("batches_" + s.label);
      if (batches != reporter.medians.end())
        printFigure(batches->first, batches->second.ms, "ms");
    }
    std::fflush(stdout);
    _exit(reporter.failed ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const bool loadsOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;

  // Frames in this process, with the heap as the viewer's frame loop has it: the driver
  // allocates and frees its vertex buffers every draw, and the adaptive threshold keeps them
  // warm.
  OffscreenContext context(kClientWidth, kClientHeight);
  if (!context.ok()) {
    std::fprintf(stderr, "bench_scene: no offscreen GL context: %s\n", context.failure().c_str());
    return 1;
  }
  printInfo("gl_renderer", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  for (const SceneCase& s : scenes) registerCase("frame_pairs_" + s.label, benchFrame, s, true);
  TempDir textureFolder;
  std::vector<TextureCase> textures;
  for (const int size : {256, 1024})
    for (const int bits : {24, 32}) textures.push_back(writeTexture(textureFolder, size, bits));
  for (const TextureCase& t : textures) registerCase("texture_pairs_" + t.label, benchTexture, t, true);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  releaseViewer();
  benchmark::Shutdown();
  for (const SceneCase& s : scenes)
    printPair(reporter, "frame_pairs_" + s.label, "frame_draw_" + s.label,
              "frame_bare_" + s.label, "frame_vs_bare_" + s.label);
  for (const TextureCase& t : textures)
    printPair(reporter, "texture_pairs_" + t.label, "texture_load_" + t.label,
              "texture_upload_" + t.label, "texture_load_vs_upload_" + t.label);
  return loadsOk && !reporter.failed ? 0 : 1;
}
