// The import's bounds hold for every input and every caller: a memory bound this process's
// threads cannot widen, a result no other process can change once it is read, a CPU bound a
// sparse file cannot lift, no zombie left behind, closed standard descriptors, and the PLY
// header lines assimp reads.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "import/import_helper.h"
#include "import/model_import.h"
#include "import/result_transfer.h"
#include "platform/files.h"
#include "tests/support/model_files.h"

namespace {

// A triangle strip of `vertices` corners as OBJ text.
std::string stripObj(int vertices) {
  std::string obj;
  for (int i = 0; i < vertices; ++i)
    obj += "v " + std::to_string(i) + " 0 " + std::to_string(i % 2) + "\n";
  for (int i = 1; i + 2 <= vertices; ++i)
    obj +=
        "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
  return obj;
}

// Children of this process, zombies among them, as /proc tells.
int childrenOfOurs() {
  int count = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return -1;
  const std::string self = std::to_string(getpid());
  while (const dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::string state, parent;
    std::istringstream fields(text.substr(close + 1));
    fields >> state >> parent;
    if (parent == self) ++count;
  }
  closedir(proc);
  return count;
}

// Lines of this process's descriptors and of its mappings that name the import's shared file.
struct SharedFileUse {
  int descriptors = 0;
  int mappings = 0;
};

SharedFileUse sharedFileUse() {
  SharedFileUse use;
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return {-1, -1};
  while (const dirent* e = readdir(fds)) {
    char target[256] = {};
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) > 0 &&
        std::string(target).find("memfd:texcoord-import") != std::string::npos)
      ++use.descriptors;
  }
  closedir(fds);
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    use.mappings += line.find("memfd:texcoord-import") != std::string::npos;
  return use;
}

}  // namespace

// What an import leaves in this process once its releases are done: no descriptor of the shared
// file, and mappings of it only while a result whose arrays are in it lives. A model whose
// triangles share their corners comes back laid out in this process's own memory; one with a
// corner that has no normal (its face's own is taken) in the shared file's pages.
TEST(IsolatedImport, NothingOfAnImportIsLeftButTheArraysOfAResultThatLives) {
  TempDir dir;
  writeText(dir, "shared.obj",
            "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvn 0 0 1\n"
            "f 1//1 2//1 3//1\nf 2//1 4//1 3//1\n");
  writeText(dir, "unlit.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 0\nf 1//1 2//1 3//1\n");
  const struct {
    const char* file;
    bool inSharedPages;
  } cases[] = {{"shared.obj", false}, {"unlit.obj", true}};
  for (const auto& c : cases) {
    {
      const ImportResult r = importModel(dir.file(c.file), {});
      ASSERT_TRUE(r.ok) << c.file << ": " << r.error;
      // Whichever way it crossed (the helper tries a compact scene first), the same scene.
      EXPECT_EQ(resultDifference(r, importModelHere(dir.file(c.file), {})), "") << c.file;
      platform::waitForEndingChildren();
      const SharedFileUse use = sharedFileUse();
      EXPECT_EQ(use.descriptors, 0) << c.file;
      EXPECT_EQ(use.mappings > 0, c.inSharedPages) << c.file << ": " << use.mappings;
    }
    EXPECT_EQ(sharedFileUse().mappings, 0) << c.file << ", its result gone";
  }
}

