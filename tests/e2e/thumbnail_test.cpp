// texcoord-viewer --thumbnail SIZE FILE OUT as a thumbnailer entry runs it: with no display, a
// square PNG with alpha, the model in the middle and nothing around it, and no file written but
// OUT; when it cannot, one line and a non-zero exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/support/image_file.h"
#include "tests/support/model_files.h"
#include "tests/support/temp_dir.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

namespace {

struct Finished {
  int status = -1;
  std::string err;
};

// Runs `program` with `args`, no display and a home of its own under `home`.
Finished runThumbnailer(const std::string& program, const std::vector<std::string>& args,
                        const std::string& home, const std::string& fault = "") {
  TempDir dir;
  const pid_t pid = fork();
  if (pid == 0) {
    unsetenv("DISPLAY");
    setenv("HOME", home.c_str(), 1);
    // Mesa's shader cache too would go to the home.
    for (const char* name : {"XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME",
                             "XDG_CONFIG_HOME", "XDG_PICTURES_DIR", "MESA_SHADER_CACHE_DIR"})
      unsetenv(name);
    if (!fault.empty()) setenv("TEXCOORD_IMPORT_FAULT", fault.c_str(), 1);
    dup2(open("/dev/null", O_WRONLY), 1);
    dup2(open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  Finished run;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  const std::vector<uint8_t> err = dir.read("err");
  run.err.assign(err.begin(), err.end());
  return run;
}

std::vector<std::string> filesUnder(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory()) found.push_back(entry.path().string());
  std::sort(found.begin(), found.end());
  return found;
}

// A red cube whose material names an image that is not there: a warning a window would log.
void writeRedCube(const TempDir& dir) {
  writeText(dir, "cube.mtl", "newmtl red\nKd 0.9 0.1 0.1\nmap_Kd gone.png\n");
  writeText(dir, "cube.obj",
            "mtllib cube.mtl\nusemtl red\n"
            "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
            "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n");
}

struct Rgba {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // 4 bytes a pixel, top row first
  const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

// The PNG's pixels, and whether it had an alpha channel of its own.
Rgba loadRgba(const std::string& path, bool& hadAlpha) {
  Rgba image;
  int channels = 0;
  stbi_uc* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
  if (!data) return {};
  image.pixels.assign(data, data + static_cast<size_t>(image.width) * image.height * 4);
  stbi_image_free(data);
  hadAlpha = channels == 4;
  return image;
}

}  // namespace

TEST(Thumbnail, IsASquareTransparentPictureOfTheModelAndWritesNothingElse) {
  TempDir prefix, models, out, home;
  const std::string install = std::string(CMAKE_COMMAND_PATH) + " --install " + BUILD_DIR +
                              " --prefix " + prefix.path() + " >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0);
  writeRedCube(models);
  const std::string viewer = prefix.file("bin/texcoord-viewer");
  const std::vector<std::string> before = filesUnder(prefix.path());
  for (const int size : {32, 128, 256}) {
    SCOPED_TRACE(size);
    // As GNOME's factory names it: no extension that says PNG.
    const std::string picture = out.file("thumbnail-" + std::to_string(size));
    const Finished run = runThumbnailer(
        viewer, {"--thumbnail", std::to_string(size), models.file("cube.obj"), picture},
        home.path());
    ASSERT_EQ(run.status, 0) << run.err;
    bool hadAlpha = false;
    const Rgba image = loadRgba(picture, hadAlpha);
    ASSERT_EQ(image.width, size);
    ASSERT_EQ(image.height, size);
    EXPECT_TRUE(hadAlpha);
    const int last = size - 1;
    for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
      EXPECT_EQ(image.at(x, y)[3], 0) << "corner " << x << "," << y << " is not transparent";
    const uint8_t* middle = image.at(size / 2, size / 2);
    EXPECT_EQ(middle[3], 255);
    EXPECT_TRUE(middle[0] > 2 * middle[1] && middle[0] > 2 * middle[2])
        << "the middle is not the red cube: " << int(middle[0]) << "," << int(middle[1]) << ","
        << int(middle[2]);
    // Framed as the window frames a model: centred, filling much of the picture, seen from a
    // little above, so that the lit top and the front differ.
    int left = size, right = -1, top = size, bottom = -1;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        if (image.at(x, y)[3] == 255) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, left);
    EXPECT_NEAR((left + right) / 2.0, size / 2.0, size / 10.0);
    EXPECT_NEAR((top + bottom) / 2.0, size / 2.0, size / 10.0);
    EXPECT_GT(right - left + 1, size * 35 / 100);
    EXPECT_LT(right - left + 1, size * 95 / 100);
    const uint8_t* topFace = image.at(size / 2, top + (bottom - top) / 20 + 1);
    EXPECT_GT(std::abs(int(topFace[0]) - int(middle[0])), 8) << "the top and the front alike";
  }
  // No log in the program folder, no texture cache or state in the home, nothing by the model.
  EXPECT_EQ(filesUnder(prefix.path()), before);
  EXPECT_EQ(filesUnder(home.path()), std::vector<std::string>{});
  EXPECT_EQ(filesUnder(models.path()),
            (std::vector<std::string>{models.file("cube.mtl"), models.file("cube.obj")}));
  EXPECT_EQ(filesUnder(out.path()).size(), 3u);
}

TEST(Thumbnail, NoThumbnailIsOneLineAndANonZeroExit) {
  TempDir models, out, home;
  writeRedCube(models);
  models.write("broken.gltf", std::vector<uint8_t>{'{'});
  // A file over the size bound, sparse: its length alone must refuse it.
  {
    const int fd = open(models.file("huge.obj").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, (int64_t{64} << 20) + 1), 0);
    close(fd);
  }
  const std::string cube = models.file("cube.obj"), picture = out.file("t.png");
  const struct {
    std::vector<std::string> args;
    const char* fault;
    int status;
    std::string says;  // in the first line of stderr
  } cases[] = {
      {{"--thumbnail", "0", cube, picture}, "", 2, "--thumbnail: bad size '0'"},
      {{"--thumbnail", "4096", cube, picture}, "", 2, "expected 1 to 2048 pixels"},
      {{"--thumbnail", "128", cube}, "", 2, "--thumbnail takes SIZE FILE OUT"},
      {{"--thumbnail", "128", cube, picture, "--size"}, "", 2, "--thumbnail takes SIZE FILE OUT"},
      {{"--thumbnail", "128", models.file("huge.obj"), picture},
       "",
       1,
       "huge.obj: 65 MiB, over the 64 MiB a thumbnail is made from"},
      {{"--thumbnail", "128", models.path(), picture}, "", 1, ": not a regular file"},
      {{"--thumbnail", "128", models.file("gone.obj"), picture}, "", 1, "gone.obj: no such file"},
      {{"--thumbnail", "128", models.file("broken.gltf"), picture}, "", 1, "broken.gltf: "},
      // The import runs in its bounded child as for the window.
      {{"--thumbnail", "128", cube, picture}, "segv", 1, "cube.obj: the importer crashed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " " + c.fault);
    const Finished run = runThumbnailer(VIEWER_BINARY, c.args, home.path(), c.fault);
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string first = run.err.substr(0, run.err.find('\n'));
    EXPECT_TRUE(contains(first, c.says)) << run.err;
    if (c.status == 1) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_FALSE(fs::exists(picture));
  }
}
