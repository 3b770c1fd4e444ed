// texcoord-scene: makes scenes for texcoord-viewer.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/scene_generator.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void printUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: texcoord-scene generate DIR [--houses N | --vertices N]\n"
               "       texcoord-scene --help\n"
               "\n"
               "generate  writes a complete scene into DIR: Vertices.sng, Normals.sng,\n"
               "          Colors.sng, TexCoords.sng, TextureId.sng, wall.tga, ground.tga and\n"
               "          roof.tga. The default is a village of %d houses; --houses or\n"
               "          --vertices makes a larger one.\n",
               kDefaultHouses);
}

bool parseCount(const char* text, long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value > 0;
}

int generate(int argc, char** argv) {
  if (argc < 3) {
    printUsage(stderr);
    return kExitUsage;
  }
  const std::string folder = argv[2];
  int houses = kDefaultHouses;
  for (int i = 3; i < argc; ++i) {
    long long value = 0;
    const bool isHouses = std::strcmp(argv[i], "--houses") == 0;
    const bool isVertices = std::strcmp(argv[i], "--vertices") == 0;
    if ((!isHouses && !isVertices) || i + 1 >= argc || !parseCount(argv[i + 1], value)) {
      std::fprintf(stderr, "texcoord-scene: bad option '%s'\n", argv[i]);
      printUsage(stderr);
      return kExitUsage;
    }
    houses = isHouses ? static_cast<int>(std::min<long long>(value, 1 << 28))
                      : housesForVertices(value);
    ++i;
  }
  const GeneratedScene scene = generateVillage(houses);
  std::string error;
  if (!writeSceneFolder(scene, folder, error)) {
    std::fprintf(stderr, "texcoord-scene: cannot write the scene: %s\n", error.c_str());
    return kExitFailed;
  }
  std::printf("texcoord-scene: wrote %zu vertices (%d houses) to %s\n", scene.vertexCount(),
              houses, folder.c_str());
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    printUsage(stderr);
    return kExitUsage;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    printUsage(stdout);
    return kExitOk;
  }
  if (command == "generate") return generate(argc, argv);
  std::fprintf(stderr, "texcoord-scene: unknown command '%s'\n", command.c_str());
  printUsage(stderr);
  return kExitUsage;
}
