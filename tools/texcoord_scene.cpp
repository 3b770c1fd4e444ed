// texcoord-scene: makes scenes for texcoord-viewer.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/text.h"
#include "scene/geometry.h"
#include "scene/texture_slots.h"
#include "tools/import_progress.h"
#include "tools/model_writer.h"
#include "tools/scene_generator.h"
#include "tools/scene_info.h"

namespace {

constexpr int kExitOk = 0;
// Also the status of info for a scene with problems, so a script can tell that from a bad call.
// The usage text lists these values and must agree with them.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFolderInUse = 3;  // DIR holds a scene or other files, and --force was not given

// One line on stderr; names and messages from files stay plain text on one line.
void say(const std::string& message) {
  platform::printLine(stderr, "texcoord-scene: ", message);
}

// Goes to stdout when help was asked for and to stderr after a mistake, as the caller chooses. The
// two placeholders in the text are filled in order: %d by the default number of houses, %g by the
// size a model is scaled to.
void printUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: texcoord-scene generate DIR [--houses N | --vertices N] [--force]\n"
               "       texcoord-scene info DIR\n"
               "       texcoord-scene import FILE DIR [--up AXIS] [--no-fit]\n"
               "                             [--slot SLOT=MATERIAL[,...]]... [--force]\n"
               "       texcoord-scene --help | --version\n"
               "\n"
               "generate    writes a complete scene into DIR: Vertices.sng, Normals.sng,\n"
               "            Colors.sng, TexCoords.sng, TextureId.sng, wall.tga, ground.tga and\n"
               "            roof.tga. The default is a village of %d houses; --houses or\n"
               "            --vertices makes a larger one.\n"
               "\n"
               "            generate and import write only into a missing or empty folder;\n"
               "            one that holds a scene already, or other files, needs --force\n"
               "            (a scene there is replaced, other files stay beside it).\n"
               "\n"
               "info        prints what texcoord-viewer will load from DIR: the vertex count,\n"
               "            each file's length against the expected one, the draw batches, the\n"
               "            texture of every slot it loads (its file, size and what the viewer\n"
               "            makes of it), and every reason the scene may look wrong.\n"
               "            Exit status 0 when the scene is sound, 1 when it has problems.\n"
               "\n"
               "import      converts a 3D model (OBJ, glTF/GLB, FBX, COLLADA, PLY, STL, 3DS,\n"
               "            OFF and every other format assimp reads) into a scene in DIR\n"
               "            (created when missing). import-obj is another name for it. Faces\n"
               "            are triangulated and wound for the viewer, normals made where the\n"
               "            file has none, and the model is scaled to %g units and stood in\n"
               "            front of the start camera, its front towards it (--no-fit keeps the\n"
               "            file's coordinates). --up +Y|-Y|+Z|-Z|+X|-X names the file's up\n"
               "            axis (default: as the file says, FBX UpAxis or +Z for Blender, else\n"
               "            +Y). Each material gets its own\n"
               "            texture slot in order of first use: wall (0), ground (1), roof (2),\n"
               "            then 3 to 255 as textureK.tga; further materials share slot 255.\n"
               "            --slot wall=brick,stone (or 7=glass) puts the named materials in one\n"
               "            slot. A slot's texture is its material's base-colour image (beside\n"
               "            the model or embedded in it; PNG, JPEG, TGA, BMP, ...), else a plain\n"
               "            texture of its colour. A missing material or image is a warning.\n"
               "            On a terminal, a line says how far the import is while it runs.\n"
               "\n"
               "Exit status: 0 done (info: sound), 1 failed (info: problems), 2 bad usage,\n"
               "3 DIR holds a scene or other files and --force was not given.\n",
               kDefaultHouses, static_cast<double>(kFitSize));
}

// A whole number of at least 1 for `option`; false with one line on stderr saying why not.
bool parseCount(const char* option, const char* text, long long& value) {
  char* end = nullptr;
  // strtoll sets errno only on failure, so an old ERANGE would otherwise make a good number look
  // too large.
  errno = 0;
  value = std::strtoll(text, &end, 10);
  const char* why = nullptr;
  // end == text means no digits were found, and a character left at end catches input such as
  // "12abc". Both are tested before the range, so the message names the first thing wrong. value
  // is overwritten even when the result is false.
  if (end == text || *end != '\0')
    why = "is not a number";
  else if (errno == ERANGE)
    why = "is too large";
  else if (value <= 0)
    why = "must be at least 1";
  if (why) say(std::string(option) + ": '" + text + "' " + why);
  return why == nullptr;
}

// Makes the output folder and any folder above it; says why on stderr when it cannot.
bool makeFolder(const std::string& folder) {
  std::string error;
  // Folders that already exist are expected here, since --force lets a scene be written into one.
  if (platform::makeFolders(folder, error, platform::kSharedFolderMode)) return true;
  say(error);
  return false;
}

