#include "app/view.h"

#include <gtest/gtest.h>

TEST(ClientView, FollowsTheClientSize) {
  struct Case {
    double width, height;
    double aspect;
    int viewportWidth, viewportHeight;
  } cases[] = {
      {800, 600, 800.0 / 600.0, 800, 600},
      {312, 213, 312.0 / 213.0, 312, 213},  // the size at creation
      {200, 400, 0.5, 200, 400},
      {1, 1, 1.0, 1, 1},
      {800.5, 601.5, 800.5 / 601.5, 800, 602},  // the viewport size rounds, ties to even
  };
  for (const Case& c : cases) {
    const auto view = clientView(c.width, c.height, false);
    ASSERT_TRUE(view) << c.width << " x " << c.height;
    EXPECT_DOUBLE_EQ(view->aspect, c.aspect) << c.width << " x " << c.height;
    EXPECT_EQ(view->viewportWidth, c.viewportWidth) << c.width << " x " << c.height;
    EXPECT_EQ(view->viewportHeight, c.viewportHeight) << c.width << " x " << c.height;
  }
  EXPECT_NEAR(clientView(800, 600, false)->aspect, 1.3333333, 1e-7);
}

TEST(ClientView, MinimizedOrZeroHeightLeavesTheViewAlone) {
  struct Case {
    double width, height;
    bool minimized;
  } cases[] = {
      {800, 600, true},  // a minimized window keeps its last view
      {0, 0, true},      // what a minimized window reports on some systems
      {800, 0, false},   // no height: no aspect ratio to take
      {0, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(clientView(c.width, c.height, c.minimized))
        << c.width << " x " << c.height << (c.minimized ? " minimized" : "");
}
