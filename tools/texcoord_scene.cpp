// texcoord-scene: makes scenes for texcoord-viewer.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/obj_import.h"
#include "tools/scene_generator.h"
#include "tools/scene_info.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void printUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: texcoord-scene generate DIR [--houses N | --vertices N]\n"
               "       texcoord-scene info DIR\n"
               "       texcoord-scene import-obj FILE.obj DIR [--slot SLOT=MATERIAL[,...]]...\n"
               "                                [--no-fit]\n"
               "       texcoord-scene --help\n"
               "\n"
               "generate    writes a complete scene into DIR: Vertices.sng, Normals.sng,\n"
               "            Colors.sng, TexCoords.sng, TextureId.sng, wall.tga, ground.tga and\n"
               "            roof.tga. The default is a village of %d houses; --houses or\n"
               "            --vertices makes a larger one.\n"
               "\n"
               "info        prints what texcoord-viewer will load from DIR: the vertex count,\n"
               "            each file's length against the expected one, the draw batches, the\n"
               "            three TGA headers, and every reason the scene may look wrong.\n"
               "            Exit status 0 when the scene is sound, 1 when it has problems.\n"
               "\n"
               "import-obj  converts a Wavefront OBJ file and its MTL into a scene in DIR\n"
               "            (created when missing). Faces are triangulated and wound for the\n"
               "            viewer, normals computed where the file has none (smooth within an\n"
               "            OBJ smoothing group, flat elsewhere), and the model is scaled to\n"
               "            %g units and stood in front of the start camera (--no-fit keeps\n"
               "            the file's coordinates). The viewer has three texture slots,\n"
               "            wall (0), ground (1) and roof (2): by default the materials take\n"
               "            them in order of first use and any further material shares slot 0;\n"
               "            --slot wall=brick,stone puts the named materials in one slot and\n"
               "            the others fill the remaining slots. A slot's texture is the map_Kd\n"
               "            image (PNG, JPEG, TGA, BMP, ...) of its first material with one,\n"
               "            else a plain texture of the material's Kd colour.\n"
               "\n"
               "Exit status: 0 done (info: sound), 1 failed (info: problems), 2 bad usage.\n",
               kDefaultHouses, static_cast<double>(kFitSize));
}

bool parseCount(const char* text, long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value > 0;
}

// Makes the output folder and any folder above it; says why on stderr when it cannot.
bool makeFolder(const std::string& folder) {
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) {
    std::fprintf(stderr, "texcoord-scene: cannot make %s: %s\n", folder.c_str(),
                 made.message().c_str());
    return false;
  }
  return true;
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
    houses =
        isHouses ? static_cast<int>(std::min<long long>(value, 1 << 28)) : housesForVertices(value);
    ++i;
  }
  if (!makeFolder(folder)) return kExitFailed;
  const GeneratedScene scene = generateVillage(houses);
  std::string error;
  if (!writeSceneFolder(scene, folder, error)) {
    std::fprintf(stderr, "texcoord-scene: cannot write the scene: %s\n", error.c_str());
    return kExitFailed;
  }
  std::printf("texcoord-scene: wrote %zu vertices (%d houses) to %s\n", scene.vertexCount(), houses,
              folder.c_str());
  return kExitOk;
}

int info(int argc, char** argv) {
  if (argc != 3) {
    printUsage(stderr);
    return kExitUsage;
  }
  const std::string folder = argv[2];
  if (!std::filesystem::is_directory(folder)) {
    std::fprintf(stderr, "texcoord-scene: %s: not a folder\n", folder.c_str());
    return kExitUsage;
  }
  const SceneReport report = describeSceneFolder(folder);
  std::fputs(report.text.c_str(), stdout);
  return report.problems == 0 ? kExitOk : kExitFailed;
}

int importObjCommand(int argc, char** argv) {
  if (argc < 4) {
    printUsage(stderr);
    return kExitUsage;
  }
  const std::string objPath = argv[2];
  const std::string folder = argv[3];
  ImportOptions options;
  for (int i = 4; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--no-fit") {
      options.fit = false;
      continue;
    }
    std::string value;
    if (option == "--slot" && i + 1 < argc) {
      value = argv[++i];
    } else if (option.rfind("--slot=", 0) == 0) {
      value = option.substr(7);
    } else {
      std::fprintf(stderr, "texcoord-scene: bad option '%s'\n", option.c_str());
      printUsage(stderr);
      return kExitUsage;
    }
    SlotRule rule;
    std::string error;
    if (!parseSlotRule(value, rule, error)) {
      std::fprintf(stderr, "texcoord-scene: --slot %s\n", error.c_str());
      return kExitUsage;
    }
    options.rules.push_back(rule);
  }

  ImportedScene scene;
  std::string error;
  if (!importObj(objPath, options, scene, error)) {
    std::fprintf(stderr, "texcoord-scene: %s\n", error.c_str());
    return kExitFailed;
  }
  for (const std::string& w : scene.warnings)
    std::fprintf(stderr, "texcoord-scene: warning: %s\n", w.c_str());
  if (!makeFolder(folder)) return kExitFailed;
  if (!writeImportedScene(scene, folder, error)) {
    std::fprintf(stderr, "texcoord-scene: cannot write the scene: %s\n", error.c_str());
    return kExitFailed;
  }
  std::printf("texcoord-scene: wrote %zu vertices (%zu triangles from %zu faces) to %s\n",
              scene.geometry.vertexCount(), scene.geometry.vertexCount() / 3, scene.polygons,
              folder.c_str());
  for (int s = 0; s < kImportSlots; ++s) {
    std::string names;
    for (const std::string& m : scene.slotMaterials[s])
      names += (names.empty() ? "" : ", ") + (m.empty() ? std::string("(no material)") : m);
    std::printf("  slot %d %-6s %4d x %-4d  %s\n", s, kSlotNames[s], scene.textures[s].width,
                scene.textures[s].height, names.empty() ? "(unused)" : names.c_str());
  }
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
  if (command == "info") return info(argc, argv);
  if (command == "import-obj") return importObjCommand(argc, argv);
  std::fprintf(stderr, "texcoord-scene: unknown command '%s'\n", command.c_str());
  printUsage(stderr);
  return kExitUsage;
}
