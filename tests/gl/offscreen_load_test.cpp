// The viewer's own Load on the offscreen backend, as --output runs it: the start-up and the first
// frame of the window, drawn from the view state into the output file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "app/frmMain.h"
#include "render/overlay.h"
#include "tests/support/image_file.h"
#include "tests/support/temp_dir.h"
#include "tools/scene_generator.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr RgbImage::Pixel kClearColour = {26, 51, 128};
// The read-out's corner and the help panel's, with a few pixels to spare.
constexpr int kReadoutLeft = kWidth - static_cast<int>(kFpsOffsetLeft) - 4;
constexpr int kReadoutTop = kHeight - 24;

bool inReadout(int x, int y) {
  return x >= kReadoutLeft && y >= kReadoutTop;
}

struct Differences {
  int inReadout = 0, elsewhere = 0;
};

Differences differences(const RgbImage& a, const RgbImage& b) {
  Differences d;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const RgbImage::Pixel p = a.at(x, y), q = b.at(x, y);
      if (p.r == q.r && p.g == q.g && p.b == q.b) continue;
      (inReadout(x, y) ? d.inReadout : d.elsewhere) += 1;
    }
  return d;
}

class OffscreenLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The texture cache and the log stay in this test's own home.
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_CACHE_HOME", home_.file("cache").c_str(), 1);
    setenv("XDG_STATE_HOME", home_.file("state").c_str(), 1);
    std::string error;
    ASSERT_TRUE(writeSceneFolder(generateVillage(2), scene_.path(), error)) << error;
  }

  // The picture Load writes with `view` as the command line left it.
  RgbImage pictureOf(const ViewState& view, const std::string& name) {
    frmMain form;
    form.sceneSource = folderScene(scene_.path());
    form.view = view;
    form.outputFile = home_.file(name + ".png");
    form.openWindow(platform::offscreenBackend(), kCaption, kWidth, kHeight);
    std::string failure;
    EXPECT_TRUE(form.load(failure)) << failure;
    EXPECT_TRUE(form.quitting) << "the run ends after the picture";
    EXPECT_EQ(platform::isChecked(form.mnuLighting), view.lighting) << "the marks mirror the view";
    EXPECT_EQ(platform::isChecked(form.mnuWireframe), view.wireframe);
    return loadPng(form.outputFile);
  }

  TempDir home_, scene_;
};

}  // namespace

TEST_F(OffscreenLoad, EachPartOfTheViewStateShowsInThePictureAndNothingElseChanges) {
  const RgbImage plain = pictureOf(ViewState{}, "plain");
  ASSERT_EQ(plain.width, kWidth);
  ASSERT_EQ(plain.height, kHeight);
  EXPECT_GT(plain.countDifferent(kClearColour), kWidth * kHeight / 3) << saveImage(plain, "plain");

  struct Case {
    const char* name;
    std::function<void(ViewState&)> set;
    bool readoutChanges, sceneChanges;
  };
  const Case cases[] = {
      {"lighting", [](ViewState& v) { v.lighting = true; }, false, true},
      {"wireframe", [](ViewState& v) { v.wireframe = true; }, false, true},
      {"no_readout", [](ViewState& v) { v.readoutShown = false; }, true, false},
      {"help", [](ViewState& v) { v.helpShown = true; }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewState view;
    c.set(view);
    const RgbImage picture = pictureOf(view, c.name);
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    const Differences d = differences(picture, plain);
    const std::string saved = saveImage(picture, std::string("offscreen_") + c.name);
    if (c.readoutChanges) {
      EXPECT_GT(d.inReadout, 20) << saved;
    }
    if (c.sceneChanges) {
      EXPECT_GT(d.elsewhere, 200) << saved;
    } else {
      EXPECT_EQ(d.elsewhere, 0) << saved;
    }
  }
  // The read-out drawn or not, the same picture twice: nothing of one run is left for the next.
  const Differences again = differences(pictureOf(ViewState{}, "plain_again"), plain);
  EXPECT_EQ(again.inReadout + again.elsewhere, 0);
}

TEST_F(OffscreenLoad, WireframeLeavesTheSkyColourBetweenTheLines) {
  ViewState lines;
  lines.wireframe = true;
  const RgbImage wire = pictureOf(lines, "wire");
  const RgbImage filled = pictureOf(ViewState{}, "filled");
  // Sky pixels are those of the clear colour: the filled houses and ground hide most of them.
  EXPECT_LT(wire.countDifferent(kClearColour),
            filled.countDifferent(kClearColour) - kWidth * kHeight / 4)
      << saveImage(wire, "offscreen_wire");
}
