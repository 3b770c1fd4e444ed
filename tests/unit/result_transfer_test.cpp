// What an import in a child hands back: fields and arrays come back as they went, and a child
// that writes garbage or fails on purpose gives the parent a reason, never a crash.
#include "import/result_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/fuzz/fuzz_entries.h"
#include "tests/support/model_files.h"

namespace {

ImportResult sampleResult() {
  ImportResult r;
  r.ok = true;
  r.warnings = {"m.obj: one", "m.obj: two"};
  r.images.push_back(patternedSlotImage(0, 2, 3, 3));
  r.images.push_back(patternedSlotImage(7, 1, 1, 4));
  return r;
}

// What a helper that finished says on its pipe: progress, then its report.
std::vector<uint8_t> reportOnly() {
  std::vector<uint8_t> said;
  for (const ImportMessage& m : {progressMessage(0.5f), reportMessage()})
    said.insert(said.end(), m.begin(), m.end());
  return said;
}

std::string decodeProblem(const std::vector<uint8_t>& bytes) {
  ImportResult out;
  return decodeResultFields(bytes.data(), bytes.size(), out);
}

}  // namespace

TEST(ResultTransfer, FieldsComeBackAsTheyWent) {
  const ImportResult sent = sampleResult();
  const std::vector<uint8_t> bytes = encodeResultFields(sent);
  ImportResult back;
  ASSERT_EQ(decodeResultFields(bytes.data(), bytes.size(), back), "");
  EXPECT_EQ(resultDifference(sent, back), "");

  ImportResult failed;
  failed.error = "m.obj: no faces to import";
  failed.warnings = {"m.obj: a warning"};
  const std::vector<uint8_t> failure = encodeResultFields(failed);
  ImportResult failedBack;
  ASSERT_EQ(decodeResultFields(failure.data(), failure.size(), failedBack), "");
  EXPECT_EQ(resultDifference(failed, failedBack), "");
}

TEST(ResultTransfer, MalformedFieldsAreRefusedWithAReason) {
  const std::vector<uint8_t> good = encodeResultFields(sampleResult());
  // Cut short anywhere.
  for (size_t size = 0; size < good.size(); ++size)
    EXPECT_NE(decodeProblem(std::vector<uint8_t>(good.begin(), good.begin() + size)), "") << size;
  struct Case {
    const char* name;
    void (*spoil)(ImportResult&);
  };
  const Case cases[] = {
      {"slot past the table", [](ImportResult& r) { r.images[1].slot = 300; }},
      {"slots out of order", [](ImportResult& r) { r.images[1].slot = 0; }},
      {"negative slot", [](ImportResult& r) { r.images[0].slot = -1; }},
      {"no width", [](ImportResult& r) { r.images[0].image.width = 0; }},
      {"side past the limit",
       [](ImportResult& r) { r.images[0].image.height = kMaxTextureSide + 1; }},
      {"five bytes a pixel", [](ImportResult& r) { r.images[0].image.bytesPerPixel = 5; }},
      {"format of the other depth",
       [](ImportResult& r) { r.images[0].image.pixelFormat = kFormatBgra; }},
      {"pixels short of the size", [](ImportResult& r) { r.images[0].image.width = 3; }},
      {"success with an error", [](ImportResult& r) { r.error = "m.obj: both"; }},
      {"failure without one", [](ImportResult& r) { r.ok = false; }},
  };
  for (const Case& c : cases) {
    ImportResult r = sampleResult();
    c.spoil(r);
    EXPECT_NE(decodeProblem(encodeResultFields(r)), "") << c.name;
  }
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_EQ(decodeProblem(longer), "1 bytes past its end");
  // A string or a count claiming more than the bytes hold.
  for (size_t at : {size_t{4}, size_t{8}}) {
    std::vector<uint8_t> claim = good;
    std::memset(claim.data() + at, 0xFF, 4);
    EXPECT_NE(decodeProblem(claim), "") << at;
  }
  const std::vector<uint8_t> outcome2 = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_NE(decodeProblem(outcome2), "");
}

