// texcoord-scene info: what it says about sound and broken scenes, and whether it counts a
// problem.
#include "tools/scene_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "tests/support/temp_dir.h"
#include "tests/support/tga_cases.h"
#include "tools/tga_writer.h"

namespace {

// The five geometry files as bytes; an absent file is std::nullopt.
struct MemoryScene {
  // Indexed directly by GeometryFile, so the enum's values have to run from 0 up to
  // kGeometryFileCount - 1. The disk tests rely on the same numbering when they pair files[f] with
  // kGeometryFileNames[f].
  std::optional<std::vector<uint8_t>> files[kGeometryFileCount];
  // Texture files by name; a name not here is a missing file.
  std::map<std::string, TextureFile> textures;

  // Both callbacks capture this, not a copy of the bytes. The returned source therefore works only
  // while this MemoryScene is alive and has not moved, and it sees later changes to files.
  GeometrySource source() const {
    GeometrySource s;
    s.length = [this](GeometryFile f) -> int64_t {
      // -1 tells an absent file from an empty one, whose length is 0.
      return files[f] ? static_cast<int64_t>(files[f]->size()) : -1;
    };
    // Copies at most capacity bytes and returns the number copied, so a file shorter than the
    // request gives a short count. An absent file gives 0 and leaves dest untouched.
    s.read = [this](GeometryFile f, void* dest, size_t capacity) -> size_t {
      if (!files[f]) return 0;
      const size_t n = std::min(capacity, files[f]->size());
      std::memcpy(dest, files[f]->data(), n);
      return n;
    };
    return s;
  }
  // Runs the real describeScene on the in-memory files, so a test needs no folder. A texture name
  // that is not in the map yields a default TextureFile, which the report lists as missing.
  SceneReport report() const {
    return describeScene(source(), [this](const std::string& name) {
      const auto it = textures.find(name);
      return it == textures.end() ? TextureFile{} : it->second;
    });
  }
};

// Builds a texture as if it had been read whole from disk: real encoded TGA bytes, state kRead and
// a matching length. A 4 x 4 image at 24 bits has 48 bytes of pixels behind an 18-byte header, 66
// in all, the total that the truncation case expects to read.
TextureFile tga(int width, int height, int bits) {
  TgaImage image;
  image.width = width;
  image.height = height;
  image.bitsPerPixel = bits;
  // The cast comes first so that the whole product is computed in size_t. bits has to be a
  // multiple of 8, or the division would drop the remainder and the pixel array would be too
  // small.
  image.pixels.assign(static_cast<size_t>(width) * height * (bits / 8), 0x80);
  TextureFile t;
  t.state = TextureFile::State::kRead;
  t.bytes = encodeTga(image);
  // The length is stored apart from the bytes, so a test that shortens one has to shorten the
  // other as well.
  t.length = static_cast<int64_t>(t.bytes.size());
  return t;
}

// Nine vertices, three triangles, slots 0 1 2: the smallest scene that uses every texture.
MemoryScene soundScene() {
  MemoryScene s;
  std::vector<float> positions, normals, colours, uv;
  // Nine vertices give 108 bytes of positions (9 x 3 floats x 4 bytes), 108 of normals, 144 of
  // colours and 72 of texture coordinates. The expected texts below quote these sizes, so changing
  // the count means changing them too.
  for (int i = 0; i < 9; ++i) {
    positions.insert(positions.end(), {float(i), float(i % 3), 0});
    normals.insert(normals.end(), {0, 0, 1});
    colours.insert(colours.end(), {1, 0, 0, 1});
    uv.insert(uv.end(), {0.5f, 0.5f});
  }
  s.files[kVerticesFile] = bytesOf(positions);
  s.files[kNormalsFile] = bytesOf(normals);
  s.files[kColorsFile] = bytesOf(colours);
  s.files[kTexCoordsFile] = bytesOf(uv);
  // One slot per vertex, constant within each triangle. The slot changes only at vertices 3 and 6,
  // so the scene falls into exactly three batches.
  s.files[kTextureIdFile] = bytesOf(std::vector<int32_t>{0, 0, 0, 1, 1, 1, 2, 2, 2});
  s.textures = {
      {"wall.tga", tga(4, 4, 24)}, {"ground.tga", tga(4, 4, 24)}, {"roof.tga", tga(4, 4, 32)}};
  return s;
}

// Replaces the whole slot file, so the list needs one entry per vertex, nine for soundScene. Any
// other length would add a size mismatch to whatever the test means to show.
void setSlots(MemoryScene& s, const std::vector<int32_t>& slots) {
  s.files[kTextureIdFile] = bytesOf(slots);
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

// The baseline for the broken cases: the untouched scene has to report no problem, or their counts
// above zero would prove nothing.
TEST(SceneInfo, SoundSceneListsFilesBatchesAndTextures) {
  // The temporary scene lives until the end of this statement, which is long enough for the
  // callbacks that point into it. The report is a value and outlives it.
  const SceneReport r = soundScene().report();
  EXPECT_EQ(r.problems, 0) << r.text;
  for (const char* part :
       {"Vertices.sng   108 bytes: 9 vertices, 3 triangles",
        "Normals.sng    108 bytes: as expected", "TexCoords.sng  72 bytes: as expected",
        "Batches: 3", "1: first 0, count 3, slot 0 (wall.tga)",
        "2: first 3, count 3, slot 1 (ground.tga)", "3: first 6, count 3, slot 2 (roof.tga)",
        "wall.tga    4 x 4, 24 bits, type 2, origin bottom-left", "loads as BGRA", "Sound:"})
    EXPECT_TRUE(contains(r.text, part)) << "missing '" << part << "' in\n" << r.text;
}

// An absent colour file is listed but not counted, whereas absent normals are counted as a problem
// in the next test.
TEST(SceneInfo, MissingColoursAreHarmless) {
  MemoryScene s = soundScene();
  s.files[kColorsFile].reset();
  const SceneReport r = s.report();
  EXPECT_EQ(r.problems, 0) << r.text;
  EXPECT_TRUE(contains(r.text, "Colors.sng     missing")) << r.text;
}

// Each case makes one change to a fresh sound scene and looks for the sentence that change should
// cause. A new kind of problem is covered by adding a row.
TEST(SceneInfo, EachBrokenSceneNamesItsProblem) {
  struct Case {
    const char* name;
    std::function<void(MemoryScene&)> breakIt;
    const char* says;
  };
  // The vertex cases follow from 12 bytes per position: 100 bytes is 8 vertices and 4 bytes over,
  // 104 is nearer to 9 and lacks 4, and 96 is exactly 8, which leaves 2 after two triangles. For
  // slots, 24 bytes cover 6 of 9 vertices, so 12 bytes are wanting. Texture coordinates of 9 x 12
  // = 108 bytes replace the expected 72.
  const Case cases[] = {
      {"no vertex file", [](MemoryScene& s) { s.files[kVerticesFile].reset(); },
       "Vertices.sng: file not found: the viewer draws nothing"},
      {"vertex file of 6 bytes", [](MemoryScene& s) { s.files[kVerticesFile]->resize(6); },
       "the viewer draws nothing"},
      {"vertex file not a multiple of 12, rounded down",
       [](MemoryScene& s) { s.files[kVerticesFile]->resize(100); },
       "100 bytes is not a multiple of 12: the viewer rounds to 8 vertices, and ignores the last "
       "4"},
      {"vertex file rounded up", [](MemoryScene& s) { s.files[kVerticesFile]->resize(104); },
       "rounds to 9 vertices, and the last vertex lacks 4 bytes"},
      {"vertex count not a multiple of 3",
       [](MemoryScene& s) { s.files[kVerticesFile]->resize(96); },
       "8 vertices is not a multiple of 3: the last 2 form no triangle"},
      {"normals missing", [](MemoryScene& s) { s.files[kNormalsFile].reset(); },
       "Normals.sng is missing: every vertex gets normal (0, 0, 0)"},
      {"slots short", [](MemoryScene& s) { s.files[kTextureIdFile]->resize(24); },
       "TextureId.sng is 12 bytes short of 36: vertices 6 to 8 get texture slot 0"},
      {"texture coordinates written as Vec3",
       [](MemoryScene& s) { s.files[kTexCoordsFile]->resize(9 * 12); }, "scrambled"},
      {"normals longer than the vertices",
       [](MemoryScene& s) { s.files[kNormalsFile]->resize(120); }, "does not match Vertices.sng"},
      {"slot with no texture file",
       [](MemoryScene& s) {
         // Slot 7 lies inside the table, so it has a file name, but the map holds no texture7.tga.
         setSlots(s, {0, 0, 0, 7, 7, 7, 2, 2, 2});
       },
       "texture7.tga: the viewer logs \"Texture Lost: texture7.tga\" and slot 7 is drawn "
       "untextured (white)"},
      {"slot outside the table",
       [](MemoryScene& s) {
         // 300 is past the last slot, 255, so the report names the range and not a missing file.
         setSlots(s, {0, 0, 0, 300, 300, 300, 2, 2, 2});
       },
       "slot 300 (outside 0-255)"},
      {"leading slot -1",
       [](MemoryScene& s) {
         // The run of -1 covers exactly the first triangle, so the slot change at vertex 3 is
         // still on a triangle boundary.
         setSlots(s, {-1, -1, -1, 1, 1, 1, 2, 2, 2});
       },
       "The first 3 vertices carry slot -1 and are never drawn"},
      {"slot changes inside a triangle",
       [](MemoryScene& s) {
         // The slot changes at vertex 2, within the first triangle, where a sound scene changes
         // only at multiples of 3.
         setSlots(s, {0, 0, 1, 1, 1, 1, 2, 2, 2});
       },
       "inside a triangle"},
      {"texture missing", [](MemoryScene& s) { s.textures.erase("ground.tga"); },
       "ground.tga: the viewer logs \"Texture Lost: ground.tga\" and slot 1 is drawn untextured"},
      {"colour-mapped texture", [](MemoryScene& s) { s.textures["wall.tga"].bytes[2] = 1; },
       "wall.tga: the viewer logs \"LoadTextureTGA(wall.tga): image type 1 is not true-colour "
       "or grey, plain or run-length (2, 3, 10 or 11)\" and slot 0 is drawn untextured"},
      {"texture of width 0",
       [](MemoryScene& s) {
         // Bytes 12 and 13 of a TGA header hold the width, low byte first. Both are cleared so
         // that the width is 0 whatever it was before.
         s.textures["roof.tga"].bytes[12] = s.textures["roof.tga"].bytes[13] = 0;
       },
       "roof.tga: the viewer logs \"LoadTextureTGA(roof.tga): image size is zero or negative"},
      {"texture shorter than its header says",
       [](MemoryScene& s) {
         // Keeps the 18-byte header and 24 of the 48 pixel bytes, hence "42 of 66". The header
         // still promises 4 x 4 pixels, so the shortage shows only when it is compared with the
         // data.
         s.textures["wall.tga"].bytes.resize(18 + 24);
         s.textures["wall.tga"].length = 18 + 24;
       },
       "wall.tga: the viewer logs \"LoadTextureTGA(wall.tga): truncated: 42 of 66 bytes; the "
       "rest of the image is black\"."},
      {"texture shorter than a header",
       [](MemoryScene& s) {
         // Ten bytes end inside the 18-byte header, so no size or type can be relied on and the
         // message gives only the length.
         s.textures["wall.tga"].bytes.resize(10);
         s.textures["wall.tga"].length = 10;
       },
       "wall.tga: the viewer logs \"LoadTextureTGA(wall.tga): only 10 bytes"},
      {"folder in place of a texture",
       [](MemoryScene& s) {
         // The last field is the reason for the failure, and the expected log line repeats it word
         // for word.
         s.textures["roof.tga"] = {
             TextureFile::State::kUnreadable, -2, {}, "is a folder, not a file"};
       },
       "roof.tga: the viewer logs \"LoadTextureTGA(roof.tga): is a folder, not a file\" and "
       "slot 2 is drawn untextured"},
  };
  for (const Case& c : cases) {
    MemoryScene s = soundScene();
    c.breakIt(s);
    const SceneReport r = s.report();
    // Only "more than none" is asked for, since one change may break several rules at once. The
    // text check below ties the case to its own sentence.
    EXPECT_GT(r.problems, 0) << c.name << "\n" << r.text;
    EXPECT_TRUE(contains(r.text, c.says)) << c.name << ": missing '" << c.says << "' in\n"
                                          << r.text;
  }
}

// Slots 0 and 1 cover all nine vertices, so nothing draws from roof.tga. Its absence is listed but
// does not count, unlike the absence of ground.tga while slot 1 is in use.
TEST(SceneInfo, UnusedTextureIsNoProblem) {
  MemoryScene s = soundScene();
  setSlots(s, {0, 0, 0, 0, 0, 0, 1, 1, 1});
  s.textures.erase("roof.tga");
  const SceneReport r = s.report();
  EXPECT_EQ(r.problems, 0) << r.text;
  EXPECT_TRUE(contains(r.text, "roof.tga    missing")) << r.text;
}

// Checks the cut-off of the batch list and the totals by slot that accompany it.
TEST(SceneInfo, ManyBatchesAreSummedUpBySlot) {
  MemoryScene s;
  const int triangles = 40;
  // Nine zero floats per triangle. Normals have the same size per vertex as positions, so the same
  // array serves for both files.
  std::vector<float> positions(static_cast<size_t>(triangles) * 9, 0.0f);
  std::vector<int32_t> slots;
  // Slots alternate from one triangle to the next, so no two neighbours merge: 40 triangles make
  // 40 batches. Batch 16 is triangle 15, which starts at vertex 45 with slot 15 % 2 = 1, and the
  // 24 left over are 40 - 16.
  for (int t = 0; t < triangles; ++t) slots.insert(slots.end(), 3, t % 2);
  s.files[kVerticesFile] = bytesOf(positions);
  s.files[kNormalsFile] = bytesOf(positions);
  // 48 bytes per triangle is 3 vertices x 4 floats of colour, and the 24 below is 3 vertices x 2
  // floats of texture coordinates.
  s.files[kColorsFile] = std::vector<uint8_t>(static_cast<size_t>(triangles) * 48, 0);
  s.files[kTexCoordsFile] = std::vector<uint8_t>(static_cast<size_t>(triangles) * 24, 0);
  s.files[kTextureIdFile] = bytesOf(slots);
  s.textures = {
      {"wall.tga", tga(4, 4, 24)}, {"ground.tga", tga(4, 4, 24)}, {"roof.tga", tga(4, 4, 24)}};
  const SceneReport r = s.report();
  EXPECT_EQ(r.problems, 0) << r.text;
  for (const char* part : {"Batches: 40", "16: first 45, count 3, slot 1", "... and 24 more",
                           "slot 0 (wall.tga): 20 batches, 60 vertices",
                           "slot 1 (ground.tga): 20 batches, 60 vertices",
                           "grouping the vertices by slot would need only 2 batches"})
    EXPECT_TRUE(contains(r.text, part)) << "missing '" << part << "' in\n" << r.text;
  // Batch 17 is the first one past the cut-off. Without this check a report that listed all 40
  // would still pass the loop above.
  EXPECT_FALSE(contains(r.text, "17: first")) << r.text;
}

// The same sound scene goes through the disk reader, so a difference from the in-memory result
// points to describeSceneFolder or its file access.
TEST(SceneInfo, ReadsAFolderOnDisk) {
  TempDir dir;
  const MemoryScene s = soundScene();
  for (int f = 0; f < kGeometryFileCount; ++f) dir.write(kGeometryFileNames[f], *s.files[f]);
  for (const auto& [name, file] : s.textures) dir.write(name, file.bytes);
  const SceneReport r = describeSceneFolder(dir.path());
  EXPECT_EQ(r.problems, 0) << r.text;
  EXPECT_TRUE(contains(r.text, "Scene in " + dir.path())) << r.text;
  EXPECT_TRUE(contains(r.text, "roof.tga    4 x 4, 32 bits")) << r.text;
}

TEST(SceneInfo, ListsEverySlotTheSceneDrawsWithItsFile) {
  MemoryScene s = soundScene();
  setSlots(s, {0, 0, 0, 7, 7, 7, 200, 200, 200});
  s.textures["texture7.tga"] = tga(8, 8, 24);
  // Swaps in run-length data of the same 8 x 8 size and depth, so that the report has to show type
  // 10 and not the plain type 2.
  s.textures["texture7.tga"].bytes = runLengthOf(patternFixture(2, 8, 8, 24)).encode();
  s.textures["texture9.tga"] = tga(8, 8, 24);
  const SceneReport r = s.report();
  for (const char* part :
       {"2: first 3, count 3, slot 7 (texture7.tga)",
        "3: first 6, count 3, slot 200 (texture200.tga)",
        "texture7.tga 8 x 8, 24 bits, type 10 (run-length), origin bottom-left",
        "texture200.tga missing",
        "texture200.tga: the viewer logs \"Texture Lost: texture200.tga\" and slot 200 is drawn "
        "untextured (white)."})
    EXPECT_TRUE(contains(r.text, part)) << "missing '" << part << "' in\n" << r.text;
  // A file no batch draws is neither read nor listed.
  EXPECT_FALSE(contains(r.text, "texture9.tga")) << r.text;
  // Only the missing texture200.tga counts. The unused ground.tga, roof.tga and texture9.tga add
  // nothing.
  EXPECT_EQ(r.problems, 1) << r.text;
}

// info and the viewer read texture files one way, so they name the same failure.
TEST(SceneInfo, SaysWhatTheViewerLogsForAFolderInPlaceOfATexture) {
  TempDir dir;
  const MemoryScene s = soundScene();
  for (int f = 0; f < kGeometryFileCount; ++f) dir.write(kGeometryFileNames[f], *s.files[f]);
  for (const auto& [name, file] : s.textures) dir.write(name, file.bytes);
  // The file has to go first, because create_directory does not replace an existing file of that
  // name.
  std::filesystem::remove(dir.file("roof.tga"));
  std::filesystem::create_directory(dir.file("roof.tga"));
  const SceneReport r = describeSceneFolder(dir.path());
  // The expected message comes from the same judging code and not from a literal, so a change of
  // wording cannot make this test fail while the two still agree.
  const TextureVerdict viewer =
      judgeTextureFile(dir.file("roof.tga"), readTextureFile(dir.file("roof.tga")));
  // Stops the test here if there is no entry, because log[0] is read below.
  ASSERT_EQ(viewer.log.size(), 1u);
  EXPECT_TRUE(contains(r.text, "roof.tga    cannot be read: is a folder, not a file")) << r.text;
  EXPECT_TRUE(contains(r.text, "the viewer logs \"" + viewer.log[0] + "\" and slot 2")) << r.text;
  EXPECT_EQ(r.problems, 1) << r.text;
}
