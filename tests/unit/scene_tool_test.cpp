// texcoord-scene's refusals: sizes it cannot hold, bad numbers and options, and folders that
// already hold a scene, each with one line and its exit status, before anything is written;
// and the progress of an import, on a terminal only.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/model_files.h"
#include "tools/import_progress.h"

namespace {

// The status stays -1 unless the run ends with a real exit status, so a crash of the shell cannot
// pass for success or for one of the tool's refusals.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs the tool through the shell and waits for it to end. Both streams go to files in dir, so the
// tool sees no terminal there. The arguments are pasted in as they are, so the caller has to put
// single quotes around paths.
ToolRun runTool(const TempDir& dir, const std::string& arguments) {
  const std::string command = std::string("'") + SCENE_TOOL + "' " + arguments + " >'" +
                              dir.file("out.txt") + "' 2>'" + dir.file("err.txt") + "'";
  const int raw = std::system(command.c_str());
  ToolRun run;
  // system() returns a wait status and not the exit code, so it has to be unpacked before it is
  // compared with 1, 2 or 3.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const std::vector<uint8_t> out = dir.read("out.txt"), err = dir.read("err.txt");
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  return run;
}

// Counts newline characters, so a message without a final newline counts as 0 lines. A check for
// exactly one line therefore also requires that the line is ended.
size_t lines(const std::string& text) {
  return std::count(text.begin(), text.end(), '\n');
}

}  // namespace

// Covers sizes over the limits, malformed or missing numbers, and options that clash or repeat.
// 100000000 houses come to 4200000006 vertices, past 2147483646, the largest multiple of 3 that a
// signed 32-bit integer holds. 2000000000 vertices are under that limit and meet a different
// refusal.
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
    // A new folder for each case, so a scene wrongly made by one cannot affect the check for
    // "folder made" in the next.
    TempDir dir;
    const ToolRun run = runTool(dir, "generate '" + dir.file("scene") + "' " + c.options);
    EXPECT_EQ(run.status, 2) << c.options;
    EXPECT_EQ(lines(run.err), 1u) << c.options << ": " << run.err;
    EXPECT_TRUE(contains(run.err, c.says)) << c.options << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("scene"))) << c.options << ": folder made";
  }
}

// generate and import keep one rule: a missing or empty folder is written, one that holds a
// scene or other files is left alone with exit status 3 unless --force is given.
TEST(SceneTool, GenerateAndImportWriteOnlyIntoAFreeFolderUnlessForced) {
  // The model lives apart from the target folders, so it cannot be taken for the "other files"
  // that the tool looks for.
  TempDir models;
  writeText(models, "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const std::string model = "'" + models.file("tri.obj") + "' ";
  const struct {
    const char* name;
    std::string before, after;  // the arguments either side of DIR
  } commands[] = {
      {"generate", "generate ", " --houses 1"},
      {"import", "import " + model, ""},
      {"import-obj", "import-obj " + model, ""},
  };
  // The number of the case appears in the failure messages, counted from 0 in this order.
  enum class Before { kMissing, kEmpty, kScene, kOtherFiles };
  const struct {
    Before before;
    int status;
    const char* says;  // on stderr when refused
  } folders[] = {
      {Before::kMissing, 0, ""},
      {Before::kEmpty, 0, ""},
      {Before::kScene, 3, "already holds a scene; --force replaces it"},
      {Before::kOtherFiles, 3, "holds other files and no scene; --force writes the scene beside them"},
  };
  // Each of the three commands meets each of the four folder states, twelve pairs in all, so the
  // commands cannot drift apart in how they treat a folder.
  for (const auto& c : commands) {
    for (const auto& f : folders) {
      TempDir dir;
      const std::string scene = dir.file("scene");
      // The kMissing case creates nothing, so there the tool has to make the folder itself.
      if (f.before != Before::kMissing) std::filesystem::create_directory(scene);
      // An empty TextureId.sng on its own is enough to count as a scene. Vertices.sng is left out
      // on purpose, so that its presence later proves that the tool wrote it.
      if (f.before == Before::kScene) writeText(dir, "scene/TextureId.sng", "");
      if (f.before == Before::kOtherFiles) writeText(dir, "scene/notes.txt", "mine\n");
      const std::string where = std::string(c.name) + " into folder case " +
                                std::to_string(static_cast<int>(f.before));
      const std::string args = c.before + "'" + scene + "'" + c.after;
      ToolRun run = runTool(dir, args);
      EXPECT_EQ(run.status, f.status) << where << ": " << run.err;
      // A refusal has to name the folder and leave it without Vertices.sng. The same command is
      // then repeated in the same folder with --force, which has to succeed.
      if (f.status != 0) {
        EXPECT_EQ(lines(run.err), 1u) << where << ": " << run.err;
        EXPECT_TRUE(contains(run.err, scene) && contains(run.err, f.says))
            << where << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(scene + "/Vertices.sng")) << where << ": written";
        run = runTool(dir, args + " --force");
        EXPECT_EQ(run.status, 0) << where << " --force: " << run.err;
      }
      // Reached by both paths: after a plain run that was accepted, and after the forced run that
      // followed a refusal.
      EXPECT_TRUE(std::filesystem::is_regular_file(scene + "/Vertices.sng")) << where;
      // --force writes beside unrelated files, so the note put there beforehand has to survive.
      if (f.before == Before::kOtherFiles) {
        EXPECT_TRUE(std::filesystem::exists(scene + "/notes.txt")) << where << ": file removed";
      }
    }
  }
}

