// Peak resident memory of loading one scene, in a process of its own so that nothing else has
// touched its heap: the driver's fixed cost first (a current context that has drawn one
// textured-state triangle from four client arrays), then the peak after start-up's loading and
// after one frame of the scene, against the bytes the arrays and textures need.
//
// usage: bench_memory SCENE_DIR
#include <GL/gl.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/frmMain.h"
#include "bench/figures.h"
#include "render/render.h"
#include "render/scene_renderer.h"
#include "tests/gl/offscreen_context.h"

namespace {

// Bytes a vertex takes in memory: position, normal, colour, the 12-byte texture-coordinate slot
// and the texture slot.
constexpr double kBytesPerVertex = 12 + 12 + 16 + 12 + 4;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr int kFullChainLevels = 16;

// VmHWM, the peak resident set of this process so far, in bytes; -1 when it cannot be read.
double peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  }
  return -1;
}

// What GL holds for one texture, every mipmap level: its compressed size, or 4 bytes a texel.
double textureBytes(GLuint name) {
  if (name == 0) return 0;
  glBindTexture(GL_TEXTURE_2D, name);
  double bytes = 0;
  for (int level = 0; level < kFullChainLevels; ++level) {
    GLint width = 0, height = 0, compressed = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    if (width <= 0 || height <= 0) break;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED, &compressed);
    GLint size = width * height * 4;
    if (compressed)
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &size);
    bytes += size;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return bytes;
}

// Lets the driver build what any frame needs (its vertex and fragment programs, its bins)
// before the fixed cost is read.
void drawOneTriangle() {
  constexpr int32_t kTriangle = 3;
  SceneGeometry tiny = allocateScene(kTriangle);
  tiny.vertices[1] = {1, 0, 0};
  tiny.vertices[2] = {0, 1, 0};
  buildBatches(tiny);
  const int32_t noTextures[kTextureSlots] = {};
  drawScene(tiny, noTextures);
  glFinish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_memory SCENE_DIR\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int32_t vertices = sceneVertices(folder);
  if (vertices <= 0) {
    std::fprintf(stderr, "bench_memory: no scene in %s\n", folder.c_str());
    return 2;
  }
  const std::string label = sizeLabel(vertices);

  OffscreenContext context(kClientWidth, kClientHeight);
  if (!context.ok()) {
    std::fprintf(stderr, "bench_memory: no offscreen GL context: %s\n", context.failure().c_str());
    return 1;
  }
  drawOneTriangle();
  const double fixed = peakResidentBytes();

  frmMain form;
  form.programFolder = folder;
  form.setFixedGlState();
  form.loadTextures();
  form.loadScene();
  const double loaded = peakResidentBytes();

  form.placeCamera();
  loadCameraView(cameraView(form.camera, static_cast<double>(kClientWidth) / kClientHeight));
  form.drawScene();
  glFinish();
  const double drawn = peakResidentBytes();

  double textures = 0;
  for (int slot = 0; slot < kTextureSlots; ++slot)
    textures += textureBytes(static_cast<GLuint>(form.textures[slot]));
  const double needed = kBytesPerVertex * form.scene.vertexCount + textures;

  printFigure("memory_fixed_" + label, fixed / kMiB, "MiB");
  printFigure("memory_needed_" + label, needed / kMiB, "MiB");
  printFigure("memory_textures_" + label, textures / 1024.0, "KiB");
  printFigure("memory_loaded_" + label, loaded / kMiB, "MiB");
  printFigure("memory_drawn_" + label, drawn / kMiB, "MiB");
  printRatio("memory_vs_needed_" + label, (loaded - fixed) / needed);
  printRatio("memory_drawn_vs_needed_" + label, (drawn - fixed) / needed);
  return form.scene.vertexCount == vertices ? 0 : 1;
}
