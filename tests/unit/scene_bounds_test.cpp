// A scene folder cannot make the viewer hold more than its files are worth: headers that claim
// images the files do not hold, vertex files of holes, files that are not files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scene/scene_source.h"
#include "scene/texture_slots.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tga_cases.h"

namespace {

bool anyLineHolds(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// A file of `length` bytes that holds nothing but a hole.
void writeSparse(const TempDir& dir, const std::string& name, off_t length) {
  const int fd = open(dir.file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, length), 0);
  close(fd);
}

}  // namespace

// The pixels cut-short files lack are summed over the scene and held to 64 MiB: files within it
// load, black where they are short, and every one past it is refused, naming the file.
TEST(CutShortTextures, TheBlackTheyLackIsHeldTo64MiBAScene) {
  struct Case {
    const char* name;
    TgaFixture file;
    int loaded;  // of the slots 0 to 7 holding this file
  } cases[] = {
      // 18 bytes each claiming 8192 x 8192 grey: 192 MiB of black, more than the whole budget.
      {"grey 8192 x 8192 headers", headerOnly(3, 8192, 8192, 8), 0},
      {"run-length 8192 x 8192 headers", headerOnly(11, 8192, 8192, 8), 0},
      // 16 MiB of black each: four fill the budget, the fifth would pass it.
      {"32-bit 2048 x 2048 headers", headerOnly(2, 2048, 2048, 32), 4},
      // Half of 256 x 256 at 24 bits is 96 KiB each: all load, black where they are short.
      {"half of a 256 x 256 file",
       [] {
         TgaFixture f = patternFixture(2, 256, 256, 24);
         f.keepBytes = 18 + 256 * 256 * 3 / 2;
         return f;
       }(),
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (int32_t slot = 0; slot < 8; ++slot) dir.write(textureFileName(slot), c.file.encode());
    SceneSource scene = folderScene(dir.path());
    RecordedLog log;
    std::string problem;
    OpenProgress progress;
    ASSERT_TRUE(scene.open(problem, log.sink(), progress)) << problem;
    int loaded = 0;
    for (int32_t slot = 0; slot < 8; ++slot)
      loaded += scene.decodeTexture(slot, {}, log.sink()).found;
    EXPECT_EQ(loaded, c.loaded);
    ASSERT_EQ(log.lines.size(), 8u) << "one line a file: its note or why it was refused";
    for (int32_t slot = 0; slot < 8; ++slot) {
      const std::string& line = log.lines[slot];
      EXPECT_EQ(line.rfind("LoadTextureTGA(" + dir.file(textureFileName(slot)) + "): ", 0), 0u)
          << line;
      EXPECT_EQ(line.find("64 MiB the scene's cut-short textures may lack") != std::string::npos,
                slot >= c.loaded)
          << line;
    }
    // Loaded again (a reload starts at slot 0), the scene has its whole budget once more.
    ASSERT_TRUE(scene.open(problem, log.sink(), progress));
    EXPECT_EQ(scene.decodeTexture(0, {}, log.sink()).found, c.loaded > 0);
  }
}

// The arrays a vertex file asks for and the images the texture headers claim are counted before
// anything is allocated; a scene the machine cannot hold is refused, naming the vertex file.
TEST(SceneMemory, ASceneIsCountedWholeBeforeAnythingIsAllocated) {
  TempDir dir;
  writeSparse(dir, "Vertices.sng", off_t{2} << 30);
  const std::string problem = sceneMemoryProblem(dir.path(), uint64_t{4} << 30);
  EXPECT_NE(problem.find("178956971 vertices of Vertices.sng"), std::string::npos) << problem;
  EXPECT_NE(problem.find("more than this machine's 4096 MiB"), std::string::npos) << problem;
  EXPECT_EQ(sceneMemoryProblem(dir.path(), uint64_t{64} << 30), "");
  // Textures count too, by what their files hold: 2048 x 2048 at 32 bits is 16 MiB an image.
  TempDir textured;
  textured.write("Vertices.sng", std::vector<uint8_t>(36));
  TgaFixture whole = headerOnly(2, 2048, 2048, 32);
  whole.pixels.assign(size_t{2048} * 2048 * 4, 7);
  for (int32_t slot = 0; slot < 4; ++slot) textured.write(textureFileName(slot), whole.encode());
  // The black of cut-short files counts only as far as the scene may hold it: 200 headers that
  // claim 256 MiB each add 64 MiB, not 50 GiB.
  for (int32_t slot = 56; slot < 256; ++slot)
    textured.write(textureFileName(slot), headerOnly(2, 8192, 8192, 32).encode());
  const std::string tooMuch = sceneMemoryProblem(textured.path(), uint64_t{100} << 20);
  EXPECT_NE(tooMuch.find("128 MiB for its textures"), std::string::npos) << tooMuch;
  EXPECT_EQ(sceneMemoryProblem(textured.path(), uint64_t{256} << 20), "");
}

// What spoils a scene that still loads is said, one line a file: a geometry file that is not a
// file, a vertex file that is not whole vertices, a file of holes.
TEST(GeometryNotes, AFileThatCannotBeReadOrIsNotWholeOrIsSparseIsNamed) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> lay;
    int32_t vertices;
    std::vector<std::string> lines;  // each a part of one line, in order; none for a sound scene
  } cases[] = {
      {"sound", [](const TempDir& d) { d.write("Vertices.sng", std::vector<uint8_t>(36)); }, 3, {}},
      {"normals a folder",
       [](const TempDir& d) {
         d.write("Vertices.sng", std::vector<uint8_t>(36));
         ASSERT_EQ(mkdir(d.file("Normals.sng").c_str(), 0755), 0);
       },
       3,
       {"Normals.sng): not a regular file; its values read as zero"}},
      {"31 bytes",
       [](const TempDir& d) { d.write("Vertices.sng", std::vector<uint8_t>(31)); },
       3,
       {"Vertices.sng): 31 bytes are not whole 12-byte vertices: rounded to 3 vertices"}},
      {"35 bytes",
       [](const TempDir& d) { d.write("Vertices.sng", std::vector<uint8_t>(35)); },
       3,
       {"Vertices.sng): 35 bytes are not whole 12-byte vertices: rounded to 3 vertices"}},
      {"sparse colours",
       [](const TempDir& d) {
         d.write("Vertices.sng", std::vector<uint8_t>(36));
         writeSparse(d, "Colors.sng", off_t{1} << 24);
       },
       3,
       {"Colors.sng): a sparse file: 16777216 bytes of which 0 are stored"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.lay(dir);
    SceneSource scene = folderScene(dir.path());
    RecordedLog log;
    std::string problem;
    OpenProgress progress;
    ASSERT_TRUE(scene.open(problem, log.sink(), progress)) << problem;
    const SceneGeometry geometry = scene.loadGeometry(problem, log.sink());
    EXPECT_EQ(geometry.vertexCount, c.vertices);
    ASSERT_EQ(log.lines.size(), c.lines.size()) << ::testing::PrintToString(log.lines);
    for (size_t k = 0; k < c.lines.size(); ++k) {
      EXPECT_EQ(log.lines[k].rfind("LoadScene(" + dir.path() + "/", 0), 0u) << log.lines[k];
      EXPECT_NE(log.lines[k].find(c.lines[k]), std::string::npos) << log.lines[k];
    }
    EXPECT_FALSE(anyLineHolds(log.lines, "\n"));
  }
}
