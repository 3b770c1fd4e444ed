// The pure halves of the teaching views: the folded call list, the normals' lines, the
// palette and the views' textures, and when a watched scene reloads.
#include <gtest/gtest.h>

#include <cmath>

#include "app/scene_watch.h"
#include "app/statistics.h"
#include "render/gl_calls.h"
#include "render/views.h"

namespace {

// These tests hand small, hand-built inputs to the code behind the teaching views and compare what
// comes back, often as whole lists, so a change in wording, order or row count fails them. They
// share no state: each test builds its own calls, scene or timer. Where batches matter, the
// scene's slots and point count are filled in first, then buildBatches runs, and only then are the
// batches counted or listed. The helper here gives the four calls of one textured draw, which the
// folding test repeats with other numbers.
std::vector<GlCall> batchCalls(int texture, int first, int count) {
  return {{"glEnable", "GL_TEXTURE_2D"},
          {"glBindTexture", "GL_TEXTURE_2D, " + std::to_string(texture)},
          {"glDrawArrays", "GL_TRIANGLES, " + std::to_string(first) + ", " + std::to_string(count)},
          {"glDisable", "GL_TEXTURE_2D"}};
}

}  // namespace

TEST(FoldCalls, ARunOfBatchesIsWrittenOnceThenOnlyWhatDiffers) {
  std::vector<GlCall> calls = {{"glClear", "GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT"},
                               {"glLoadIdentity", ""}};
  // Only the first element names its type; the loop deduces the list's element type from it and
  // the bare braces convert to that. The ranges follow on from each other: 0 + 1236 = 1236, then
  // 1236 + 6 = 1242.
  for (const auto& [texture, first, count] : {std::tuple{3, 0, 1236}, {1, 1236, 6}, {3, 1242, 6}})
    for (const GlCall& call : batchCalls(texture, first, count)) calls.push_back(call);
  // A call outside the pattern ends the run, so it must come out on its own line after the folded
  // part.
  calls.push_back({"glColor3f", "1, 1, 1"});

  // Each later batch is compared with the first, not with the one before it. The third binds
  // texture 3 again, as the first did, so only its draw is written, although the second batch had
  // bound texture 1.
  const std::vector<std::string> expected = {
      "glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)",
      "glLoadIdentity()",
      "glEnable(GL_TEXTURE_2D)",
      "glBindTexture(GL_TEXTURE_2D, 3)",
      "glDrawArrays(GL_TRIANGLES, 0, 1236)",
      "glDisable(GL_TEXTURE_2D)",
      "  the 4 calls above again for 2 more batches, each differing from them only in:",
      "  glBindTexture(GL_TEXTURE_2D, 1); glDrawArrays(GL_TRIANGLES, 1236, 6)",
      "  glDrawArrays(GL_TRIANGLES, 1242, 6)",
      "glColor3f(1, 1, 1)",
  };
  EXPECT_EQ(foldCalls(calls), expected);
}

TEST(FoldCalls, RepeatsWithoutADrawAreListedAsTheyAre) {
  // Four client states in a row differ in their argument: a lesson wants each named.
  const std::vector<GlCall> calls = {{"glEnableClientState", "GL_VERTEX_ARRAY"},
                                     {"glEnableClientState", "GL_NORMAL_ARRAY"},
                                     {"glDisableClientState", "GL_VERTEX_ARRAY"},
                                     {"glDisableClientState", "GL_NORMAL_ARRAY"},
                                     {"glLoadIdentity", ""},
                                     {"glLoadIdentity", ""},
                                     {"glLoadIdentity", ""}};
  // Only calls equal in both name and argument collapse into a count: the three glLoadIdentity
  // calls become one line, while the client state calls keep a line each.
  const std::vector<std::string> expected = {
      "glEnableClientState(GL_VERTEX_ARRAY)", "glEnableClientState(GL_NORMAL_ARRAY)",
      "glDisableClientState(GL_VERTEX_ARRAY)", "glDisableClientState(GL_NORMAL_ARRAY)",
      "glLoadIdentity()  x 3"};
  EXPECT_EQ(foldCalls(calls), expected);
  EXPECT_TRUE(foldCalls({}).empty());
}

TEST(FoldCalls, APanelShowsWhatFitsAndSaysHowMuchIsLeft) {
  const std::vector<std::string> listing = {"a()", "b()", "c()", "d()"};
  EXPECT_EQ(listingThatFits(listing, 4), listing);
  EXPECT_EQ(listingThatFits(listing, 9), listing);
  // The notice takes one of the three lines, so two calls are shown and 4 - 2 = 2 are reported as
  // left.
  const std::vector<std::string> three = {"a()", "b()",
                                          "... 2 more lines (--trace-frame FILE writes them all)"};
  EXPECT_EQ(listingThatFits(listing, 3), three);
  // Even with no room at all, one line comes back.
  EXPECT_EQ(listingThatFits(listing, 0).size(), 1u);
}

