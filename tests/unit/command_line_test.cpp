/*
 * Checks how the program reads its command line and settles its start: the action, scene path,
 * window size, caption, log folder and exit status, plus the file and drop helpers that deal with
 * user-given paths. Argument vectors go through one parse helper into a CommandLine, whose fields
 * are compared with a table row. The naming, folder and sizing rules get plain strings and
 * numbers, so no window or environment variable is needed. Tests that touch the disk make their
 * own temporary folder. There is no fixture or shared mutable state, so tests can run alone or in
 * any order.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/frmMain.h"
#include "app/log.h"
#include "app/model_scene.h"
#include "app/scene_path.h"
#include "platform/files.h"
#include "platform/uri_list.h"
#include "render/help.h"
#include "tests/support/temp_dir.h"

namespace {

// The default size handed to the parser. Width and height differ, so a swapped pair fails, and a
// row that expects them shows that the arguments left the size alone.
constexpr int kWidth = 312;
constexpr int kHeight = 213;

CommandLine parse(const std::vector<std::string>& args) {
  return parseCommandLine(args, kWidth, kHeight);
}

}  // namespace

// Arguments are taken from left to right. Help ends the reading, so the unknown option after it in
// the last row is no error, while the path read before it is kept. After "--" even "--help" is a
// path, and a lone "-" is a path too. The size separator may be x or X, and both ends of the
// range, 1 and 16384, are accepted.
TEST(CommandLine, ReadsActionPathAndSize) {
  struct Case {
    std::vector<std::string> args;
    CommandAction action;
    std::string path;
    int width, height;
  } cases[] = {
      {{}, CommandAction::kRun, "", kWidth, kHeight},
      {{"scene"}, CommandAction::kRun, "scene", kWidth, kHeight},
      {{"/models/box.obj"}, CommandAction::kRun, "/models/box.obj", kWidth, kHeight},
      {{"--size", "640x480"}, CommandAction::kRun, "", 640, 480},
      {{"--size=800X600", "dir"}, CommandAction::kRun, "dir", 800, 600},
      {{"dir", "--size", "1x1"}, CommandAction::kRun, "dir", 1, 1},
      {{"--size", "16384x16384"}, CommandAction::kRun, "", 16384, 16384},
      {{"--", "--help"}, CommandAction::kRun, "--help", kWidth, kHeight},
      {{"-"}, CommandAction::kRun, "-", kWidth, kHeight},
      {{"--help"}, CommandAction::kHelp, "", kWidth, kHeight},
      {{"-h"}, CommandAction::kHelp, "", kWidth, kHeight},
      {{"--version"}, CommandAction::kVersion, "", kWidth, kHeight},
      {{"dir", "--help", "--bogus"}, CommandAction::kHelp, "dir", kWidth, kHeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.path, c.path);
    EXPECT_EQ(line.clientWidth, c.width);
    EXPECT_EQ(line.clientHeight, c.height);
    // An accepted line leaves no error text, and that holds for help and version as well as for a
    // run.
    EXPECT_EQ(line.error, "");
  }
}

// The first fault decides: "--bogus" before "--help" is bad usage, the reverse of the order that
// gives help. An empty argument is refused as an empty PATH, although giving no path at all is
// fine. For the picture only the last extension counts, so "shot.png.txt" is refused despite the
// .png inside it.
TEST(CommandLine, BadUsageSaysWhatWasWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--size"}, "--size needs a value WxH"},
      {{"a", "b"}, "more than one PATH: 'b'"},
      {{""}, "empty PATH"},
      {{"--bogus", "--help"}, "unknown option '--bogus'"},
      {{"--output"}, "--output needs a file name"},
      {{"--output="}, "--output needs a file name"},
      {{"dir", "--output", ""}, "--output needs a file name"},
      {{"--output", "x.gif"}, "--output 'x.gif': the picture is written as .png or .jpg"},
      {{"--output", "shot.png.txt"}, "--output 'shot.png.txt': the picture is written as .png or .jpg"},
      {{"--lighting"}, "--lighting needs on or off"},
      {{"--lighting", "yes"}, "--lighting needs on or off"},
      {{"--up", "+W"}, "--up needs an axis: +Y, -Y, +Z, -Z, +X or -X"},
      {{"--up"}, "--up needs an axis: +Y, -Y, +Z, -Z, +X or -X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine line = parse(c.args);
    // Only the action and the message are fixed for bad usage; what the other fields hold then is
    // not promised here.
    EXPECT_EQ(line.action, CommandAction::kBadUsage);
    EXPECT_EQ(line.error, c.error);
  }
}

// Lighting and up axis are optional values because "not given" must stay distinct from a choice:
// "--lighting=off" gives false, no option gives nullopt. sizeGiven likewise tells a typed size
// from the default. The axis letter may be lower case, as "-x" shows.
TEST(CommandLine, LightingWireframeAndUpSetTheStart) {
  struct Case {
    std::vector<std::string> args;
    std::optional<bool> lighting;
    bool wireframe;
    std::optional<UpAxis> up;
    bool sizeGiven;
  } cases[] = {
      {{}, std::nullopt, false, std::nullopt, false},
      {{"--lighting", "on"}, true, false, std::nullopt, false},
      {{"--lighting=off", "m.obj"}, false, false, std::nullopt, false},
      {{"--wireframe", "--up", "+Z"}, std::nullopt, true, UpAxis::kPosZ, false},
      {{"--up=-x", "--size", "9x9"}, std::nullopt, false, UpAxis::kNegX, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine line = parse(c.args);
    // A failed ASSERT leaves the whole test, so later rows do not run; the parser's message is
    // printed because it says why the row was refused.
    ASSERT_EQ(line.action, CommandAction::kRun) << line.error;
    EXPECT_EQ(line.lighting, c.lighting);
    EXPECT_EQ(line.wireframe, c.wireframe);
    EXPECT_EQ(line.up, c.up);
    EXPECT_EQ(line.sizeGiven, c.sizeGiven);
  }
}

// The argument after "--output" is its value even when it starts with a dash, as "-.png" does.
// When the option is repeated the last one wins. The extension check ignores case, and a dot in a
// folder name is not an extension: "dir.png/x" passes and is kept as typed.
TEST(CommandLine, OutputIsTheNextArgumentOrWhatFollowsTheEqualsSign) {
  struct Case {
    std::vector<std::string> args;
    std::string output, path;
    int width, height;
  } cases[] = {
      {{}, "", "", kWidth, kHeight},
      {{"--output", "a.png"}, "a.png", "", kWidth, kHeight},
      {{"--output=/tmp/b.png", "scene"}, "/tmp/b.png", "scene", kWidth, kHeight},
      {{"scene", "--size", "64x48", "--output", "c.png"}, "c.png", "scene", 64, 48},
      {{"--output", "-.png"}, "-.png", "", kWidth, kHeight},
      {{"--output", "d.JPG"}, "d.JPG", "", kWidth, kHeight},
      {{"--output", "dir.png/x"}, "dir.png/x", "", kWidth, kHeight},
      {{"--output", "one.png", "--output", "two.png"}, "two.png", "", kWidth, kHeight},
      {{"--", "--output"}, "", "--output", kWidth, kHeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.action, CommandAction::kRun);
    EXPECT_EQ(line.outputFile, c.output);
    EXPECT_EQ(line.path, c.path);
    EXPECT_EQ(line.clientWidth, c.width);
    EXPECT_EQ(line.clientHeight, c.height);
  }
}

TEST(CommandLine, WatchAndTraceFrameForALesson) {
  struct Case {
    std::vector<std::string> args;
    bool watch;
    std::string trace, path;
  } cases[] = {
      {{}, false, "", ""},
      {{"--watch", "scene"}, true, "", "scene"},
      {{"--trace-frame", "calls.txt", "house.glb"}, false, "calls.txt", "house.glb"},
      {{"--trace-frame=calls.txt", "--watch"}, true, "calls.txt", ""},
      {{"--", "--watch"}, false, "", "--watch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.action, CommandAction::kRun);
    EXPECT_EQ(line.watch, c.watch);
    EXPECT_EQ(line.traceFile, c.trace);
    EXPECT_EQ(line.path, c.path);
  }
  // A missing value and an empty one after the equals sign give the same message. The vector type
  // is spelled out because a range-for cannot deduce it from nested braces.
  for (const auto& args : {std::vector<std::string>{"--trace-frame"},
                           std::vector<std::string>{"--trace-frame="}}) {
    const CommandLine line = parse(args);
    EXPECT_EQ(line.action, CommandAction::kBadUsage);
    EXPECT_EQ(line.error, "--trace-frame needs a file name");
  }
}

// The form is strict: digits, one x, digits, with no sign, blank, fraction or third number. 16385
// is one past the limit, and 99999999999 does not fit a 32-bit int, so it must be refused rather
// than wrapped into range.
TEST(CommandLine, SizesOutsideOneTo16384OrNotWxHAreRefused) {
  for (const std::string size :
       {"",          "x",        "640",      "640x",     "x480",     "0x480",         "640x0",
        "-1x5",      "+5x5",     "5x+5",     "16385x10", "10x16385", "99999999999x1", "640x480x2",
        "640 x 480", " 640x480", "640x480 ", "axb",      "6.5x4",    "0x10x10"}) {
    SCOPED_TRACE(size);
    // -7 is no legal size, so it shows that a refused text leaves both outputs untouched.
    int width = -7, height = -7;
    EXPECT_FALSE(parseClientSize(size, width, height));
    EXPECT_EQ(width, -7);
    EXPECT_EQ(height, -7);
    // An empty string here is a value that is present but bad, so the message is "bad size ''" and
    // not the "needs a value" given when the argument is missing.
    const CommandLine line = parse({"--size", size});
    EXPECT_EQ(line.action, CommandAction::kBadUsage);
    EXPECT_EQ(line.error, "bad size '" + size + "': expected WxH, each from 1 to 16384 pixels");
    EXPECT_EQ(parse({"--size=" + size}).action, CommandAction::kBadUsage);
  }
}

TEST(CommandLine, ExitStatusAndTexts) {
  EXPECT_EQ(exitStatusFor(CommandAction::kHelp), 0);
  EXPECT_EQ(exitStatusFor(CommandAction::kVersion), 0);
  EXPECT_EQ(exitStatusFor(CommandAction::kBadUsage), 2);
  EXPECT_EQ(versionText(), std::string("texcoord-viewer ") + TEXCOORD_VERSION + "\n");
  // The version must be three dot-separated numbers; the comparison above would pass with whatever
  // text the build defines.
  EXPECT_TRUE(std::regex_match(versionText(), std::regex("texcoord-viewer \\d+\\.\\d+\\.\\d+\n")));
  const std::string usage = usageText();
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  EXPECT_EQ(usage.rfind("usage: texcoord-viewer [OPTIONS] [PATH]\n", 0), 0u);
  for (const char* option : {"--size WxH", "--output FILE.png", "--lighting on|off", "--wireframe",
                             "--up AXIS", "--help", "--version"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  // Every key of the help panel, with what it does, on one line.
  for (const HelpLine& line : kHelpLines) {
    // The two leading spaces and the trailing one keep a short key name from matching inside a
    // longer word.
    const size_t at = usage.find(std::string("  ") + line.keys + " ");
    ASSERT_NE(at, std::string::npos) << line.keys;
    // Cutting at the line's end makes the next check demand the action beside its own key, not
    // just somewhere in the text.
    const std::string rest = usage.substr(at, usage.find('\n', at) - at);
    EXPECT_NE(rest.find(line.action), std::string::npos) << rest;
  }
}

// Trailing slashes do not count, so "a/b//" is "b". "." and ".." name nothing by themselves, so
// the resolved path has to supply the name. The root has no last component and is called "/".
TEST(SceneName, IsTheLastComponentOfThePath) {
  struct Case {
    std::string path, resolved, name;
  } cases[] = {
      {"box.obj", "/m/box.obj", "box.obj"},
      {"/home/u/models/house.glb", "/home/u/models/house.glb", "house.glb"},
      {"village", "/s/village", "village"},
      {"village/", "/s/village", "village"},
      {"a/b//", "/s/a/b", "b"},
      {".", "/home/u/scene", "scene"},
      {"..", "/home/u", "u"},
      {"scenes/.", "/s/scenes", "scenes"},
      {"/", "/", "/"},
      {"///", "/", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(sceneName(c.path, c.resolved), c.name);
  }
}

TEST(WindowCaption, NamesTheSceneAfterTheProgramsCaption) {
  EXPECT_EQ(windowCaption(""), "Kessu Ejemplo 3 (Texture Coord Array)");
  EXPECT_EQ(windowCaption("box.obj"), "Kessu Ejemplo 3 (Texture Coord Array) - box.obj");
}

// The order is the program folder if writable, then the XDG state folder, then .local/state under
// home. A relative path in either variable is passed over, and with nothing left the result is
// empty, meaning no folder.
TEST(LogFolder, ProgramFolderWhenWritableElseTheStateFolder) {
  struct Case {
    bool writable;
    std::string xdgStateHome, home, folder;
  } cases[] = {
      {true, "/st", "/home/u", "/opt/tv"},
      {false, "/st", "/home/u", "/st/texcoord-viewer"},
      {false, "/st/", "/home/u", "/st/texcoord-viewer"},
      {false, "", "/home/u", "/home/u/.local/state/texcoord-viewer"},
      {false, "relative/state", "/home/u", "/home/u/.local/state/texcoord-viewer"},
      {false, "", "", ""},
      {false, "", "relative", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdgStateHome + " | " + c.home);
    EXPECT_EQ(logFolderFor("/opt/tv", c.writable, c.xdgStateHome, c.home), c.folder);
  }
}

TEST(InspectPath, TellsFoldersFilesAndWhatCannotBeOpened) {
  TempDir dir;
  dir.write("box.obj", std::vector<uint8_t>{'v'});
  ASSERT_EQ(mkdir(dir.file("scene").c_str(), 0755), 0);
  // Opening a FIFO for reading can block until a writer comes, so one must be turned away although
  // it exists.
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  std::string error;
  EXPECT_EQ(platform::inspectPath(dir.file("scene"), error), platform::PathKind::kFolder);
  EXPECT_EQ(platform::inspectPath(dir.file("box.obj"), error), platform::PathKind::kFile);
  EXPECT_EQ(platform::inspectPath(dir.file("missing"), error), platform::PathKind::kUnusable);
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(platform::inspectPath(dir.file("fifo"), error), platform::PathKind::kUnusable);
  EXPECT_EQ(error, "neither a regular file nor a folder");
  // The skip comes last because root bypasses permission bits; the checks above have already run
  // by then.
  if (geteuid() == 0) GTEST_SKIP() << "root reads unreadable files";
  ASSERT_EQ(chmod(dir.file("box.obj").c_str(), 0), 0);
  EXPECT_EQ(platform::inspectPath(dir.file("box.obj"), error), platform::PathKind::kUnusable);
  EXPECT_EQ(error, "Permission denied");
}

TEST(MakeFolders, MakesEveryMissingFolderAndRefusesAFileInTheWay) {
  TempDir dir;
  std::string error;
  const std::string deep = dir.file("a/b/c");
  EXPECT_TRUE(platform::makeFolders(deep, error)) << error;
  EXPECT_TRUE(platform::isWritableFolder(deep));
  // Asking again for a folder that exists succeeds, so callers need not check first.
  EXPECT_TRUE(platform::makeFolders(deep, error)) << "an existing folder is fine";
  dir.write("file", std::vector<uint8_t>{1});
  EXPECT_FALSE(platform::makeFolders(dir.file("file/below"), error));
  EXPECT_NE(error.find(dir.file("file")), std::string::npos) << error;
  EXPECT_FALSE(platform::isWritableFolder(dir.file("file")));
}

// Lines end in CRLF or LF, and comments and blank lines are dropped. An empty host or localhost is
// local; other hosts and schemes yield no path. Percent escapes are decoded, but a malformed one
// such as "%zz" stays as written. The explicit lengths 14 and 22 keep the embedded NULs, at which
// a plain literal would be cut. A NUL at the very end is dropped; one inside rejects that line
// only.
TEST(UriList, DroppedFilesBecomeLocalPaths) {
  struct Case {
    std::string text;
    std::vector<std::string> paths;
  } cases[] = {
      {"file:///home/u/scene\r\n", {"/home/u/scene"}},
      {"file:///home/u/my%20models/box%2Eobj", {"/home/u/my models/box.obj"}},
      {"file://localhost/tmp/a\r\nfile:///tmp/b\r\n", {"/tmp/a", "/tmp/b"}},
      {"# a comment\r\n\r\nfile:///tmp/a\n", {"/tmp/a"}},
      {"/tmp/plain path\n", {"/tmp/plain path"}},
      {"file:/tmp/short", {"/tmp/short"}},
      {"file:///tmp/100%", {"/tmp/100%"}},
      {"file:///tmp/%zz%4", {"/tmp/%zz%4"}},
      {"http://example.org/box.obj\r\nfile://otherhost/tmp/x\r\n", {}},
      {"file://", {}},
      {"", {}},
      {std::string("file:///tmp/a\0", 14), {"/tmp/a"}},
      // A NUL inside would make every system call open a shorter path.
      {"file:///tmp/a.obj%00.png\nfile:///tmp/b\n", {"/tmp/b"}},
      {std::string("/tmp/a.obj\0.png\n/tmp/b", 22), {"/tmp/b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::pathsFromUriList(c.text), c.paths);
  }
}

TEST(ModelScene, WithoutItsImporterModuleItSaysSoAndNamesTheModel) {
  TempDir dir;
  dir.write("box.obj", std::vector<uint8_t>{'v', ' ', '0', ' ', '0', ' ', '0', '\n'});
  SceneSource source;
  std::string problem;
  ASSERT_TRUE(sceneSourceForPath(dir.file("box.obj"), source, problem)) << problem;
  // The importer is looked for in the temporary folder, which holds only the model, so loading it
  // is bound to fail.
  source = modelScene(dir.file("box.obj"), dir.path());
  std::vector<std::string> logged;
  OpenProgress progress;
  EXPECT_FALSE(source.open(
      problem, [&](const std::string& line) { logged.push_back(line); }, progress));
  EXPECT_EQ(problem.rfind(dir.file("box.obj") + ": cannot load the model importer: ", 0), 0u)
      << problem;
  EXPECT_NE(problem.find("texcoord-import.so"), std::string::npos) << problem;
  // The failure is told through problem alone; nothing goes to the log callback.
  EXPECT_TRUE(logged.empty());
}

// Two thirds are rounded down: 1024 * 2 / 3 is 682.67 and gives 682. Each side is capped by
// itself, so 3840x2160, which would be 2560x1440, becomes 1280x800 and loses the screen's
// proportions.
TEST(ModelWindow, TwoThirdsOfTheScreenAtMost1280x800) {
  struct Case {
    int screenWidth, screenHeight, width, height;
  } cases[] = {
      {1280, 1024, 853, 682},  // Xvfb's default screen
      {1920, 1080, 1280, 720},
      {3840, 2160, 1280, 800},
      {0, 0, 312, 213},  // no screen: the size stays
  };
  for (const Case& c : cases) {
    // The size is passed in and out; these starting values must survive when the screen is
    // reported as 0x0.
    int width = 312, height = 213;
    modelClientSize(c.screenWidth, c.screenHeight, width, height);
    EXPECT_EQ(width, c.width) << c.screenWidth;
    EXPECT_EQ(height, c.height) << c.screenHeight;
  }
}
