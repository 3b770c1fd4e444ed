// Our own reader of plain OBJ files against assimp's: for every file it takes, the import must
// come out as assimp's would, array for array; every file it refuses goes to assimp as before.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "import/model_import.h"
#include "import/obj_fast.h"
#include "platform/files.h"
#include "tests/support/model_files.h"

namespace {

// One OBJ text with the answer expected of our reader. The same table drives the comparison test
// and, through the entries marked plain, the random edits, so a new entry is used by both.
struct ObjCase {
  const char* name;
  const char* obj;
  const char* mtl;  // as model.mtl beside it, or null
  bool plain;       // our reader takes it
};

// Three faces over shared corners, each corner with its own normal and texture coordinate,
// so that a corner put at another's place shows.
#define kCornersV                                                                     \
  "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 0.5 1\n"                                 \
  "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0.5\n"                                      \
  "vn 0 0 1\nvn 0.1 0 1\nvn 0 0.1 1\nvn -0.1 0 1\nvn 0 -0.1 1\n"

// kCornersV gives five positions, texture coordinates and normals, so 1 to 5 and -5 to -1 are
// valid after it. In the case of negative indices, -5 is first corner 1; once a sixth of each is
// added, -1 is 6 and -6 is 1. With only five, -6 falls before the start and is refused. A face may
// name positions that come later in the file, but not texture coordinates before the first one has
// appeared.
const ObjCase kCases[] = {
    {"triangles with texture coordinates", kCornersV "f 1/1/1 2/2/2 3/3/3\nf 1/1/1 3/3/3 4/4/4\n"
                                           "f 4/4/4 3/3/3 5/5/5\n",
     nullptr, true},
    {"normals only", kCornersV "f 1//1 2//2 3//3\nf 1//5 3//4 4//2\n", nullptr, true},
    {"objects and materials with a texture",
     "mtllib model.mtl\n" kCornersV
     "o first\nusemtl brick\nf 1/1/1 2/2/2 3/3/3\nusemtl stone\nf 1/1/1 3/3/3 4/4/4\n"
     "usemtl brick\nf 4/4/4 3/3/3 5/5/5\no second\nf 2/2/2 3/3/3 5/5/5\nusemtl stone\n"
     "f 1/1/1 2/2/2 5/5/5\n",
     "newmtl brick\nKd 1 1 1\nmap_Kd brick.png\n\nnewmtl stone\nKd 0.2 0.6 0.4\n", true},
    {"groups, smoothing groups and a material after a group",
     "mtllib model.mtl\n" kCornersV
     "g left\ns 1\nusemtl stone\nf 1/1/1 2/2/2 3/3/3\ns off\nf 1/1/1 3/3/3 4/4/4\ng right\n"
     "usemtl brick\nf 4/4/4 3/3/3 5/5/5\ng left\nf 2/2/2 3/3/3 5/5/5\ng\nf 1/1/1 2/2/2 5/5/5\n",
     "newmtl brick\nKd 1 1 1\nmap_Kd brick.png\n\nnewmtl stone\nKd 0.2 0.6 0.4\n", true},
    {"negative indices", kCornersV "f -5/-5/-5 -4/-4/-4 -3/-3/-3\nv 2 2 2\nvt 0.2 0.7\n"
                                   "vn 1 1 1\nf -1/-1/-1 -6/-6/-6 -4/-4/-4\n",
     nullptr, true},
    {"comments, blank lines and CRLF line ends",
     "# a comment\r\n\r\nv 0 0 0\r\nv 1 0 0\r\n  \r\nv 0 1 0\r\nvn 0 0 1\r\n# another\r\n"
     "vt 0 0\r\nvt 1 1\r\nf 1/1/1 2/2/1 3/1/1\r\n",
     nullptr, true},
    {"a material used before any face, and one no library defines",
     "mtllib model.mtl\nusemtl stone\n" kCornersV "f 1/1/1 2/2/2 3/3/3\nusemtl nowhere\n"
     "f 1/1/1 3/3/3 4/4/4\n",
     "newmtl stone\nKd 0.2 0.6 0.4\n", true},
    {"a library that is not there", "mtllib missing.mtl\nusemtl stone\n" kCornersV
                                    "f 1/1/1 2/2/2 3/3/3\n",
     nullptr, true},
    {"three-dimensional texture coordinates, forward references, no line end at the end",
     "vt 0 0 0.5\nvt 1 0 0\nvn 0 0 1\nf 1/1/1 2/2/1 3/1/1\nv 0 0 0\nv 1 0 0\nv 0 1 0", nullptr,
     true},
    {"three-dimensional texture coordinates whose third is 0",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0 0\nvt 1 0 0\nvn 0 0 1\no a\nf 1/1/1 2/2/1 3/1/1\n"
     "vt 1 1 0.5\no b\nf 1/3/1 2/2/1 3/1/1\n",
     nullptr, true},
    {"numbers as assimp reads them",
     "v -0 0.1234567890123456789 1e-3\nv 1.5E+2 -.25 3.\nv +7 123456789012345678 2e1\n"
     "vn 0 0 1\nf 1//1 2//1 3//1\nf 3//1 2//1 1//1\n",
     nullptr, true},
    {"tabs and trailing blanks", "v\t0 0 0  \nv 1\t0 0\nv 0 1 0\t\nvn 0 0 1\n"
                                 "f\t1//1  2//1\t3//1 \n",
     nullptr, true},
    // Refused: each for one reason.
    {"a quad", kCornersV "f 1/1/1 2/2/2 3/3/3 4/4/4\n", nullptr, false},
    {"a face without normals", kCornersV "f 1/1 2/2 3/3\n", nullptr, false},
    {"a face of positions alone", kCornersV "f 1 2 3\n", nullptr, false},
    {"faces of two forms", kCornersV "f 1/1/1 2/2/2 3/3/3\nf 1//1 3//3 4//4\n", nullptr, false},
    {"a line", kCornersV "f 1/1/1 2/2/2 3/3/3\nl 1 2\n", nullptr, false},
    {"a point", kCornersV "f 1/1/1 2/2/2 3/3/3\np 1\n", nullptr, false},
    {"vertex colours", "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nvn 0 0 1\nf 1//1 2//1 3//1\n",
     nullptr, false},
    {"a homogeneous position", "v 0 0 0 2\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n",
     nullptr, false},
    {"a curve", kCornersV "f 1/1/1 2/2/2 3/3/3\ncstype bspline\ndeg 3\ncurv 0 1 1 2 3 4\nend\n",
     nullptr, false},
    {"an unknown statement", kCornersV "f 1/1/1 2/2/2 3/3/3\nmagic 1\n", nullptr, false},
    {"a malformed number", "v 0 0 0\nv 1.2.3 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n",
     nullptr, false},
    {"a number assimp counts apart", "v 0 0 0\nv .5 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n",
     nullptr, false},
    {"not a number", "v 0 0 0\nv nan 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n", nullptr, false},
    {"an index out of range", kCornersV "f 1/1/1 2/2/2 9/3/3\n", nullptr, false},
    {"a relative index before the start", kCornersV "f 1/1/1 2/2/2 -6/3/3\n", nullptr, false},
    {"an index of zero", kCornersV "f 1/1/1 2/2/2 0/3/3\n", nullptr, false},
    {"an index with a plus", kCornersV "f 1/1/1 2/2/2 +3/3/3\n", nullptr, false},
    {"texture coordinates named before there are any",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\nvt 0 0\n", nullptr, false},
    {"a line that starts with a blank", kCornersV " f 1/1/1 2/2/2 3/3/3\nf 1/1/1 2/2/2 4/4/4\n",
     nullptr, false},
    {"a line joined to the next", kCornersV "f 1/1/1 2/2/2 \\\n3/3/3\n", nullptr, false},
    {"a comment after the data", kCornersV "f 1/1/1 2/2/2 3/3/3 # there\n", nullptr, false},
    {"no faces", kCornersV, nullptr, false},
};

// A 2 x 2 image of four colours.
std::vector<uint8_t> brickPng() {
  // Each pixel has its own colour, so a flipped, shifted or channel-swapped texture would show
  // when the images are compared.
  return pngBytes(2, 2, 3, {200, 40, 30, 90, 90, 90, 250, 250, 250, 10, 20, 200});
}

// Holds no state: every case builds its own folder inside the test body.
class PlainObj : public testing::TestWithParam<ObjCase> {};

// Each file is read three ways: by our reader alone, by assimp alone, and by the import that
// chooses between them. Assimp's result is the reference for the other two.
TEST_P(PlainObj, ImportsAsAssimpDoes) {
  const ObjCase& c = GetParam();
  TempDir dir;
  writeText(dir, "model.obj", c.obj);
  // Without an MTL text no file is written, so a case can also show what happens when the library
  // it names is missing.
  if (c.mtl) writeText(dir, "model.mtl", c.mtl);
  dir.write("brick.png", brickPng());
  const std::string path = dir.file("model.obj");
  // Fit and points change together, which covers both values of each in two rounds instead of
  // four.
  for (bool fit : {true, false}) {
    ImportOptions options;
    options.fit = fit;
    options.points = !fit;
    const std::optional<ImportResult> plain = importPlainObjHere(path, options);
    const ImportResult assimp = importModelWithAssimpHere(path, options);
    // Taking or refusing must match the table exactly. Refusing a plain file would still give the
    // right scene through assimp, so only this check notices that the fast path is no longer used.
    ASSERT_EQ(plain.has_value(), c.plain) << c.name;
    // Checked before refused files are left behind: for those, the choosing import must hand over
    // to assimp and give the same result, failures included.
    const ImportResult chosen = importModelHere(path, options);
    EXPECT_EQ(resultDifferenceShown(chosen, assimp), "") << c.name;
    if (!plain) continue;
    EXPECT_TRUE(plain->ok) << plain->error;
    EXPECT_EQ(resultDifferenceShown(*plain, assimp), "") << c.name;
    // From memory, where no other file can be read, the same.
    const std::optional<ImportResult> fromMemory = importPlainObjFromMemoryHere(
        reinterpret_cast<const uint8_t*>(c.obj), std::strlen(c.obj), "model.obj", options);
    // A missing material library is no reason to refuse, so a text taken from disk must be taken
    // from memory too.
    ASSERT_TRUE(fromMemory.has_value());
    // The reference is assimp reading from memory as well. The result from disk would not do,
    // since there the materials and brick.png could be read.
    const ImportResult assimpMemory = importModelFromMemoryWithAssimpHere(
        reinterpret_cast<const uint8_t*>(c.obj), std::strlen(c.obj), "model.obj", options);
    EXPECT_EQ(resultDifferenceShown(*fromMemory, assimpMemory), "") << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainObj, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ObjCase>& info) {
                           // gtest allows only letters, digits and underscores in these names, so
                           // "a quad" becomes a_quad. Names in the table must still differ after
                           // this, since gtest refuses duplicates.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// Random edits of the files our reader takes: whatever of them it still takes must come out
// as assimp reads it (from memory, so that no edit reaches another file).
TEST(PlainObjEdits, WhatIsStillTakenImportsAsAssimpDoes) {
  // Characters that mean something in an OBJ file, so many edits land near the border between what
  // is taken and what is refused.
  constexpr char kPieces[] = "0123456789-./ \t\n\r#fvtngosu";
  // The fixed seed gives the same edits on every run, so a failure can be repeated. All cases draw
  // from this one sequence: adding a plain case to the table changes the edits of those after it.
  std::mt19937 random(26);
  int taken = 0, tried = 0;
  for (const ObjCase& c : kCases) {
    if (!c.plain) continue;
    // Counting tried in the loop's header includes the edits our reader refuses, which leave the
    // body early.
    for (int edit = 0; edit < 60; ++edit, ++tried) {
      std::string text = c.obj;
      // One, two or three changes in turn: edits 0, 1 and 2 make 1, 2 and 3 of them.
      for (int k = 0; k < 1 + edit % 3; ++k) {
        // An edit overwrites or inserts but never removes, so the text can't become empty and the
        // remainder is always defined.
        const size_t at = random() % text.size();
        // The size of the array includes the closing zero byte; taking 1 off keeps it from being
        // drawn.
        const char piece = kPieces[random() % (sizeof kPieces - 1)];
        if (random() % 2) text[at] = piece;
        else text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), piece);
      }
      // Taken only after the last edit, because an insertion may move the string's storage.
      const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
      const std::optional<ImportResult> plain =
          importPlainObjFromMemoryHere(bytes, text.size(), "model.obj", {});
      if (!plain) continue;
      ++taken;
      EXPECT_EQ(resultDifferenceShown(*plain, importModelFromMemoryWithAssimpHere(
                                            bytes, text.size(), "model.obj", {})),
                "")
          << c.name << ", edited:\n"
          << text;
    }
  }
  std::printf("our reader took %d of %d edited files\n", taken, tried);
  // If our reader refused every edited file, no comparison would run and the test would pass
  // without showing anything.
  EXPECT_GT(taken, 0);
}

// A model large enough to be read in several parts at once, with runs of faces, objects and
// materials and relative indices crossing the parts' borders.
std::string largeObj(int rows) {
  // Builds a grid of (rows + 1) x (rows + 1) vertices and two triangles for each of its rows x
  // rows cells. Every vertex writes one v, one vt and one vn, so a single number serves as all
  // three indices of a corner.
  std::string s = "mtllib model.mtl\n";
  char line[160];
  for (int r = 0; r <= rows; ++r)
    for (int k = 0; k <= rows; ++k) {
      std::snprintf(line, sizeof line, "v %.6f %.6f %.4f\nvt %.5f %.5f\nvn %.3f 1 0.5\n",
                    k * 0.37, r * 0.21, (k * r % 17) * 0.01, k / double(rows), r / double(rows),
                    (k % 5) * 0.1);
      s += line;
    }
  const int w = rows + 1;
  for (int r = 0; r < rows; ++r) {
    // A new object line comes every 50 rows but its number changes every 100: rows 0 and 50 both
    // write strip0, so the same name also appears twice in a row.
    if (r % 50 == 0) s += "o strip" + std::to_string(r / 100) + "\n";
    // The material changes every 30 rows: brick at 0, stone at 30, brick at 60. This is out of
    // step with the objects, so materials also change in the middle of one.
    if (r % 30 == 0) s += r % 60 ? "usemtl stone\n" : "usemtl brick\n";
    for (int k = 0; k < rows; ++k) {
      // Corners of one cell, counted from 1 as OBJ does: a and b on this row, c and d above them
      // on the next. With rows = 260, the cell at r = 1, k = 0 has a = 262, b = 263, c = 523 and d
      // = 524.
      const int a = r * w + k + 1, b = a + 1, c = a + w, d = c + 1;
      if ((r + k) % 3 == 0) {
        // Relative to the vertices so far: all of them stand before the faces.
        const int n = w * w;
        // Only the first corner is relative. With rows = 260, n is 68121, so a = 262 is written as
        // -67860, and 68121 + 1 - 67860 gives 262 again. A reader working in parts must know the
        // count of all vertices before its part to resolve it.
        std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a - n - 1, a - n - 1,
                      a - n - 1, b, b, b, d, d, d);
      } else {
        std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, d, d,
                      d);
      }
      s += line;
      // The cell's second triangle shares the diagonal from a to d with the first and keeps the
      // same winding.
      std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, d, d, d, c, c, c);
      s += line;
    }
  }
  return s;
}

