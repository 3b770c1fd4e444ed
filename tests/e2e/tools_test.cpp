// The user's path: import an OBJ scene and view it; install into a prefix and start the
// installed viewer through its link.
#include <stb/stb_image_write.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "app/icon.h"
#include "tests/e2e/viewer_harness.h"
#include "tests/support/model_files.h"

namespace fs = std::filesystem;

namespace {

// Runs a shell command with its output in `log`; returns its exit status.
int run(const std::string& command, const std::string& log) {
  const int raw = std::system((command + " >" + log + " 2>&1").c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeTextFile(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

int countPixels(const RgbImage& image, bool (*match)(RgbImage::Pixel)) {
  int n = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) n += match(image.at(x, y));
  return n;
}

bool brickRed(RgbImage::Pixel p) {
  return p.r > 150 && p.g < 90 && p.b < 90;
}
bool stoneGreen(RgbImage::Pixel p) {
  return p.g > 150 && p.r < 90 && p.b < 120;
}

}  // namespace

TEST(Tools, ImportedObjSceneIsDrawnWithItsTextures) {
  TempDir source, folder;
  // A block 40 wide and 20 high below the start camera's eye (y = 40): its -X side, which faces
  // the camera, is brick (a PNG); its top is stone (a plain colour). Quads, no normals.
  writeTextFile(source.file("block.obj"),
                "mtllib block.mtl\n"
                "v -20 0 -20\nv 20 0 -20\nv 20 20 -20\nv -20 20 -20\n"
                "v -20 0 20\nv 20 0 20\nv 20 20 20\nv -20 20 20\n"
                "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                "usemtl brick\n"
                "f 1/1 5/2 8/3 4/4\nf 2/1 3/4 7/3 6/2\nf 1/1 4/4 3/3 2/2\nf 5/1 6/2 7/3 8/4\n"
                "usemtl stone\n"
                "f 4/1 8/2 7/3 3/4\nf 1/1 2/2 6/3 5/4\n");
  writeTextFile(source.file("block.mtl"),
                "newmtl brick\nmap_Kd brick.png\nnewmtl stone\nKd 0.1 0.8 0.2\n");
  std::vector<uint8_t> red;
  for (int i = 0; i < 8 * 8; ++i) red.insert(red.end(), {220, 40, 30});
  ASSERT_TRUE(stbi_write_png(source.file("brick.png").c_str(), 8, 8, 3, red.data(), 8 * 3));

  const std::string log = source.file("tool.log");
  ASSERT_EQ(run(std::string(TOOL_BINARY) + " import-obj " + source.file("block.obj") + " " +
                    folder.path() + " --no-fit",
                log),
            0)
      << readText(log);
  EXPECT_NE(readText(log).find("wrote 36 vertices"), std::string::npos) << readText(log);
  ASSERT_EQ(run(std::string(TOOL_BINARY) + " info " + folder.path(), log), 0) << readText(log);
  EXPECT_NE(readText(log).find("Batches: 2"), std::string::npos) << readText(log);

  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  ViewerProcess viewer(display, folder.path());
  ASSERT_TRUE(viewer.waitForWindow()) << viewer.stderrText();
  RgbImage shot;
  ASSERT_TRUE(viewer.waitForPixelsOtherThan(kClearColour, 1000, 10.0, &shot));
  // Let a few frames pass so the grab shows a finished frame.
  ASSERT_TRUE(viewer.waitForFrames(3)) << viewer.stderrText();
  shot = viewer.grab();
  const int area = shot.width * shot.height;
  const int bricks = countPixels(shot, brickRed), stone = countPixels(shot, stoneGreen);
  if (bricks < area / 40 || stone < area / 200)
    ADD_FAILURE() << "brick " << bricks << ", stone " << stone << " of " << area << " pixels; see "
                  << saveImage(shot, "imported_block") << "\n"
                  << viewer.stderrText();
}

TEST(Tools, ImportedGlbStandsInFrontOfTheCameraWithItsEmbeddedImage) {
  TempDir source, folder;
  // A unit quad facing +Z with a red image inside the file; fitted, its front faces the camera.
  std::vector<uint8_t> red;
  for (int i = 0; i < 8 * 8; ++i) red.insert(red.end(), {230, 30, 20});
  source.write("quad.glb", glbQuad(pngBytes(8, 8, 3, red)));
  const std::string log = source.file("tool.log");
  ASSERT_EQ(
      run(std::string(TOOL_BINARY) + " import " + source.file("quad.glb") + " " + folder.path(),
          log),
      0)
      << readText(log);

  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  ViewerProcess viewer(display, folder.path());
  ASSERT_TRUE(viewer.waitForWindow()) << viewer.stderrText();
  RgbImage shot;
  ASSERT_TRUE(viewer.waitForSteadyImage(10.0, shot)) << viewer.stderrText();
  const int area = shot.width * shot.height;
  // 64 units square at 128 units from the eye fills a good part of the window.
  const int reds = countPixels(shot, brickRed);
  if (reds < area / 8)
    ADD_FAILURE() << "red " << reds << " of " << area << " pixels; see "
                  << saveImage(shot, "imported_glb") << "\n"
                  << viewer.stderrText();
}

TEST(Tools, InstalledViewerStartsThroughItsLink) {
  TempDir prefix;
  const std::string log = prefix.file("install.log");
  ASSERT_EQ(run(std::string(CMAKE_COMMAND_PATH) + " --install " + BUILD_DIR + " --prefix " +
                    prefix.path(),
                log),
            0)
      << readText(log);

  const fs::path root = prefix.path();
  const fs::path programFolder = root / "lib/texcoord-viewer";
  for (const char* program : {"texcoord-viewer", "texcoord-scene"}) {
    const fs::path link = root / "bin" / program;
    EXPECT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_EQ(fs::canonical(link), fs::canonical(programFolder / program)) << link;
  }
  for (const char* name : {"Vertices.sng", "Normals.sng", "Colors.sng", "TexCoords.sng",
                           "TextureId.sng", "wall.tga", "ground.tga", "roof.tga"})
    EXPECT_TRUE(fs::is_regular_file(programFolder / name)) << name;
  const std::string desktop =
      readText((root / "share/applications/texcoord-viewer.desktop").string());
  EXPECT_NE(desktop.find("Exec=texcoord-viewer %f\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("Icon=texcoord-viewer\n"), std::string::npos) << desktop;
  // The class the viewer gives its window, so that desktops match the two.
  EXPECT_NE(desktop.find(std::string("StartupWMClass=") + kWindowClass + "\n"), std::string::npos)
      << desktop;
  EXPECT_TRUE(fs::is_regular_file(root / "share/icons/hicolor/scalable/apps/texcoord-viewer.svg"));
  EXPECT_TRUE(fs::is_regular_file(programFolder / "texcoord-import.so"));
  EXPECT_TRUE(fs::is_regular_file(programFolder / "texcoord-import-helper"));
  EXPECT_TRUE(fs::is_regular_file(root / "share/mime/packages/texcoord-viewer.xml"));
  for (const char* page : {"texcoord-viewer.1.gz", "texcoord-scene.1.gz"})
    EXPECT_TRUE(fs::is_regular_file(root / "share/man/man1" / page)) << page;

  // The installed tool, through its link, finds the installed default scene sound.
  EXPECT_EQ(run((root / "bin/texcoord-scene").string() + " info " + programFolder.string(), log), 0)
      << readText(log);

  // Started through bin/, the viewer must find its scene in the program folder it links to.
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  ViewerProcess viewer(display, prefix.path(), (root / "bin/texcoord-viewer").string());
  ASSERT_TRUE(viewer.waitForWindow()) << viewer.stderrText();
  RgbImage shot;
  const bool drawn = viewer.waitForPixelsOtherThan(kClearColour, 5000, 10.0, &shot);
  EXPECT_TRUE(drawn) << "only the clear colour; see " << saveImage(shot, "installed_viewer") << "\n"
                     << viewer.stderrText();
  EXPECT_EQ(viewer.stderrText().find("LoadScene"), std::string::npos) << viewer.stderrText();
}
