// texcoord-scene's refusals: sizes it cannot hold, bad numbers and options, and folders that
// already hold a scene, each with one line and its exit status, before anything is written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/model_files.h"

namespace {

struct ToolRun {
  int status = -1;
  std::string out, err;
};

ToolRun runTool(const TempDir& dir, const std::string& arguments) {
  const std::string command = std::string("'") + SCENE_TOOL + "' " + arguments + " >'" +
                              dir.file("out.txt") + "' 2>'" + dir.file("err.txt") + "'";
  const int raw = std::system(command.c_str());
  ToolRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const std::vector<uint8_t> out = dir.read("out.txt"), err = dir.read("err.txt");
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  return run;
}

size_t lines(const std::string& text) {
  return std::count(text.begin(), text.end(), '\n');
}

}  // namespace

TEST(SceneTool, GenerateRefusesWhatItCannotMakeInOneLine) {
  const struct {
    const char* options;
    const char* says;
  } cases[] = {
      {"--houses 100000000", "4200000006 vertices: a scene holds at most 2147483646"},
      {"--vertices 2000000000", "more than this machine's"},
      {"--vertices 99999999999999999999", "'99999999999999999999' is too large"},
      {"--houses abc", "--houses: 'abc' is not a number"},
      {"--houses 12x", "'12x' is not a number"},
      {"--vertices 0", "'0' must be at least 1"},
      {"--houses", "--houses needs a number"},
      {"--houses 3 --vertices 900", "--vertices contradicts --houses"},
      {"--houses 3 --houses 4", "--houses contradicts --houses"},
      {"--colour red", "bad option '--colour'"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const ToolRun run = runTool(dir, "generate '" + dir.file("scene") + "' " + c.options);
    EXPECT_EQ(run.status, 2) << c.options;
    EXPECT_EQ(lines(run.err), 1u) << c.options << ": " << run.err;
    EXPECT_TRUE(contains(run.err, c.says)) << c.options << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("scene"))) << c.options << ": folder made";
  }
}

TEST(SceneTool, ImportRefusesAFolderWithASceneUnlessForced) {
  TempDir dir;
  writeText(dir, "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const std::string model = "'" + dir.file("tri.obj") + "' '" + dir.file("scene") + "'";
  ToolRun run = runTool(dir, "import " + model);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "wrote 3 vertices (1 triangles)")) << run.out;
  EXPECT_TRUE(contains(run.out, "wall.tga")) << run.out;
  run = runTool(dir, "import-obj " + model);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(contains(run.err, "already holds a scene; --force replaces it")) << run.err;
  run = runTool(dir, "import-obj " + model + " --force --up -Z");
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST(SceneTool, ImportStopsOnBadOptionsAndBrokenModels) {
  TempDir dir;
  writeText(dir, "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  writeText(dir, "none.obj", "# three points and no face\nv 0 0 0\nv 1 0 0\nv 0 1 0\n");
  const std::string scene = " '" + dir.file("scene") + "'";
  const struct {
    std::string arguments;
    int status;
    std::string says;
  } cases[] = {
      {"'" + dir.file("tri.obj") + "'" + scene + " --up W", 2, "--up: 'W' is not"},
      {"'" + dir.file("tri.obj") + "'" + scene + " --up +Z --up +Y", 2, "--up given twice"},
      {"'" + dir.file("tri.obj") + "'" + scene + " --slot sky=a", 2, "unknown slot 'sky'"},
      {"'" + dir.file("tri.obj") + "'" + scene + " --fit", 2, "bad option '--fit'"},
      {"'" + dir.file("none.obj") + "'" + scene, 1, dir.file("none.obj") + ": "},
      {"'" + dir.file("gone.obj") + "'" + scene, 1, dir.file("gone.obj") + ": no such file"},
  };
  for (const auto& c : cases) {
    const ToolRun run = runTool(dir, "import " + c.arguments);
    // assimp says "Mesh contains no faces" or the importer "no faces to import".
    if (contains(c.arguments, "none.obj")) {
      EXPECT_TRUE(contains(run.err, "no faces")) << run.err;
    }
    EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.err;
    EXPECT_TRUE(contains(run.err, c.says)) << c.arguments << ": " << run.err;
    EXPECT_EQ(lines(run.err), 1u) << c.arguments << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("scene"))) << c.arguments;
  }
}