TEST(ResultTransfer, BatchTablesThatCannotBeDrawnAreRefused) {
  struct Case {
    const char* name;
    int32_t batchCount;
    std::vector<DrawBatch> batches;  // from index 1
    bool sound;
  };
  const Case cases[] = {
      {"one run", 1, {{0, 6, 0}}, true},
      {"two runs", 2, {{0, 3, 4}, {3, 3, 255}}, true},
      {"count past the table", 7, {}, false},
      {"negative count", -1, {}, false},
      {"a gap", 2, {{0, 3, 0}, {4, 2, 1}}, false},
      {"an overlap", 2, {{0, 3, 0}, {2, 4, 1}}, false},
      {"past the vertices", 1, {{0, 9, 0}}, false},
      {"an empty run", 2, {{0, 6, 0}, {6, 0, 1}}, false},
      {"vertices left out", 1, {{0, 3, 0}}, false},
      {"slot past the table", 1, {{0, 6, 256}}, false},
      {"negative slot", 1, {{0, 6, -1}}, false},
  };
  for (const Case& c : cases) {
    SceneGeometry g = allocateScene(6);
    for (size_t b = 0; b < c.batches.size(); ++b) g.batches[b + 1] = c.batches[b];
    g.batchCount = c.batchCount;
    EXPECT_EQ(batchTableProblem(g).empty(), c.sound) << c.name << ": " << batchTableProblem(g);
  }
}

// The parent's reading over the bytes alone, in pages of the machine's size and of the fuzz
// target's: arrays, batches and fields come back as they went.
TEST(ResultTransfer, AWholeSharedFileReadsBackAsItWent) {
  ImportResult sent = sampleResult();
  sent.geometry = allocateScene(6);
  for (int32_t i = 0; i < 6; ++i) {
    sent.geometry.vertices[i] = {static_cast<float>(i), 2.0f, -1.0f};
    sent.geometry.normals[i] = {0.0f, 0.0f, 1.0f};
    sent.geometry.texCoords[i] = {0.25f * static_cast<float>(i), 0.5f, 0.0f};
    sent.geometry.textureIds[i] = i < 3 ? 0 : 7;
  }
  buildBatches(sent.geometry);
  for (const size_t page : {size_t{64}, platform::pageBytes()}) {
    std::vector<uint8_t> file = encodeSharedResult(sent, page);
    const std::vector<uint8_t> said = reportOnly();
    const ResultWitness witness{file.size(), said.data(), said.size()};
    const ImportResult back = readResultBytes(file.data(), file.size(), page, witness, "m.obj",
                                              [&](int32_t n, const SharedSceneLayout& at) {
                                                void* p[kSceneArrays];
                                                for (int a = 0; a < kSceneArrays; ++a)
                                                  p[a] = file.data() + at.offset[a];
                                                return adoptSceneArrays(p, n, [](void*, size_t) {});
                                              });
    ASSERT_TRUE(back.ok) << page << ": " << back.error;
    EXPECT_EQ(resultDifference(sent, back), "") << page;
  }
}

// Shared arrays are never asked of a compact result: the parent lays it out in its own.
SceneGeometry noSharedArrays(int32_t, const SharedSceneLayout&) {
  ADD_FAILURE() << "a compact result asked for shared arrays";
  return SceneGeometry{};
}

// A compact result read over the bytes alone, in pages of the fuzz target's size and the
// machine's: laid out, it is the scene it stands for, and it is laid out in the arrays the
// reader is given (those a reserve made ready, in the parent).
TEST(ResultTransfer, ACompactResultIsLaidOutAsTheSceneItStandsFor) {
  const std::vector<int32_t> slots = {0, 0, 7, 7, 7};
  ImportResult sent = sampleResult(), expected = sampleResult();
  sent.compact = stripCompactScene(slots);
  expected.geometry = stripScene(slots);
  for (const size_t page : {size_t{64}, platform::pageBytes()}) {
    const std::vector<uint8_t> file = encodeSharedResult(sent, page);
    const std::vector<uint8_t> said = reportOnly();
    const ResultWitness witness{file.size(), said.data(), said.size()};
    std::vector<int32_t> asked;
    const ImportResult back =
        readResultBytes(file.data(), file.size(), page, witness, "m.obj", noSharedArrays,
                        [&](int32_t n) {
                          asked.push_back(n);
                          return allocateScene(n);
                        });
    ASSERT_TRUE(back.ok) << page << ": " << back.error;
    EXPECT_EQ(resultDifference(expected, back), "") << page;
    EXPECT_EQ(asked, std::vector<int32_t>{15}) << page;
  }
}