TEST(GlEnumName, NamesWhatTheRendererPassesAndNumbersTheRest) {
  EXPECT_EQ(glEnumName(GL_TEXTURE_COORD_ARRAY), "GL_TEXTURE_COORD_ARRAY");
  EXPECT_EQ(glEnumName(GL_TRIANGLES), "GL_TRIANGLES");  // 4, not GL_... of another enum
  // A value without a name is written in decimal, here 34952, not in hexadecimal.
  EXPECT_EQ(glEnumName(0x8888), std::to_string(0x8888));
}

TEST(NormalLines, RunFromEachVertexAlongItsNormalAtAShareOfTheSceneSize) {
  SceneGeometry scene = allocateScene(3);
  scene.vertices[0] = {0, 0, 0};
  scene.vertices[1] = {30, 0, 0};
  scene.vertices[2] = {0, 40, 0};  // box diagonal 50
  scene.normals[0] = {0, 0, 2};    // not unit: the line still has the share's length
  scene.normals[1] = {0, 0, 0};    // no direction: no line
  scene.normals[2] = {1, 0, 0};
  const NormalLines lines = normalLines(scene);
  // Points come in pairs, start then end. Vertex 0 gives points 0 and 1, vertex 1 gives none, and
  // vertex 2 gives points 2 and 3. The check is an ASSERT because the lines below index into the
  // list.
  ASSERT_EQ(lines.points.size(), 4u);
  EXPECT_EQ(lines.every, 1);
  const float length = 50 * kNormalLengthShare;
  EXPECT_FLOAT_EQ(lines.points[1].z, length);
  EXPECT_FLOAT_EQ(lines.points[2].y, 40);
  EXPECT_FLOAT_EQ(lines.points[3].x, length);
  EXPECT_TRUE(normalLines(SceneGeometry{}).points.empty());
}

TEST(NormalLines, BeyondTheLimitEveryKthVertexHasOne) {
  // One vertex more than a step of 2 can serve: with a limit of 4, n is 9 and every second vertex
  // would give 5 lines, so the step has to be 3.
  const int32_t n = static_cast<int32_t>(kMaxNormalLines) * 2 + 1;
  SceneGeometry scene = allocateScene(n);
  for (int32_t i = 0; i < n; ++i) scene.normals[i] = {0, 1, 0};
  const NormalLines lines = normalLines(scene);
  EXPECT_EQ(lines.every, 3);
  // Vertices 0, 3, 6 and so on have a line, which is n / 3 rounded up, with two points each.
  EXPECT_EQ(lines.points.size(), 2u * ((n + 2) / 3));
  EXPECT_LE(lines.points.size() / 2, static_cast<size_t>(kMaxNormalLines));
}

TEST(BatchColors, EachBatchKeepsItsColourAndNeighboursDiffer) {
  // Batches are numbered from 1. Going three times round the palette also compares its last colour
  // with its first, where the numbering wraps.
  for (int32_t k = 1; k <= 3 * kBatchPaletteSize; ++k) {
    const Color4 a = batchColor(k), b = batchColor(k + 1), again = batchColor(k + kBatchPaletteSize);
    EXPECT_FALSE(a.r == b.r && a.g == b.g && a.b == b.b) << k;
    EXPECT_TRUE(a.r == again.r && a.g == again.g && a.b == again.b) << k;
    EXPECT_NE(batchColorName(k), batchColorName(k + 1)) << k;
    EXPECT_EQ(batchColorName(k), batchColorName(k + kBatchPaletteSize)) << k;
  }
  EXPECT_EQ(batchColorName(1), "red");  // the first batch's colour, as the panel names it
  const Color4 first = batchColor(1);
  EXPECT_TRUE(first.r > 0.8f && first.g < 0.2f && first.b < 0.2f);
}

TEST(ViewTexels, TheProbeIsUAndVAndTheCheckerAlternates) {
  const std::vector<uint8_t> probe = probeTexels();
  ASSERT_EQ(probe.size(), size_t{kProbeSide} * kProbeSide * 3);
  // Rows are tightly packed with three bytes a texel: s goes into red, t into green, and blue
  // stays 0.
  const size_t at = (size_t{200} * kProbeSide + 17) * 3;  // row t = 200, column s = 17
  EXPECT_EQ(probe[at], 17);
  EXPECT_EQ(probe[at + 1], 200);
  EXPECT_EQ(probe[at + 2], 0);

  const std::vector<uint8_t> checker = checkerTexels();
  const int32_t side = kCheckerSquares * kCheckerSquare;
  auto grey = [&](int x, int y) { return checker[(size_t(y) * side + x) * 3]; };
  EXPECT_EQ(grey(0, 0), kCheckerLight);
  EXPECT_EQ(grey(kCheckerSquare, 0), kCheckerDark);
  EXPECT_EQ(grey(kCheckerSquare, kCheckerSquare), kCheckerLight);
  // The last square has the same index in both directions, so their sum is even and it is light
  // however many squares there are.
  EXPECT_EQ(grey(side - 1, side - 1), kCheckerLight);
}

