// The model mode as a user meets it, on models the tests write: pictures drawn with --output
// (no display) are lit, framed, upright and textured; in a window a half-turn drag of the orbit
// keeps the model in view where the walk's same drag looks away from it.
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/viewer_harness.h"
#include "tests/support/image_file.h"
#include "tests/support/model_files.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr double kStartSeconds = 20.0;
constexpr double kPi = 3.14159265358979323846;

// The viewer with its importer in a program folder of the test's own, so its log stays there.
void makeProgramFolder(const TempDir& program) {
  fs::copy_file(VIEWER_BINARY, program.file("texcoord-viewer"));
  fs::copy_file(IMPORT_MODULE, program.file(fs::path(IMPORT_MODULE).filename().string()));
  fs::copy_file(IMPORT_HELPER, program.file(fs::path(IMPORT_HELPER).filename().string()));
}

// The first frame of `model` drawn with --output at kWidth x kHeight, `args` besides; an empty
// picture when the viewer failed, with what it said in `err`.
RgbImage picture(const TempDir& program, const std::string& model,
                 const std::vector<std::string>& args, std::string* err = nullptr) {
  TempDir home;
  const std::string out = program.file("out.png");
  fs::remove(out);
  std::vector<std::string> all = {program.file("texcoord-viewer"), "--size",
                                  std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                  "--output", out};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back(model);
  const pid_t pid = fork();
  if (pid == 0) {
    unsetenv("DISPLAY");
    setenv("HOME", home.path().c_str(), 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    for (const char* name :
         {"XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
      unsetenv(name);
    dup2(open(home.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const std::vector<uint8_t> text = home.read("err");
  if (err) err->assign(text.begin(), text.end());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(out)) return {};
  return loadPng(out);
}

bool background(RgbImage::Pixel p) {
  return std::abs(p.r - kClearColour.r) + std::abs(p.g - kClearColour.g) +
             std::abs(p.b - kClearColour.b) <=
         12;
}

// Where the model was drawn: the box and the count of pixels that are not the clear colour.
struct Drawn {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
  double centreX() const { return (minX + maxX) / 2.0; }
  double centreY() const { return (minY + maxY) / 2.0; }
  int height() const { return maxY - minY + 1; }
  int width() const { return maxX - minX + 1; }
};

Drawn drawnPixels(const RgbImage& image) {
  Drawn d;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      if (background(image.at(x, y))) continue;
      d.minX = std::min(d.minX, x), d.maxX = std::max(d.maxX, x);
      d.minY = std::min(d.minY, y), d.maxY = std::max(d.maxY, y);
      ++d.count;
    }
  return d;
}

// Shares of the drawn pixels by brightness, in steps of 16.
std::map<int, int> brightnessLevels(const RgbImage& image) {
  std::map<int, int> levels;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const RgbImage::Pixel p = image.at(x, y);
      if (!background(p)) ++levels[(p.r + p.g + p.b) / 3 / 16];
    }
  return levels;
}

// Levels that hold at least 3% of the drawn pixels each.
int largeLevels(const RgbImage& image, int drawn) {
  int n = 0;
  for (const auto& [level, count] : brightnessLevels(image)) n += count * 100 >= drawn * 3;
  return n;
}

// A unit cube of six quads, wound counter-clockwise from outside, turned by `yaw` about Y and
// `tilt` about X and moved to `at`, scaled by `size`.
std::string cubeObj(double yaw, double tilt, double size = 1.0, double at = 0.0,
                    const std::string& head = "") {
  std::string text = head;
  for (int i = 0; i < 8; ++i) {
    double x = (i & 1) ? 1 : -1, y = (i & 2) ? 1 : -1, z = (i & 4) ? 1 : -1;
    const double x1 = x * std::cos(yaw) + z * std::sin(yaw),
                 z1 = -x * std::sin(yaw) + z * std::cos(yaw);
    const double y2 = y * std::cos(tilt) - z1 * std::sin(tilt),
                 z2 = y * std::sin(tilt) + z1 * std::cos(tilt);
    char line[128];
    std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", at + size * x1, at + size * y2,
                  at + size * z2);
    text += line;
  }
  return text + "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
}

// A sphere of `radius` about (c, c, c), as latitude and longitude quads.
std::string sphereObj(double radius, double c) {
  constexpr int kAround = 32, kUp = 16;
  std::string text;
  char line[128];
  for (int j = 0; j <= kUp; ++j)
    for (int i = 0; i < kAround; ++i) {
      const double t = kPi * j / kUp, p = 2 * kPi * i / kAround;
      std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", c + radius * std::sin(t) * std::cos(p),
                    c + radius * std::cos(t), c + radius * std::sin(t) * std::sin(p));
      text += line;
    }
  for (int j = 0; j < kUp; ++j)
    for (int i = 0; i < kAround; ++i) {
      const int a = j * kAround + i + 1, b = j * kAround + (i + 1) % kAround + 1;
      std::snprintf(line, sizeof line, "f %d %d %d %d\n", a, b, b + kAround, a + kAround);
      text += line;
    }
  return text;
}

TEST(ModelMode, ACubeTurnedOffAxisOpensLitItsFacesOfDifferentBrightness) {
  TempDir program, models;
  makeProgramFolder(program);
  writeText(models, "cube.obj", cubeObj(0.6, 0.3));
  std::string err;
  const RgbImage lit = picture(program, models.file("cube.obj"), {}, &err);
  ASSERT_GT(lit.width, 0) << err;
  const Drawn drawn = drawnPixels(lit);
  ASSERT_GT(drawn.count, 1000) << saveImage(lit, "model_cube_lit");
  EXPECT_GE(largeLevels(lit, drawn.count), 3)
      << "three faces, three brightnesses " << saveImage(lit, "model_cube_lit");
  // Unlit, every face is the same plain grey.
  const RgbImage flat = picture(program, models.file("cube.obj"), {"--lighting", "off"});
  ASSERT_GT(flat.width, 0);
  EXPECT_EQ(largeLevels(flat, drawnPixels(flat).count), 1) << saveImage(flat, "model_cube_flat");
}

TEST(ModelMode, ASphereAnywhereAndOfAnySizeIsCentredAndFillsThreeQuartersOfTheHeight) {
  TempDir program;
  makeProgramFolder(program);
  struct Case {
    std::string name;
    double radius, centre;
  };
  const Case cases[] = {
      {"unit at the origin", 1.0, 0.0},
      {"tiny", 0.001, 0.0},
      {"huge", 50000.0, 0.0},
      {"far from the origin", 2.0, 100000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir models;
    writeText(models, "sphere.obj", sphereObj(c.radius, c.centre));
    std::string err;
    const RgbImage image = picture(program, models.file("sphere.obj"), {}, &err);
    ASSERT_GT(image.width, 0) << err;
    const Drawn d = drawnPixels(image);
    EXPECT_NEAR(d.centreX(), (kWidth - 1) / 2.0, 2.0) << saveImage(image, "model_sphere");
    EXPECT_NEAR(d.centreY(), (kHeight - 1) / 2.0, 2.0) << saveImage(image, "model_sphere");
    // The outline spans three quarters of the smaller side, a polygon a little less.
    EXPECT_NEAR(d.height(), 0.75 * kHeight, 0.04 * kHeight) << saveImage(image, "model_sphere");
    EXPECT_NEAR(d.width(), d.height(), 3) << saveImage(image, "model_sphere");
  }
}

// A post 1 x 1 x 4 along the file's Z, said to be Z-up, in COLLADA.
std::string zUpPost() {
  return "<?xml version=\"1.0\"?>\n"
         "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
         "<asset><up_axis>Z_UP</up_axis></asset>"
         "<library_geometries><geometry id=\"g\"><mesh>"
         "<source id=\"p\"><float_array id=\"pa\" count=\"24\">"
         "0 0 0 1 0 0 1 1 0 0 1 0 0 0 4 1 0 4 1 1 4 0 1 4</float_array>"
         "<technique_common><accessor source=\"#pa\" count=\"8\" stride=\"3\">"
         "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
         "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>"
         "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
         "<triangles count=\"12\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
         "<p>0 2 1 0 3 2 4 5 6 4 6 7 0 1 5 0 5 4 1 2 6 1 6 5 2 3 7 2 7 6 3 0 4 3 4 7</p>"
         "</triangles></mesh></geometry></library_geometries>"
         "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\">"
         "<instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>"
         "<scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";
}

TEST(ModelMode, AZUpModelStandsUprightAndUpLaysItDown) {
  TempDir program, models;
  makeProgramFolder(program);
  writeText(models, "post.dae", zUpPost());
  std::string err;
  const RgbImage upright = picture(program, models.file("post.dae"), {}, &err);
  ASSERT_GT(upright.width, 0) << err;
  const Drawn u = drawnPixels(upright);
  EXPECT_GT(u.height(), 2.5 * u.width()) << saveImage(upright, "model_post_upright");
  // Said to be X-up, the post's length lies across the view.
  const RgbImage lying = picture(program, models.file("post.dae"), {"--up", "+X"});
  ASSERT_GT(lying.width, 0);
  const Drawn l = drawnPixels(lying);
  EXPECT_GT(l.width(), 2 * l.height()) << saveImage(lying, "model_post_lying");
}

TEST(ModelMode, AnImageNamedByAnotherMachinesPathIsFoundBesideTheModel) {
  TempDir program, models;
  makeProgramFolder(program);
  std::vector<uint8_t> blue;
  for (int i = 0; i < 16; ++i) blue.insert(blue.end(), {0, 0, 255});
  models.write("blue.png", pngBytes(4, 4, 3, blue));
  writeText(models, "box.mtl", "newmtl paint\nKd 1 0 0\nmap_Kd D:\\tex\\Blue.PNG\n");
  writeText(models, "box.obj",
            cubeObj(0.6, 0.3, 1.0, 0.0, "mtllib box.mtl\nvt 0 0\nusemtl paint\n"));
  std::string err;
  const RgbImage image = picture(program, models.file("box.obj"), {"--lighting", "off"}, &err);
  ASSERT_GT(image.width, 0) << err;
  const Drawn d = drawnPixels(image);
  ASSERT_GT(d.count, 1000);
  const RgbImage::Pixel middle = image.at(kWidth / 2, kHeight / 2);
  EXPECT_GT(middle.b, 200) << saveImage(image, "model_texture_found");
  EXPECT_LT(middle.r, 40) << saveImage(image, "model_texture_found");
  // The log names the image used.
  const std::vector<uint8_t> log = program.read("Log.txt");
  const std::string text(log.begin(), log.end());
  EXPECT_NE(text.find("using " + models.file("blue.png")), std::string::npos) << text;
  EXPECT_NE(err.find("1 warning from the importer"), std::string::npos) << err;
}

TEST(ModelMode, APointCloudIsDrawnAsPointsAndFramed) {
  TempDir program, models;
  makeProgramFolder(program);
  std::string ply =
      "ply\nformat ascii 1.0\nelement vertex 2000\nproperty float x\n"
      "property float y\nproperty float z\nend_header\n";
  for (int i = 0; i < 2000; ++i) {
    // A spiral over a sphere of radius 3.
    const double t = std::acos(1 - 2 * (i + 0.5) / 2000), p = i * 2.39996;
    char line[96];
    std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", 3 * std::sin(t) * std::cos(p),
                  3 * std::cos(t), 3 * std::sin(t) * std::sin(p));
    ply += line;
  }
  writeText(models, "cloud.ply", ply);
  std::string err;
  const RgbImage image = picture(program, models.file("cloud.ply"), {}, &err);
  ASSERT_GT(image.width, 0) << err;
  const Drawn d = drawnPixels(image);
  EXPECT_GT(d.count, 2000) << saveImage(image, "model_points");
  EXPECT_NEAR(d.centreX(), (kWidth - 1) / 2.0, 4.0) << saveImage(image, "model_points");
  EXPECT_NEAR(d.height(), 0.75 * kHeight, 0.06 * kHeight) << saveImage(image, "model_points");
  // Nothing to draw at all says so.
  writeText(models, "empty.obj", "# a model of nothing\no nothing\n");
  const RgbImage none = picture(program, models.file("empty.obj"), {}, &err);
  EXPECT_EQ(none.width, 0);
  EXPECT_NE(err.find("neither faces nor points to draw"), std::string::npos) << err;
}

// Drawn pixels of a grab of the window.
int modelPixels(const RgbImage& shot) {
  return drawnPixels(shot).count;
}

TEST(ModelMode, AHalfTurnOfTheOrbitKeepsTheModelInViewWhereTheWalksTurnsAway) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  TempDir program, models;
  makeProgramFolder(program);
  writeText(models, "cube.obj", cubeObj(0.6, 0.3));
  ViewerLaunch launch;
  launch.args = {"--size", "800x400", models.file("cube.obj")};
  ViewerProcess viewer(display, program.path(), launch);
  ASSERT_TRUE(viewer.waitForWindow(kStartSeconds)) << viewer.stderrText();
  RgbImage start, shot;
  ASSERT_TRUE(viewer.waitForSteadyImage(kStartSeconds, start));
  const int framed = modelPixels(start);
  ASSERT_GT(framed, 5000) << saveImage(start, "model_orbit_start");
  // 720 pixels at a quarter degree each: half a turn.
  const int halfTurn = static_cast<int>(180 / 0.25);
  ASSERT_TRUE(viewer.waitForFrameAfter([&] { viewer.drag(1, 40, 200, 40 + halfTurn, 200, 24); }));
  ASSERT_TRUE(viewer.waitForFrames(3));
  shot = viewer.grab();
  EXPECT_GT(modelPixels(shot), framed / 2) << saveImage(shot, "model_orbit_half_turn");
  // Back to the framed start, into the walk, and the same drag.
  ASSERT_TRUE(viewer.waitForFrameAfter([&] {
    viewer.tapKey(XK_Home);
    viewer.tapKey(XK_o);
  }));
  ASSERT_TRUE(viewer.waitForFrameAfter([&] { viewer.drag(1, 40, 200, 40 + halfTurn, 200, 24); }));
  ASSERT_TRUE(viewer.waitForFrames(3));
  shot = viewer.grab();
  EXPECT_LT(modelPixels(shot), framed / 50) << saveImage(shot, "model_walk_half_turn");
}

}  // namespace
