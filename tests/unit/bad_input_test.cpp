// Bad input through the real file reads: broken geometry files and a log that cannot be
// written. Each case: no crash, the documented result and message, nothing else lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "app/frmMain.h"
#include "render/scene_renderer.h"
#include "scene/geometry.h"
#include "scene/texture_loader.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tga_cases.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<uint8_t> floats(std::vector<float> v) {
  return bytesOf(v);
}
std::vector<uint8_t> ints(std::vector<int32_t> v) {
  return bytesOf(v);
}
std::vector<uint8_t> filled(size_t n, uint8_t value) {
  return std::vector<uint8_t>(n, value);
}

// Positions, normals, colours, texture coordinates and slots for n vertices.
std::map<GeometryFile, std::vector<uint8_t>> wellFormed(int n, std::vector<int32_t> slots) {
  std::vector<float> pos, nrm, col, tex;
  for (int i = 0; i < n; ++i) {
    pos.insert(pos.end(), {float(i), float(i % 3), -float(i)});
    nrm.insert(nrm.end(), {0.0f, 1.0f, 0.0f});
    col.insert(col.end(), {0.25f, 0.5f, 0.75f, 0.0f});
    tex.insert(tex.end(), {float(i % 2), float(i / 2)});
  }
  return {{kVerticesFile, floats(pos)},
          {kNormalsFile, floats(nrm)},
          {kColorsFile, floats(col)},
          {kTexCoordsFile, floats(tex)},
          {kTextureIdFile, ints(slots)}};
}

struct Batch {
  int32_t first, count, texture;
  bool operator==(const Batch&) const = default;
};

struct GeometryCase {
  const char* name;
  std::map<GeometryFile, std::vector<uint8_t>> files;  // files left out are missing
  int32_t vertexCount;
  const char* problem;         // the reason of an empty scene, "" for a scene that loads
  std::vector<Batch> batches;  // index 0 (the sentinel) first
  std::function<void(const SceneGeometry&)> extra = nullptr;
};

std::vector<GeometryCase> geometryCases() {
  std::vector<GeometryCase> cases;
  cases.push_back({"missing vertex file", {}, 0, "file not found", {}});
  cases.push_back({"empty vertex file", {{kVerticesFile, {}}}, 0, "empty file", {}});
  cases.push_back({"six-byte vertex file",
                   {{kVerticesFile, filled(6, 1)}},
                   0,
                   "too short for a vertex (6 of 12 bytes)",
                   {}});
  {
    // Every file but the vertex file missing: zeros everywhere, one batch of slot 0.
    GeometryCase c{"only the vertex file",
                   {{kVerticesFile, floats({1, 2, 3, 4, 5, 6, 7, 8, 9})}},
                   3,
                   "",
                   {{0, 0, -1}, {0, 3, 0}}};
    c.extra = [](const SceneGeometry& s) {
      EXPECT_EQ(s.normals[2].y, 0.0f);
      EXPECT_EQ(s.vertices[2].z, 9.0f);
    };
    cases.push_back(c);
  }
  {
    // Longer files are cut at the arrays' ends, shorter ones leave zeros.
    auto files = wellFormed(3, {1});
    files[kNormalsFile] = floats(std::vector<float>(30, 7.0f));
    files[kColorsFile] = filled(5, 0x7f);
    files[kTexCoordsFile] = floats(std::vector<float>(9, 0.5f));  // 12 N bytes: all of the buffer
    GeometryCase c{"lengths that disagree", files, 3, "", {{0, 0, -1}, {0, 1, 1}, {1, 2, 0}}};
    c.extra = [](const SceneGeometry& s) {
      EXPECT_EQ(s.normals[2].z, 7.0f);
      EXPECT_EQ(s.texCoords[2].z, 0.5f);
    };
    cases.push_back(c);
  }
  {
    // 43 bytes round to 4 vertices; the fourth has 7 bytes of the file and 5 zero bytes.
    std::map<GeometryFile, std::vector<uint8_t>> files = {{kVerticesFile, filled(43, 0)},
                                                          {kNormalsFile, filled(13, 0)},
                                                          {kColorsFile, filled(17, 9)},
                                                          {kTexCoordsFile, filled(9, 0)},
                                                          {kTextureIdFile, filled(3, 0)}};
    cases.push_back({"lengths not multiples of the record", files, 4, "", {{0, 0, -1}, {0, 4, 0}}});
  }
  cases.push_back({"one vertex",
                   wellFormed(1, {2}),
                   1,
                   "too short for a triangle (12 of 36 bytes): nothing to draw",
                   {{0, 0, -1}, {0, 1, 2}}});
  {
    GeometryCase c{"a slot change at every vertex and slots outside 0-255",
                   wellFormed(7, {-1, 256, kIntMax, kIntMin, 0, 255, 1}),
                   7,
                   "",
                   {{0, 1, -1},
                    {1, 1, 256},
                    {2, 1, kIntMax},
                    {3, 1, kIntMin},
                    {4, 1, 0},
                    {5, 1, 255},
                    {6, 1, 1}}};
    c.extra = [](const SceneGeometry& s) {
      // Slots outside the table draw untextured; 255 is a real slot.
      int32_t textures[kTextureSlots] = {};
      textures[255] = 99;
      EXPECT_EQ(textureForSlot(textures, 256), 0);
      EXPECT_EQ(textureForSlot(textures, kIntMax), 0);
      EXPECT_EQ(textureForSlot(textures, kIntMin), 0);
      EXPECT_EQ(textureForSlot(textures, -1), 0);
      EXPECT_EQ(textureForSlot(textures, s.batches[5].texture), 99);
    };
    cases.push_back(c);
  }
  {
    auto files = wellFormed(3, {0, 0, 0});
    files[kVerticesFile] = floats({kNaN, kInf, -kInf, 1e38f, -1e38f, 0, kNaN, 1, 2});
    files[kNormalsFile] = floats({kInf, kNaN, 1e38f, 0, 0, 0, -kInf, -1e38f, kNaN});
    files[kTexCoordsFile] = floats({kNaN, kInf, -1e38f, 1e38f, -kInf, kNaN});
    GeometryCase c{"NaN, infinities and 1e38 in positions, normals and coordinates",
                   files,
                   3,
                   "",
                   {{0, 0, -1}, {0, 3, 0}}};
    c.extra = [](const SceneGeometry& s) {
      // Kept as they are: the arrays hold the files' bits.
      EXPECT_TRUE(std::isnan(s.vertices[0].x));
      EXPECT_EQ(s.vertices[0].y, kInf);
      EXPECT_EQ(s.vertices[1].x, 1e38f);
      EXPECT_EQ(s.normals[2].x, -kInf);
      EXPECT_EQ(s.texCoords[0].y, kInf);  // vertex 0's v: (u, v) pairs packed from byte 0
      EXPECT_TRUE(std::isnan(s.texCoords[1].z));
    };
    cases.push_back(c);
  }
  return cases;
}