// An import that may hand back a compact scene, as the helper's may, does so only where every
// corner has a normal of its own and there are no points, and read back it is the scene the
// import writes with a vertex for each corner, bit for bit.
TEST(ResultTransfer, AnImportGoesCompactOnlyWhereItReadsBackAsTheSceneItWouldWrite) {
  TempDir dir;
  writeText(dir, "shared.obj",
            "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0.5\nvn 0 0 1\nvn 0 0 -1\nvt 0 0\nvt 1 1\n"
            "usemtl a\nf 1/1/1 2/2/1 3/1/1\nusemtl b\nf 2/2/2 4/1/2 3/2/2\n");
  writeText(dir, "unlit.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 0\nf 1//1 2//1 3//1\n");
  writeText(dir, "points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\nvn 0 0 1\n"
                               "f 1//1 2//1 3//1\np 4\n");
  const struct {
    const char* file;
    bool points;
    bool compact;
  } cases[] = {{"shared.obj", false, true}, {"unlit.obj", false, false}, {"points.obj", true, false}};
  SceneAllocator helpers = allocateScene;
  helpers.compact = allocateCompactScene;
  for (const auto& c : cases) {
    ImportOptions options;
    options.points = c.points;
    const ImportResult direct = importModelHere(dir.file(c.file), options);
    ASSERT_TRUE(direct.ok) << c.file << ": " << direct.error;
    const ImportResult made = importModelHere(dir.file(c.file), options, helpers);
    ASSERT_TRUE(made.ok) << c.file << ": " << made.error;
    EXPECT_EQ(made.compact.uniqueCount > 0, c.compact) << c.file;
    if (!c.compact) {
      EXPECT_EQ(resultDifference(direct, made), "") << c.file;
      continue;
    }
    EXPECT_EQ(made.geometry.vertexCount, 0) << c.file;
    const std::vector<uint8_t> file = encodeSharedResult(made, platform::pageBytes());
    const std::vector<uint8_t> said = reportOnly();
    const ResultWitness witness{file.size(), said.data(), said.size()};
    const ImportResult back = readResultBytes(file.data(), file.size(), platform::pageBytes(),
                                              witness, c.file, noSharedArrays);
    ASSERT_TRUE(back.ok) << c.file << ": " << back.error;
    EXPECT_EQ(resultDifference(direct, back), "") << c.file;
  }
}