TEST(PlainObjLarge, ReadInPartsAsAssimpReadsIt) {
  TempDir dir;
  writeText(dir, "model.obj", largeObj(260));
  writeText(dir, "model.mtl",
            "newmtl brick\nKd 1 1 1\nmap_Kd brick.png\n\nnewmtl stone\nKd 0.2 0.6 0.4\n");
  dir.write("brick.png", brickPng());
  const std::optional<ImportResult> plain = importPlainObjHere(dir.file("model.obj"), {});
  ASSERT_TRUE(plain.has_value());
  ASSERT_TRUE(plain->ok) << plain->error;
  // Two triangles for each cell and three vertices for each triangle, 405600 in all: corners
  // shared in the file are separate vertices in the result.
  EXPECT_EQ(plain->geometry.vertexCount, 3 * 2 * 260 * 260);
  EXPECT_EQ(resultDifferenceShown(*plain, importModelWithAssimpHere(dir.file("model.obj"), {})),
            "");
}

// One mesh whose corners each name one index for all they have: the meshes share the file's
// arrays rather than a vertex for each corner, which must make the same scene.
TEST(PlainObjLarge, OneMeshOfSharedCornersAsAssimpReadsIt) {
  std::string text = largeObj(120);
  std::string plain;
  // Relies on every line ending in a newline, as largeObj writes them; without the last one, find
  // would return npos and the step to the next line would wrap round to 0.
  for (size_t at = 0, next; at < text.size(); at = next + 1) {
    next = text.find('\n', at);
    const std::string line = text.substr(at, next - at);
    // Keeps v, vt, vn and f lines and drops mtllib, o and usemtl, which leaves a single mesh
    // without materials. As no vertex line is lost, the relative indices still point to the same
    // corners.
    if (line[0] == 'v' || line[0] == 'f') plain += line + "\n";
  }
  TempDir dir;
  writeText(dir, "model.obj", plain);
  const std::optional<ImportResult> taken = importPlainObjHere(dir.file("model.obj"), {});
  ASSERT_TRUE(taken.has_value());
  ASSERT_TRUE(taken->ok) << taken->error;
  EXPECT_EQ(resultDifference(*taken, importModelWithAssimpHere(dir.file("model.obj"), {})), "");
}

// The sample models of Debian's assimp-testmodels that our reader takes come out as assimp's.
TEST(PlainObjSamples, ImportAsAssimpDoes) {
  const std::string folder = "/usr/share/assimp/models/OBJ";
  const platform::FolderListing listing = platform::listFolder(folder);
  // An empty listing leads to a skip, since there would be nothing to compare.
  if (listing.files.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
  int taken = 0;
  for (const std::string& file : listing.files) {
    const std::string path = platform::joinPath(folder, file);
    const std::optional<ImportResult> plain = importPlainObjHere(path, {});
    // A refusal is no failure here: the samples also hold files outside the plain subset, and
    // those are left to assimp.
    if (!plain) continue;
    ++taken;
    EXPECT_EQ(resultDifferenceShown(*plain, importModelWithAssimpHere(path, {})), "") << file;
  }
  // The count is printed but not checked, because which samples are there depends on the installed
  // package.
  std::printf("our reader took %d of %zu sample files\n", taken, listing.files.size());
}

}  // namespace