// Bad options end with status 2, and a model that is missing or has nothing to import ends with
// status 1. The cases can share one folder because none of them may create the scene; one that did
// would make the later checks fail as well.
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
      // Both possible wordings contain "no faces", so the check holds whichever of the two reports
      // it.
      EXPECT_TRUE(contains(run.err, "no faces")) << run.err;
    }
    EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.err;
    EXPECT_TRUE(contains(run.err, c.says)) << c.arguments << ": " << run.err;
    EXPECT_EQ(lines(run.err), 1u) << c.arguments << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("scene"))) << c.arguments;
  }
}

// The last argument carries the percentage on show from call to call, with -1 for nothing shown
// yet. Fractions are cut and not rounded: 0.375 gives 37, and 0.004 gives 0, which is already on
// show, so nothing is written. A fraction of 1.5 is held at 100.
TEST(ImportProgress, TheLineIsWrittenAgainOnlyWhenTheWholePercentRises) {
  const struct {
    int shownBefore;
    float fraction;
    std::string written;
    int shownAfter;
  } cases[] = {
      {-1, 0.0f, "\rtexcoord-scene: importing house.glb  0 %", 0},
      {0, 0.004f, "", 0},
      {0, 0.375f, "\rtexcoord-scene: importing house.glb  37 %", 37},
      {37, 0.37f, "", 37},
      {37, 0.2f, "", 37},  // never back down
      {90, 1.5f, "\rtexcoord-scene: importing house.glb  100 %", 100},
  };
  for (const auto& c : cases) {
    // A copy for each case, because terminalProgress updates it and the table is const.
    int shown = c.shownBefore;
    EXPECT_EQ(terminalProgress("house.glb", c.fraction, shown), c.written) << c.fraction;
    EXPECT_EQ(shown, c.shownAfter) << c.fraction;
  }
  // A name cannot steer the terminal.
  int shown = -1;
  // The escape byte in the name has to come out as the four visible characters \x1b, so the
  // terminal prints it and does not act on it.
  EXPECT_EQ(terminalProgress("a\x1b[2Jb.obj", 0.5f, shown),
            "\rtexcoord-scene: importing a\\x1b[2Jb.obj  50 %");
}

// Runs the same import twice, first with stderr going to a file and then on a pseudo-terminal.
// Only the second may show progress.
TEST(SceneTool, ImportSaysHowFarItIsOnATerminalAndNowhereElse) {
  TempDir dir;
  writeText(dir, "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const ToolRun piped =
      runTool(dir, "import '" + dir.file("tri.obj") + "' '" + dir.file("piped") + "'");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");

  int terminal = -1;
  // The child gets the pseudo-terminal as its stdin, stdout and stderr, so the tool finds a
  // terminal there. The parent reads all the output, both streams mixed, from the other end.
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // execl takes a variable argument list, which has to end in a null of pointer type, hence the
    // cast.
    execl(SCENE_TOOL, SCENE_TOOL, "import", dir.file("tri.obj").c_str(), dir.file("shown").c_str(),
          static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit ends the forked copy at once, without running the test
    // program's exit handlers or going on with its tests.
    _exit(127);
  }
  std::string seen;
  char buffer[4096];
  // Read until the tool has closed its side: EIO on Linux once no process holds it.
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
  close(terminal);
  int status = 0;
  // Waits only after the output has been drained. Waiting first could hang, since a tool that
  // fills the terminal's buffer blocks until someone reads.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
  const size_t progress = seen.find("\rtexcoord-scene: importing " + dir.file("tri.obj") + "  ");
  // Searches from the end, because the last clearing is the one that matters for what follows it.
  const size_t cleared = seen.rfind(kTerminalProgressEnd);
  const size_t result = seen.find("texcoord-scene: wrote 3 vertices");
  ASSERT_NE(progress, std::string::npos) << seen;
  ASSERT_NE(cleared, std::string::npos) << seen;
  // The order on screen is progress, then the clearing, then the result, so that the result does
  // not land on a half-written progress line.
  EXPECT_LT(progress, cleared);
  EXPECT_LT(cleared, result) << seen;
}