TEST(SceneWatch, CountsTheFilesThatMakeWhatIsShown) {
  struct Case {
    const char* entry;
    const char* model;  // "" for a scene folder
    bool counts;
  } cases[] = {
      {"Vertices.sng", "", true},     {"roof.tga", "", true},        {"TEXTURE7.TGA", "", true},
      {"Log.txt", "", false},         {"notes.md", "", false},       {"", "", true},
      {"house.obj", "house.obj", true}, {"house.mtl", "house.obj", true},
      {"brick.png", "house.obj", true}, {"Log.txt", "house.obj", false},
      {".house.obj.swp", "house.obj", false}, {"house.obj~", "house.obj", false},
      {"texcoord-viewer-20261225-120000.png", "house.obj", false},
  };
  // The model decides the outcome as well as the entry: an image beside a model counts, but the
  // viewer's own dated picture, the log and an editor's swap or backup file do not. An empty entry
  // counts for a scene folder.
  for (const Case& c : cases)
    EXPECT_EQ(changeCounts(c.entry, c.model), c.counts) << c.entry << " beside '" << c.model << "'";
}

TEST(SceneWatch, ChangesCloseTogetherAreOneReloadAfterTheQuietTime) {
  WatchTimer timer;
  // A timer that has noted no change is not due.
  EXPECT_FALSE(reloadDue(timer, 1000));
  timer = noteChange(timer, 1000);
  timer = noteChange(timer, 1150);  // the same save, still being written
  // The quiet time runs from the last change, at 1150, not from the first at 1000.
  EXPECT_FALSE(reloadDue(timer, 1150 + kWatchQuietMs - 1));
  EXPECT_TRUE(reloadDue(timer, 1150 + kWatchQuietMs));
  // Across the tick count's wrap.
  timer = noteChange(WatchTimer{}, 0xFFFFFFF0u);
  // Unsigned subtraction gives the right age across the wrap: 0x10 - 0xFFFFFFF0 is 32 ticks, still
  // inside the quiet time.
  EXPECT_FALSE(reloadDue(timer, 0x10));
  EXPECT_TRUE(reloadDue(timer, kWatchQuietMs));
}

TEST(StatisticsRows, EachBatchAsGlDrawArraysTakesItWithItsTextureAndColour) {
  // Six triangle vertices of slot 2, three of slot 7, then two points of slot 9.
  SceneGeometry scene = allocateScene(11);
  // Slots are set per vertex. The points are the last two of the eleven vertices, which leaves 9 /
  // 3 = 3 triangles and makes the point batch start at 9.
  for (int32_t i = 0; i < 11; ++i) scene.textureIds[i] = i < 6 ? 2 : i < 9 ? 7 : 9;
  scene.pointCount = 2;
  buildBatches(scene);
  ASSERT_EQ(scene.batchCount, 3);
  // Slots 7 and 9 get a default size, which the rows show as 0x0.
  const auto sizes = [](int32_t slot) { return slot == 2 ? TextureSize{256, 128} : TextureSize{}; };

  // The last two arguments are the import and first frame times in milliseconds; -1 is shown as a
  // dash.
  const std::vector<PanelRow> rows = statisticsRows(scene, sizes, true, 42, -1);
  std::vector<std::string> text;
  for (const PanelRow& row : rows) text.push_back(row.left + ": " + row.right);
  const std::vector<std::string> expected = {
      "vertices: 11",
      "triangles: 3",
      "points: 2",
      "materials: 3",
      "draw batches: 3 glDrawArrays a frame",
      "  batch 1: triangles, first 0, count 6, slot 2 (256x128), " + batchColorName(1),
      "  batch 2: triangles, first 6, count 3, slot 7 (0x0), " + batchColorName(2),
      "  batch 3: points, first 9, count 2, slot 9 (0x0), " + batchColorName(3),
      "import: 42 ms",
      "first frame: -",
  };
  EXPECT_EQ(text, expected);
  // Without the batch view the colours mean nothing and are left out.
  EXPECT_EQ(statisticsRows(scene, sizes, false, 42, -1)[5].right,
            "triangles, first 0, count 6, slot 2 (256x128)");
}

TEST(StatisticsRows, ManyBatchesAreListedUpToTheLimitAndCounted) {
  const int32_t batches = kListedBatches + 5;
  SceneGeometry scene = allocateScene(3 * batches);
  // All three vertices of a triangle share a slot and the next triangle has another, so each
  // triangle becomes a batch of its own.
  for (int32_t i = 0; i < 3 * batches; ++i) scene.textureIds[i] = i / 3;
  buildBatches(scene);
  ASSERT_EQ(scene.batchCount, batches);
  const std::vector<PanelRow> rows =
      statisticsRows(scene, [](int32_t) { return TextureSize{}; }, false, -1, -1);
  // Five summary rows, the listed batches, one row for the rest, then the two times. Batch rows
  // therefore start at index 5, and the row for the rest follows them.
  ASSERT_EQ(rows.size(), 5u + kListedBatches + 1u + 2u);
  EXPECT_EQ(rows[5 + kListedBatches].left, "  ...");
  EXPECT_EQ(rows[5 + kListedBatches].right, "5 more");
}