// True after one line on stderr when a scene may not be written into `folder` without --force.
bool refusedFolder(const std::string& folder) {
  // An empty string means the folder may be used; otherwise the string is itself the message to
  // print.
  const std::string inUse = folderInUse(folder);
  if (!inUse.empty()) say(inUse);
  return !inUse.empty();
}

// The houses asked for; 0 after one line on stderr when the options are bad.
long long generateHouses(int argc, char** argv, long long& vertices, bool& force) {
  long long houses = kDefaultHouses;
  const char* given = nullptr;
  // Set before the options are read, so the caller's size check has a figure even when no size is
  // given.
  vertices = kGroundVertices + houses * kVerticesPerHouse;
  // Options start at 3, after the program name, the command and DIR.
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--force") == 0) {
      force = true;
      continue;
    }
    const bool isHouses = std::strcmp(argv[i], "--houses") == 0;
    if (!isHouses && std::strcmp(argv[i], "--vertices") != 0) {
      say("bad option '" + std::string(argv[i]) + "' (see texcoord-scene --help)");
      return 0;
    }
    // One size option at most: "--houses 5 --vertices 900" is refused, and so is the same option
    // twice, rather than letting the last one win.
    if (given) {
      say(std::string(argv[i]) + " contradicts " + given + ": give one size");
      return 0;
    }
    given = argv[i];
    long long value = 0;
    if (i + 1 >= argc) {
      say(std::string(argv[i]) + " needs a number");
      return 0;
    }
    if (!parseCount(argv[i], argv[i + 1], value)) return 0;
    // Steps over the number, which would otherwise be taken for an option on the next pass.
    ++i;
    // Far beyond what a scene holds stays beyond it, without overflowing.
    const long long most = (LLONG_MAX - kGroundVertices) / kVerticesPerHouse;
    // The limit is found by division, so the product is formed only when it fits in a long long. A
    // larger number of houses becomes LLONG_MAX, which the size check then sees as a huge count
    // instead of a wrapped, perhaps negative one.
    vertices = !isHouses      ? value
               : value > most ? LLONG_MAX
                              : kGroundVertices + value * kVerticesPerHouse;
    houses = isHouses ? value : housesForVertices(value);
  }
  return houses;
}

int generate(int argc, char** argv) {
  if (argc < 3) {
    printUsage(stderr);
    return kExitUsage;
  }
  const std::string folder = argv[2];
  long long vertices = 0;
  bool force = false;
  const long long houses = generateHouses(argc, argv, vertices, force);
  if (houses == 0) return kExitUsage;
  // Runs before the folder is touched or anything is generated, so an oversized request costs
  // neither memory nor disk space.
  const std::string tooLarge = sceneSizeProblem(vertices, platform::physicalMemoryBytes());
  if (!tooLarge.empty()) {
    say("scene too large: " + tooLarge);
    return kExitUsage;
  }
  // Asked before makeFolder, so a refused run leaves the disk as it was.
  if (!force && refusedFolder(folder)) return kExitFolderInUse;
  if (!makeFolder(folder)) return kExitFailed;
  // The narrowing to int leans on the size check above having turned away huge counts, so the two
  // must stay in this order.
  const GeneratedScene scene = generateVillage(static_cast<int>(houses));
  std::string error;
  if (!writeSceneFolder(scene, folder, error)) {
    say("cannot write the scene: " + error);
    return kExitFailed;
  }
  // Prints the count of the generated scene, not the one asked for: --vertices is first turned
  // into whole houses, so the two can differ.
  std::printf("texcoord-scene: wrote %zu vertices (%lld houses) to %s\n", scene.vertexCount(),
              houses, platform::printableText(folder).c_str());
  return kExitOk;
}

int info(int argc, char** argv) {
  if (argc != 3) {
    printUsage(stderr);
    return kExitUsage;
  }
  const std::string folder = argv[2];
  // A path that is not a folder gives status 2, which leaves 1 to mean that a scene was examined
  // and has problems.
  if (!platform::isFolder(folder)) {
    say(folder + ": not a folder");
    return kExitUsage;
  }
  const SceneReport report = describeSceneFolder(folder);
  // The report names files and quotes what is in them: each of its lines is printed plain.
  for (size_t start = 0; start < report.text.size();) {
    // find returns npos when no newline is left, and min turns that into the end of the text. For
    // "a\nb\n" the loop prints "a" and "b", then start reaches 4, the size, so the final newline
    // adds no blank line.
    const size_t end = std::min(report.text.find('\n', start), report.text.size());
    platform::printLine(stdout, "", report.text.substr(start, end - start));
    start = end + 1;
  }
  return report.problems == 0 ? kExitOk : kExitFailed;
}