// A compact result that does not hold together is refused with the reason, whatever part of it
// is spoiled, and so is one whose arrays cannot be had.
TEST(ResultTransfer, ACompactResultThatDoesNotHoldTogetherIsRefused) {
  ImportResult sent = sampleResult();
  sent.compact = stripCompactScene({0, 7, 7});
  constexpr size_t kPage = 64;
  const std::vector<uint8_t> whole = encodeSharedResult(sent, kPage);
  const SharedSceneLayout at = sharedCompactLayout(5, 9, kPage);
  const uint64_t fieldsBytes = encodeResultFields(sent).size();
  const std::string malformed = "m.obj: the importer gave a malformed result (";
  const auto put = [](std::vector<uint8_t>& f, size_t offset, auto value) {
    std::memcpy(f.data() + offset, &value, sizeof value);
  };
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
    uint64_t storedLess;
    bool arraysHad;
    std::string error;
  };
  const Case cases[] = {
      {"a corner past the distinct vertices",
       [&](std::vector<uint8_t>& f) { put(f, at.offset[3] + 4 * 4, uint32_t{99}); }, 0, true,
       malformed + "vertex 4 is distinct vertex 99 of 5)"},
      {"points", [&](std::vector<uint8_t>& f) { put(f, 16, int32_t{3}); }, 0, true,
       malformed + "points in a compact scene)"},
      {"distinct vertices past the file",
       [&](std::vector<uint8_t>& f) { put(f, 40, uint64_t{1} << 40); }, 0, true,
       malformed + "fields outside the file)"},
      {"a batch count past the table",
       [&](std::vector<uint8_t>& f) { put(f, 12, int32_t{1000}); }, 0, true,
       malformed + "a batch count of 1000)"},
      {"a batch that leaves the vertices",
       [&](std::vector<uint8_t>& f) {
         put(f, at.offset[4] + sizeof(DrawBatch) + offsetof(DrawBatch, count), int32_t{40});
       },
       0, true, malformed + "batch 1 "},
      // Fields, positions and corners are written whole: fewer bytes stored are holes.
      {"positions with holes", [](std::vector<uint8_t>&) {},
       whole.size() - (fieldsBytes + at.bytes[0] + at.bytes[3]) + 1, true,
       malformed + std::to_string(whole.size()) + " bytes, "},
      {"arrays that cannot be had", [](std::vector<uint8_t>&) {}, 0, false,
       "m.obj: out of memory for 9 vertices"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = whole;
    c.spoil(file);
    const std::vector<uint8_t> said = reportOnly();
    const ResultWitness witness{file.size() - c.storedLess, said.data(), said.size()};
    const ImportResult back =
        readResultBytes(file.data(), file.size(), kPage, witness, "m.obj", noSharedArrays,
                        [&](int32_t n) { return c.arraysHad ? allocateScene(n) : SceneGeometry{}; });
    EXPECT_FALSE(back.ok) << c.name;
    EXPECT_EQ(back.error.substr(0, c.error.size()), c.error) << c.name << ": " << back.error;
    EXPECT_EQ(back.geometry.vertexCount, 0) << c.name;
  }
}

// The arrays a reserve makes ready while the helper works: those for the count it was started
// with, zeroed; new ones for any other count, or when it was never started, or started twice.
TEST(SceneReserve, GivesTheArraysItMadeReadyOnlyForTheirCount) {
  const auto zeroed = [](const SceneGeometry& g) {
    const auto* p = reinterpret_cast<const uint8_t*>(g.vertices.data());
    const auto* c = reinterpret_cast<const uint8_t*>(g.colors.data());
    return std::all_of(p, p + g.vertices.bytes(), [](uint8_t b) { return b == 0; }) &&
           std::all_of(c, c + g.colors.bytes(), [](uint8_t b) { return b == 0; });
  };
  const struct {
    const char* name;
    std::vector<int32_t> started;
    int32_t taken;
  } cases[] = {
      {"the count it was started with", {300'000}, 300'000},
      {"another count", {300'000}, 1'000},
      {"never started", {}, 3},
      {"started twice, taken for the second", {3, 900}, 900},
  };
  for (const auto& c : cases) {
    SceneReserve reserve;
    for (int32_t n : c.started) reserve.start(n);
    const SceneGeometry g = reserve.take(c.taken);
    EXPECT_EQ(g.vertexCount, c.taken) << c.name;
    EXPECT_EQ(g.vertices.size(), static_cast<size_t>(c.taken)) << c.name;
    EXPECT_TRUE(zeroed(g)) << c.name;
  }
  // One let go of while its threads are still at work stops them.
  SceneReserve dropped;
  dropped.start(2'000'000);
}

// The fuzz target's seeds start it from whole results: a change of the layout must come with
// new seeds (build-fuzz/bin/make_fuzz_seeds tests/corpus), or the target would only ever see
// files it refuses at the header.
TEST(ResultTransfer, TheFuzzSeedsAreResultsTheParentTakes) {
  const std::filesystem::path folder = std::filesystem::path(CORPUS_DIR) / "result";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("seed-", 0) != 0) continue;
    ++seeds;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    const ResultInputRead read = readResultInput(input.data(), input.size());
    EXPECT_EQ(read.broken, "") << entry.path();
    EXPECT_TRUE(read.taken) << entry.path() << ": the messages never report";
    EXPECT_EQ(read.result.error.find("malformed"), std::string::npos)
        << entry.path() << ": " << read.result.error;
  }
  EXPECT_GE(seeds, 1) << "no seeds in " << folder;
}

