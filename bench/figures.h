// The benchmark programs' common output: one line per figure, in a form a script can read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "scene/geometry.h"

// "bench NAME: VALUE UNIT": a measured figure.
inline void printFigure(const std::string& name, double value, const char* unit) {
  std::printf("bench %s: %.4g %s\n", name.c_str(), value, unit);
  std::fflush(stdout);
}

// "ratio NAME: VALUE": a comparison, lower is better.
inline void printRatio(const std::string& name, double value) {
  std::printf("ratio %s: %.3f\n", name.c_str(), value);
  std::fflush(stdout);
}

// "info NAME: TEXT": context for the figures (renderer, scene sizes).
inline void printInfo(const std::string& name, const std::string& text) {
  std::printf("info %s: %s\n", name.c_str(), text.c_str());
  std::fflush(stdout);
}

// Vertices the scene in `folder` holds, as the loader counts them; 0 when there is none.
inline int32_t sceneVertices(const std::string& folder) {
  const int32_t n = vertexCountForLength(
      platform::fileLength(platform::joinPath(folder, kGeometryFileNames[kVerticesFile])));
  return n > 0 ? n : 0;
}

// A short name for a scene size: 9960 gives "10k", 999984 gives "1M", 384 stays "384".
inline std::string sizeLabel(int64_t vertices) {
  if (vertices >= 950'000) return std::to_string((vertices + 500'000) / 1'000'000) + "M";
  if (vertices >= 9'500) return std::to_string((vertices + 500) / 1'000) + "k";
  return std::to_string(vertices);
}