// A helper that goes on changing its result after it reported it whole: the parent reads
// nothing until no one can change it, and what it reads then is checked. Each a clean error,
// and the next import works.
TEST(IsolatedImport, AHelperThatChangesItsResultAfterReportingItGivesACleanError) {
  TempDir dir;
  writeText(dir, "t.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const std::string path = dir.file("t.obj");
  const std::string malformed = path + ": the importer gave a malformed result (";
  const struct {
    const char* fault;
    std::string error;
  } cases[] = {
      {"rewrite", malformed + "batch 1 does not follow on from the one before)"},
      {"shrink", malformed + "fields outside the file)"},
      {"grow", malformed + "1099511627776 bytes, "},
      {"garbage", malformed + "no header)"},
      {"messages", path + ": the importer sent messages of no known form"},
  };
  for (const auto& c : cases) {
    setenv("TEXCOORD_IMPORT_FAULT", c.fault, 1);
    const ImportResult r = importModel(path, {});
    unsetenv("TEXCOORD_IMPORT_FAULT");
    EXPECT_FALSE(r.ok) << c.fault;
    EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << c.fault;
    EXPECT_EQ(r.geometry.vertexCount, 0) << c.fault;
    const ImportResult next = importModel(path, {});
    EXPECT_TRUE(next.ok) << c.fault << ": " << next.error;
  }
}

// The CPU bound comes from the bytes a file really holds, with a ceiling, and never
// overflows: a sparse file of a terabyte gets the base bound.
TEST(IsolatedImport, TheCpuBoundComesFromTheBytesStoredWithACeiling) {
  struct Case {
    int64_t stored;
    int cpu;
  };
  const Case cases[] = {{0, 20},
                        {int64_t{4} << 20, 21},
                        {int64_t{87} << 20, 41},
                        {int64_t{1} << 40, 600},
                        {INT64_MAX, 600},
                        {-1, 20}};
  for (const Case& c : cases) {
    const platform::ChildLimits l = importLimits(c.stored, {});
    EXPECT_EQ(l.cpuSeconds, c.cpu) << c.stored;
    EXPECT_EQ(l.wallSeconds, 2 * c.cpu) << c.stored;
    EXPECT_GT(l.addressSpaceBytes, 0u) << c.stored;
  }
  TempDir dir;
  const std::string path = dir.file("sparse.obj");
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const bool sparse = ftruncate(fd, off_t{1} << 40) == 0;
  close(fd);
  if (!sparse) GTEST_SKIP() << "this file system takes no sparse terabyte";
  EXPECT_EQ(platform::fileLength(path), int64_t{1} << 40);
  EXPECT_EQ(importLimits(platform::fileStoredBytes(path), {}).cpuSeconds, 20);
}

// Children are reaped when they end, with nobody asking: after many imports none is left.
TEST(IsolatedImport, NoChildIsLeftAfterManyImports) {
  TempDir dir;
  writeText(dir, "t.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(importModel(dir.file("t.obj"), {}).ok) << i;
  const auto start = std::chrono::steady_clock::now();
  while (childrenOfOurs() != 0) {
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
        << childrenOfOurs() << " children left";
    std::this_thread::yield();
  }
}

// A process with few descriptors left to open (a viewer near its limit) still imports: the
// result then crosses in a file of one piece.
TEST(IsolatedImport, AProcessNearItsDescriptorLimitStillImports) {
  TempDir dir;
  writeText(dir, "strip.obj", stripObj(3000));
  // The limit leaves 16 descriptors free below it.
  int limit = 0;
  for (int free = 0; free < 16; ++limit)
    if (fcntl(limit, F_GETFD) < 0) ++free;
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit few = before;
  few.rlim_cur = static_cast<rlim_t>(limit);  // far fewer than a file in pieces takes
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
  const ImportResult r = importModel(dir.file("strip.obj"), {});
  setrlimit(RLIMIT_NOFILE, &before);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.geometry.vertexCount, 3 * 2998);
}

// Progress rises to the end of assimp's share and beyond, on the importing thread; a cancel
// from another thread ends an import that would run on for ever.
TEST(IsolatedImport, ProgressIsReportedAndACancelEndsTheImportAtOnce) {
  TempDir dir;
  writeText(dir, "big.obj", stripObj(50000));
  std::vector<float> seen;
  ImportControl control;
  control.progress = [&](float f) { seen.push_back(f); };
  const ImportResult r = importModel(dir.file("big.obj"), {}, control);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GE(seen.back(), 0.9f);
  EXPECT_LE(seen.back(), 1.0f);

  setenv("TEXCOORD_IMPORT_FAULT", "cpu", 1);
  ImportCancel cancel;
  control = ImportControl{};
  control.cancel = &cancel;
  ImportResult stopped;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    stopped = importModel(dir.file("big.obj"), {}, control);
    returned = true;
  });
  cancel.cancel();
  worker.join();
  unsetenv("TEXCOORD_IMPORT_FAULT");
  EXPECT_TRUE(returned);
  EXPECT_FALSE(stopped.ok);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.error, dir.file("big.obj") + ": the import was stopped");
}

// Every import works with any of stdin, stdout and stderr closed: the shared file must not
// take their place in the helper.
TEST(IsolatedImport, TheSceneToolImportsWithAnyStandardDescriptorClosed) {
  TempDir dir;
  writeText(dir, "t.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  for (const char* closed : {"<&-", ">&-", "2>&-", "<&- >&- 2>&-"}) {
    const std::string out = dir.file(std::string("out") + std::to_string(closed[0]) +
                                     std::to_string(std::string(closed).size()));
    const std::string command = std::string("'") + SCENE_TOOL + "' import '" + dir.file("t.obj") +
                                "' '" + out + "' " + closed;
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << closed;
    EXPECT_EQ(platform::fileLength(out + "/Vertices.sng"), 3 * 12) << closed;
  }
}

// A PLY header line assimp skips (Blender 2.47 wrote one without "comment") is no reason to
// refuse the model.
TEST(IsolatedImport, APlyHeaderLineAssimpSkipsIsNoReasonToRefuse) {
  TempDir dir;
  writeText(dir, "w.ply",
            "ply\nformat ascii 1.0\nCreated by Blender3D 247 - www.blender.org, source file: \n"
            "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
            "element face 1\nproperty list uchar uint vertex_indices\nend_header\n"
            "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
  const ImportResult r = importModel(dir.file("w.ply"), {});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.geometry.vertexCount, 3);
  // And the sample model of Debian's assimp-testmodels that has one, when it is installed.
  const std::string wuson = "/usr/share/assimp/models/PLY/Wuson.ply";
  if (platform::fileLength(wuson) > 0) {
    const ImportResult w = importModel(wuson, {});
    EXPECT_TRUE(w.ok) << w.error;
  }
}

// Every option reaches the helper: what its command line says is what the caller asked.
TEST(IsolatedImport, EveryOptionCrossesToTheHelper) {
  ImportOptions sent;
  sent.up = UpAxis::kNegZ;
  sent.upFromFile = true;
  sent.fit = false;
  sent.centre = true;
  sent.points = true;
  sent.rules = {SlotRule{3, {"brick", "a, b=c"}}, SlotRule{255, {}}};
  std::vector<std::string> args;
  appendHelperOptions(sent, args);
  ImportOptions got;
  std::string error;
  ASSERT_TRUE(parseHelperOptions(args, got, error)) << error;
  EXPECT_EQ(got.up, sent.up);
  EXPECT_EQ(got.upFromFile, sent.upFromFile);
  EXPECT_EQ(got.fit, sent.fit);
  EXPECT_EQ(got.centre, sent.centre);
  EXPECT_EQ(got.points, sent.points);
  ASSERT_EQ(got.rules.size(), 2u);
  EXPECT_EQ(got.rules[0].slot, 3);
  EXPECT_EQ(got.rules[0].materials, sent.rules[0].materials);
  EXPECT_EQ(got.rules[1].slot, 255);
  EXPECT_TRUE(got.leaveReaderToExit);
  EXPECT_FALSE(parseHelperOptions({"--slot=256"}, got, error));
  EXPECT_FALSE(parseHelperOptions({"--material=x"}, got, error));
}
