// A scene opened beside the frame loop: what the loop gets, when, and what a newer request does.
#include "app/pending_import.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>

namespace {

// A source whose open waits until the test lets it go, and counts what was called.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  std::promise<void> begun;  // the open has said how far it is
  std::atomic<int> opens{0}, geometryReads{0};
  std::atomic<bool> toldToStop{false};  // what the open found once it was let go
};

SceneSource gatedSource(const std::shared_ptr<Gate>& gate, int32_t vertices, bool opens = true) {
  SceneSource source;
  source.open = [gate, opens](std::string& problem, const LogSink& log, OpenProgress& progress) {
    ++gate->opens;
    progress.fraction = 0.375f;
    gate->begun.set_value();
    gate->opened.wait();
    gate->toldToStop = progress.stop.cancelled();
    log("warning: one thing on the way");
    if (!opens) problem = "model.obj: no such thing";
    return opens;
  };
  source.loadGeometry = [gate, vertices](std::string& problem, const LogSink&) {
    ++gate->geometryReads;
    if (vertices == 0) problem = "model.obj: no triangles to draw";
    return allocateScene(vertices);
  };
  return source;
}

SceneRequest requestFor(const std::shared_ptr<Gate>& gate, const std::string& name,
                        int32_t vertices, bool opens = true) {
  SceneRequest request;
  request.source = gatedSource(gate, vertices, opens);
  request.name = name;
  request.caption = "caption of " + name;
  request.toStart = true;
  return request;
}

}  // namespace

TEST(PendingImport, OpensBesideTheCallerAndIsTakenOnceWhenDone) {
  PendingImport pending;
  auto gate = std::make_shared<Gate>();
  requestScene(pending, requestFor(gate, "house.glb", 9));

  std::string name;
  int percent = 0;
  gate->begun.get_future().wait();
  EXPECT_FALSE(takeOpenedScene(pending)) << "taken while its open still waits";
  ASSERT_TRUE(pendingProgress(pending, name, percent));
  EXPECT_EQ(name, "house.glb");
  EXPECT_EQ(percent, 37);

  gate->open.set_value();
  const std::optional<OpenedScene> opened = waitForOpenedScene(pending);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->ok);
  EXPECT_EQ(opened->geometry.vertexCount, 9);
  EXPECT_EQ(opened->request.caption, "caption of house.glb");
  EXPECT_TRUE(opened->request.toStart);
  EXPECT_EQ(opened->log, std::vector<std::string>{"warning: one thing on the way"});
  EXPECT_FALSE(takeOpenedScene(pending));
  EXPECT_FALSE(pendingProgress(pending, name, percent));
}

TEST(PendingImport, AFailureComesBackWithItsLineAndNoScene) {
  struct Case {
    bool opens;
    int32_t vertices;
    std::string problem;
  };
  for (const Case& c : {Case{false, 9, "model.obj: no such thing"},
                        Case{true, 0, "model.obj: no triangles to draw"}}) {
    PendingImport pending;
    auto gate = std::make_shared<Gate>();
    gate->open.set_value();
    requestScene(pending, requestFor(gate, "model.obj", c.vertices, c.opens));
    const std::optional<OpenedScene> opened = waitForOpenedScene(pending);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->ok);
    EXPECT_EQ(opened->problem, c.problem);
    EXPECT_EQ(opened->geometry.vertexCount, 0);
    EXPECT_EQ(opened->log.size(), 1u);
  }
}

TEST(PendingImport, ANewerRequestReplacesTheRunningOneWhichEndsFirst) {
  PendingImport pending;
  auto first = std::make_shared<Gate>(), second = std::make_shared<Gate>(),
       third = std::make_shared<Gate>();
  second->open.set_value();
  third->open.set_value();
  requestScene(pending, requestFor(first, "first.glb", 3));
  requestScene(pending, requestFor(second, "second.glb", 6));
  requestScene(pending, requestFor(third, "third.glb", 12));

  // One at a time: the newest waits for the running one to end, and the one between is gone.
  // The panel shows nothing of the replaced one meanwhile.
  first->begun.get_future().wait();
  std::string name;
  int percent = 0;
  EXPECT_FALSE(pendingProgress(pending, name, percent));
  EXPECT_EQ(third->opens, 0);
  EXPECT_FALSE(takeOpenedScene(pending));

  first->open.set_value();
  const std::optional<OpenedScene> opened = waitForOpenedScene(pending);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->request.name, "third.glb");
  EXPECT_EQ(opened->geometry.vertexCount, 12);
  // The replaced open was told to stop and read no geometry after; the skipped one never began.
  EXPECT_TRUE(first->toldToStop);
  EXPECT_FALSE(third->toldToStop);
  EXPECT_EQ(first->geometryReads, 0);
  EXPECT_EQ(second->opens, 0);
}

TEST(PendingImport, AbandonedItLeavesNothingPendingAndGivesNothing) {
  PendingImport pending;
  auto first = std::make_shared<Gate>(), second = std::make_shared<Gate>();
  requestScene(pending, requestFor(first, "first.glb", 3));
  requestScene(pending, requestFor(second, "second.glb", 3));
  first->open.set_value();
  second->open.set_value();
  abandonPendingImport(pending);
  EXPECT_FALSE(waitForOpenedScene(pending));
  std::string name;
  int percent = 0;
  EXPECT_FALSE(pendingProgress(pending, name, percent));
  EXPECT_EQ(second->opens, 0);
}