std::vector<Batch> batchesOf(const SceneGeometry& s) {
  std::vector<Batch> out;
  for (int32_t k = 0; k <= s.batchCount && s.vertexCount > 0; ++k)
    out.push_back({s.batches[k].first, s.batches[k].count, s.batches[k].texture});
  return out;
}

}  // namespace

TEST(BadInput, GeometryFiles) {
  for (const GeometryCase& c : geometryCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [file, bytes] : c.files) dir.write(kGeometryFileNames[file], bytes);
    std::string problem = "stale";
    const SceneGeometry scene = loadSceneGeometry(folderSource(dir.path()), problem);
    EXPECT_EQ(scene.vertexCount, c.vertexCount);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(batchesOf(scene), c.batches);
    for (int32_t j = 0; j < scene.vertexCount; ++j) {
      const Color4& w = scene.colors[j];
      EXPECT_TRUE(w.r == 1 && w.g == 1 && w.b == 1 && w.a == 1) << "colour " << j;
    }
    if (c.extra) c.extra(scene);
  }
}

// A folder or a FIFO where a geometry file should be: read as missing, and never waited on.
TEST(BadInput, GeometryFileThatIsNoFile) {
  for (const char* kind : {"folder", "fifo"}) {
    SCOPED_TRACE(kind);
    TempDir dir;
    auto files = wellFormed(3, {1, 1, 1});
    for (const auto& [file, bytes] : files) dir.write(kGeometryFileNames[file], bytes);
    for (GeometryFile f : {kNormalsFile, kTextureIdFile}) {
      const std::string path = dir.file(kGeometryFileNames[f]);
      fs::remove(path);
      ASSERT_EQ(std::strcmp(kind, "folder") == 0 ? ::mkdir(path.c_str(), 0755)
                                                 : ::mkfifo(path.c_str(), 0644),
                0);
    }
    std::string problem;
    const SceneGeometry scene = loadSceneGeometry(folderSource(dir.path()), problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(scene.vertexCount, 3);
    EXPECT_EQ(scene.normals[0].y, 0.0f);
    EXPECT_EQ(batchesOf(scene), (std::vector<Batch>{{0, 0, -1}, {0, 3, 0}}));

    // In place of the vertex file it is an empty scene with a reason.
    fs::rename(dir.file("Vertices.sng"), dir.file("moved"));
    fs::rename(dir.file("Normals.sng"), dir.file("Vertices.sng"));
    const SceneGeometry none = loadSceneGeometry(folderSource(dir.path()), problem);
    EXPECT_EQ(none.vertexCount, 0);
    EXPECT_FALSE(problem.empty());
  }
}

namespace {

constexpr uid_t kNobody = 65534;

// Runs writeLog in a child process (as `uid` when given) with stderr into a file, and
// returns what the child printed; `status` is its exit status.
std::string writeLogInChild(const std::string& folder, const std::string& message,
                            std::optional<uid_t> uid, const std::string& stderrPath, int& status) {
  const pid_t child = fork();
  if (child == 0) {
    FILE* err = std::freopen(stderrPath.c_str(), "w", stderr);
    if (!err) _exit(90);
    if (uid && (setgid(*uid) != 0 || setuid(*uid) != 0)) _exit(91);
    frmMain form;
    form.programFolder = folder;
    form.writeLog(message);
    form.writeLog("second " + message);
    std::fflush(stderr);
    _exit(0);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  std::ifstream in(stderrPath);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// A log that cannot be written: the line is dropped from the file, still shown on stderr,
// and the caller goes on (the next line is tried and shown too).
TEST(BadInput, LogThatCannotBeWritten) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::optional<uid_t> uid;
  } cases[] = {
      {"a folder named Log.txt", [](const TempDir& d) { fs::create_directory(d.file("Log.txt")); },
       std::nullopt},
      {"a full disk", [](const TempDir& d) { fs::create_symlink("/dev/full", d.file("Log.txt")); },
       std::nullopt},
      {"a read-only folder for a non-root user",
       [](const TempDir& d) { fs::permissions(d.path(), fs::perms(0555)); }, kNobody},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir out;
    TempDir program;
    c.prepare(program);
    if (c.uid && geteuid() != 0 && geteuid() != *c.uid)
      GTEST_SKIP() << "needs root to drop to an unprivileged user";
    int status = -1;
    const std::string err =
        writeLogInChild(program.path(), "Texture Lost: x.tga", c.uid, out.file("stderr"), status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(err.find("Texture Lost: x.tga"), std::string::npos) << err;
    EXPECT_NE(err.find("second Texture Lost: x.tga"), std::string::npos) << err;
    if (c.uid) {
      EXPECT_FALSE(fs::exists(program.file("Log.txt")));
    } else {
      EXPECT_TRUE(fs::is_directory(program.file("Log.txt")) ||
                  fs::is_symlink(program.file("Log.txt")));
    }
  }
}

// Every image type but 2, 3, 10 and 11, and every depth but 24 and 32 (true colour) or 8
// (grey), takes the error path with its reason. The loader's path short of GL.
TEST(BadInput, EveryUnsupportedTypeAndDepth) {
  TempDir dir;
  const std::string path = dir.file("wall.tga");
  auto logged = [&](const TgaFixture& f) {
    dir.write("wall.tga", f.encode());
    const TextureVerdict verdict = judgeTextureFile(path, readTextureFile(path));
    EXPECT_EQ(verdict.parse.outcome, TgaOutcome::kFailed);
    return verdict.log;
  };
  const std::set<int> taken = {kTgaTrueColour, kTgaGrey, kTgaRunLengthTrueColour,
                               kTgaRunLengthGrey};
  for (int type = 0; type < 256; ++type) {
    if (taken.count(type)) continue;
    EXPECT_EQ(logged(patternFixture(static_cast<uint8_t>(type), 4, 4, 24)),
              std::vector<std::string>{"LoadTextureTGA(" + path + "): image type " +
                                       std::to_string(type) +
                                       " is not true-colour or grey, plain or run-length (2, 3, "
                                       "10 or 11)"})
        << "type " << type;
  }
  for (const int type : taken) {
    const bool grey = type == kTgaGrey || type == kTgaRunLengthGrey;
    for (int depth = 0; depth < 256; ++depth) {
      const bool supported = grey ? depth == 8 : depth == 24 || depth == 32;
      if (supported) continue;
      TgaFixture f = patternFixture(grey ? kTgaGrey : kTgaTrueColour, 4, 4, depth);
      f.header.imageType = static_cast<uint8_t>(type);
      EXPECT_EQ(logged(f),
                std::vector<std::string>{"LoadTextureTGA(" + path + "): unsupported pixel depth " +
                                         std::to_string(depth) + " for image type " +
                                         std::to_string(type)})
          << "type " << type << " depth " << depth;
    }
  }
}