// The result target's mutator mends the lengths a change of a byte breaks, so that the reading
// behind their checks is reached: a whole input it leaves as it is, and after a change the
// reader gets past the check the change broke to the one behind it.
TEST(ResultTransfer, TheFuzzMenderMakesTheLengthsAgree) {
  ImportResult sent = sampleResult();
  sent.geometry = allocateScene(3);
  buildBatches(sent.geometry);
  const std::vector<uint8_t> whole = packResultInput(sent, {progressMessage(0.5f)});
  const size_t fieldsAt = whole.size() - encodeResultFields(sent).size();
  size_t firstImage = fieldsAt + 4 + 4 + 4;  // outcome, empty error, warning count
  for (const std::string& w : sent.warnings) firstImage += 4 + w.size();
  firstImage += 4;  // image count

  std::vector<uint8_t> mended = whole;
  mendResultLengths(mended.data(), mended.size());
  EXPECT_EQ(mended, whole);

  struct Case {
    const char* name;
    void (*change)(std::vector<uint8_t>& input, size_t firstImage);
    const char* broken;  // the reader's reason before the lengths are mended
    const char* after;   // and after; empty for a result taken whole
  };
  const Case cases[] = {
      {"an image's width made larger",
       [](std::vector<uint8_t>& in, size_t image) { in[image + 4] = 40; },
       "pixels do not match its size", "cut short"},
      {"a byte past the fields",
       [](std::vector<uint8_t>& in, size_t) { in.push_back(0); }, "fields outside the file",
       "1 bytes past its end"},
      {"the messages' length not whole records",
       [](std::vector<uint8_t>& in, size_t) { in[0] += 3; }, "messages of 19 bytes", ""},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> input = whole;
    c.change(input, firstImage);
    const ResultInputRead before = readResultInput(input.data(), input.size());
    EXPECT_NE(before.result.error.find(c.broken), std::string::npos)
        << c.name << ": " << before.result.error;
    mendResultLengths(input.data(), input.size());
    const ResultInputRead after = readResultInput(input.data(), input.size());
    if (*c.after)
      EXPECT_NE(after.result.error.find(c.after), std::string::npos)
          << c.name << ": " << after.result.error;
    else
      EXPECT_TRUE(after.result.ok) << c.name << ": " << after.result.error;
  }
}

TEST(ResultTransfer, GarbageInTheSharedFileIsAMalformedResult) {
  const std::string prefix = "m.obj: the importer gave a malformed result (";
  struct Case {
    const char* name;
    void (*write)(platform::SharedFile&);
  };
  const Case cases[] = {
      {"nothing", [](platform::SharedFile&) {}},
      {"junk",
       [](platform::SharedFile& f) {
         const std::vector<uint8_t> junk(8192, 0xA5);
         f.write(0, junk.data(), junk.size());
       }},
      {"a header of a scene never written",
       [](platform::SharedFile& f) {
         ImportResult r;
         r.ok = true;
         r.geometry.vertexCount = 3;
         r.geometry.batchCount = 1;
         writeSharedResult(f, r);
       }},
      {"a file cut short",
       [](platform::SharedFile& f) {
         writeSharedResult(f, sampleResult());
         f.resize(100);
       }},
      {"a vertex count spoiled",
       [](platform::SharedFile& f) {
         writeSharedResult(f, sampleResult());
         const int32_t count = 5;
         f.write(8, &count, sizeof count);
       }},
      {"pieces that are not whole pages",
       [](platform::SharedFile& f) {
         ImportResult r = sampleResult();
         r.geometry = mapSceneArrays(f, 6);
         buildBatches(r.geometry);
         writeSharedResult(f, r);
         r.geometry = SceneGeometry{};
         const auto size = static_cast<uint64_t>(f.size());
         if (f.pieces() > 1) f.cut({100, size});
       }},
  };
  for (const int pieces : {1, kResultPieces})
    for (const Case& c : cases) {
      platform::SharedFile file("result-transfer-test", pieces);
      ASSERT_TRUE(file.ok());
      c.write(file);
      const ImportResult r = readSharedResult(file, reportOnly(), "m.obj");
      if (pieces == 1 && std::string(c.name) == "pieces that are not whole pages") {
        EXPECT_TRUE(r.ok) << r.error;  // one piece: nothing to misplace, the result is whole
        continue;
      }
      EXPECT_FALSE(r.ok) << pieces << " " << c.name;
      EXPECT_EQ(r.error.rfind(prefix, 0), 0u) << pieces << " " << c.name << ": " << r.error;
      EXPECT_EQ(r.geometry.vertexCount, 0) << pieces << " " << c.name;
    }
}