// Reads the options after FILE and DIR; false after one line on stderr when they are bad.
bool parseImportOptions(int argc, char** argv, ImportOptions& options, bool& force) {
  bool upGiven = false;
  // FILE and DIR take places 2 and 3, so options start at 4.
  for (int i = 4; i < argc; ++i) {
    const std::string option = argv[i];
    // An --up or --slot that ends the command line has no value, matches neither branch below and
    // is reported as a bad option.
    const bool hasValue = i + 1 < argc;
    if (option == "--no-fit") {
      options.fit = false;
    } else if (option == "--force") {
      force = true;
    } else if (option == "--up" && hasValue) {
      if (upGiven) {
        say("--up given twice: give one axis");
        return false;
      }
      upGiven = true;
      // An axis given by the user replaces the one the file would supply.
      options.upFromFile = false;
      // The increment consumes the axis, so argv[i] in the message below is already the value and
      // not "--up".
      if (!parseUpAxis(argv[++i], options.up)) {
        say("--up: '" + std::string(argv[i]) + "' is not +Y, -Y, +Z, -Z, +X or -X");
        return false;
      }
    } else if ((option == "--slot" && hasValue) || option.rfind("--slot=", 0) == 0) {
      // Takes the value from the next argument or from the same one: "--slot=7=glass" loses its
      // first 7 characters and leaves "7=glass".
      const std::string value = option == "--slot" ? argv[++i] : option.substr(7);
      SlotRule rule;
      std::string error;
      if (!parseSlotRule(value, rule, error)) {
        say("--slot " + error);
        return false;
      }
      // Unlike --up, --slot may be repeated; the rules are kept in the order given.
      options.rules.push_back(rule);
    } else {
      say("bad option '" + option + "' (see texcoord-scene --help)");
      return false;
    }
  }
  return true;
}

void printImported(const ImportResult& scene, const std::string& folder) {
  std::printf("texcoord-scene: wrote %d vertices (%d triangles) to %s\n",
              scene.geometry.vertexCount, scene.geometry.vertexCount / 3,
              platform::printableText(folder).c_str());
  for (const SlotImage& s : scene.images) {
    std::string names;
    // Joins the materials that share this slot with commas, so one output line covers a slot
    // however many feed it.
    for (const std::string& m : s.materials) names += (names.empty() ? "" : ", ") + m;
    std::printf("  slot %3d %-14s %5d x %-5d %s (%s)\n", s.slot, textureFileName(s.slot).c_str(),
                s.image.width, s.image.height, platform::printableText(names).c_str(),
                platform::printableText(s.source).c_str());
  }
}

int importCommand(int argc, char** argv) {
  if (argc < 4) {
    printUsage(stderr);
    return kExitUsage;
  }
  const std::string modelPath = argv[2];
  const std::string folder = argv[3];
  ImportOptions options;
  options.upFromFile = true;  // until --up says otherwise
  bool force = false;
  if (!parseImportOptions(argc, argv, options, force)) return kExitUsage;
  // Checked before the model is read, so nobody waits for a long conversion only to be refused.
  if (!force && refusedFolder(folder)) return kExitFolderInUse;
  // How far it is, on a terminal only: a log or a pipe gets the result lines alone.
  int shown = -1;
  ImportControl control;
  // Without a terminal no callback is set, so shown keeps its -1 and the closing text further down
  // is not written either. The lambda holds references to locals, which outlive the importModel
  // call that uses it.
  if (isatty(STDERR_FILENO))
    control.progress = [&](float fraction) {
      std::fputs(terminalProgress(modelPath, fraction, shown).c_str(), stderr);
    };
  const ImportResult scene = importModel(modelPath, options, control);
  // Ends the progress display before any warning or error is printed, so that those do not run
  // into it.
  if (shown >= 0) std::fputs(kTerminalProgressEnd, stderr);
  // Warnings come before the test for success, because they may help to explain a failure.
  for (const std::string& w : scene.warnings) say("warning: " + w);
  if (!scene.ok) {
    say(scene.error);
    return kExitFailed;
  }
  // The folder is made only once the conversion has succeeded, so a model that cannot be read
  // leaves no empty folder behind.
  if (!makeFolder(folder)) return kExitFailed;
  std::string error;
  if (!writeImportedScene(scene, folder, error)) {
    say("cannot write the scene: " + error);
    return kExitFailed;
  }
  printImported(scene, folder);
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    printUsage(stderr);
    return kExitUsage;
  }
  // Each command receives the whole argument list and counts from argv[2] itself, so argc and argv
  // are passed on unshifted.
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    printUsage(stdout);
    return kExitOk;
  }
  if (command == "--version") {
    std::printf("texcoord-scene %s\n", TEXCOORD_VERSION);
    return kExitOk;
  }
  if (command == "generate") return generate(argc, argv);
  if (command == "info") return info(argc, argv);
  if (command == "import" || command == "import-obj") return importCommand(argc, argv);
  say("unknown command '" + command + "'");
  printUsage(stderr);
  return kExitUsage;
}