TEST(IsolatedImport, AChildThatFailsOnPurposeGivesTheReasonAndTheNextImportWorks) {
  TempDir dir;
  writeText(dir, "t.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const std::string path = dir.file("t.obj");
  const struct {
    const char* fault;
    std::string error;
  } cases[] = {
      {"segv", path + ": the importer crashed (signal 11, Segmentation fault)"},
      {"abort", path + ": the importer crashed (signal 6, Aborted)"},
      {"exit", path + ": the importer ended without a result (exit status 3)"},
      {"garbage", path + ": the importer gave a malformed result (no header)"},
  };
  for (const auto& c : cases) {
    setenv("TEXCOORD_IMPORT_FAULT", c.fault, 1);
    const ImportResult r = importModel(path, {});
    unsetenv("TEXCOORD_IMPORT_FAULT");
    EXPECT_FALSE(r.ok) << c.fault;
    EXPECT_EQ(r.error, c.error);
    const ImportResult next = importModel(path, {});
    EXPECT_TRUE(next.ok) << c.fault << ": " << next.error;
    EXPECT_EQ(next.geometry.vertexCount, 3) << c.fault;
  }
}

TEST(ResultTransfer, ProgressAndOneSizeThenOneReportLastIsWhatAFinishedHelperSays) {
  const ImportMessage progress = progressMessage(0.25f), report = reportMessage();
  auto join = [](std::initializer_list<ImportMessage> messages) {
    std::vector<uint8_t> bytes;
    for (const ImportMessage& m : messages) bytes.insert(bytes.end(), m.begin(), m.end());
    return bytes;
  };
  ImportMessage beyondOne = progress, unknown = progress;
  const float two = 2.0f;
  std::memcpy(beyondOne.data() + 4, &two, 4);
  unknown[0] ^= 1;
  const ImportMessage size = sizeMessage(12), noSize = sizeMessage(0);
  ImportMessage hugeSize = size;
  const uint32_t past = 0x80000000u;
  std::memcpy(hugeSize.data() + 4, &past, 4);
  std::vector<uint8_t> cut = join({progress, report});
  cut.pop_back();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string problem;
    int32_t vertexCount = 0;  // that the parent hears
  };
  const Case cases[] = {
      {"report alone", join({report}), ""},
      {"progress then report", join({progress, progress, report}), ""},
      {"nothing", {}, "no report"},
      {"progress alone", join({progress}), "no report"},
      {"two reports", join({report, report}), "a message of no known form"},
      {"progress after the report", join({report, progress}), "a message of no known form"},
      {"a fraction past 1", join({beyondOne, report}), "a message of no known form"},
      {"a kind unknown", join({unknown, report}), "a message of no known form"},
      {"a record cut short", cut, "messages of 15 bytes"},
      {"a size then the report", join({size, progress, report}), "", 12},
      {"two sizes", join({size, size, report}), "a message of no known form"},
      {"a size of no vertices", join({noSize, report}), "a message of no known form"},
      {"a size past the largest scene", join({hugeSize, report}), "a message of no known form"},
      {"a size after the report", join({report, size}), "a message of no known form"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messagesProblem(c.bytes.data(), c.bytes.size()), c.problem) << c.name;
    // Read a byte at a time as a pipe may give them, the parent hears the same.
    ImportMessages heard;
    platform::ChildHeard h = platform::ChildHeard::kGoOn;
    for (uint8_t b : c.bytes) h = heard.take(&b, 1);
    if (c.problem.empty()) {
      EXPECT_EQ(h, platform::ChildHeard::kReported) << c.name;
      EXPECT_EQ(heard.vertexCount(), c.vertexCount) << c.name;
    }
  }
}
