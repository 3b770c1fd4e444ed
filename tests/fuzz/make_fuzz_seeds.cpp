// Writes the seed inputs of tests/corpus/result/, cache/ and text/ (run once by hand; the files
// are kept):
//   build-fuzz/bin/make_fuzz_seeds tests/corpus
// A result seed is the whole shared file a child leaves for a small result, in pages of
// kResultFuzzPage; a cache seed a kept texture for the cache target's image; a text seed the
// parser's number and its text.
#include <cstdio>
#include <string>

#include "import/model_import.h"
#include "scene/texture_cache.h"
#include "tests/fuzz/fuzz_entries.h"

namespace {

// A scene of `n` vertices whose slots are `slots`, one per triangle, with its batches built.
ImportResult scene(int32_t n, const std::vector<int32_t>& slots) {
  ImportResult r;
  r.ok = true;
  r.geometry = allocateScene(n);
  for (int32_t i = 0; i < n; ++i) {
    r.geometry.vertices[i] = {static_cast<float>(i), 1.0f, -2.0f};
    r.geometry.normals[i] = {0.0f, 1.0f, 0.0f};
    r.geometry.texCoords[i] = {0.5f, 0.25f, 0.0f};
    r.geometry.textureIds[i] = slots[static_cast<size_t>(i / 3)];
  }
  buildBatches(r.geometry);
  return r;
}

bool writeSeed(const std::string& folder, const std::string& name,
               const std::vector<uint8_t>& bytes) {
  const std::string path = folder + "/seed-" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f) std::fclose(f);
  if (!ok) std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", path.c_str());
  return ok;
}

bool writeResultSeeds(const std::string& folder) {
  ImportResult one = scene(3, {0});
  one.images.push_back(patternedSlotImage(0, 1, 1, 3));

  ImportResult two = scene(9, {1, 1, 4});
  two.warnings = {"in.obj: slot 1 holds one texture, brick.png, for 2 materials", "in.obj: two"};
  two.images.push_back(patternedSlotImage(1, 2, 2, 4));
  two.images.push_back(patternedSlotImage(4, 3, 1, 3));
  two.images.back().materials = {"tile", "roof"};

  // A triangle and two points, each in a batch of its own, with messages that arrive a record
  // at a time.
  ImportResult points = scene(5, {0, 3});
  points.geometry.pointCount = 2;
  points.warnings = {"in.obj: 2 points"};
  points.images.push_back(patternedSlotImage(0, 4, 4, 4));
  points.images.push_back(patternedSlotImage(3, 2, 3, 3));
  points.images.back().materials = {};
  std::vector<uint8_t> pointsInput = packResultInput(points, {progressMessage(0.5f)});
  pointsInput[2] = static_cast<uint8_t>(kImportMessageBytes);

  ImportResult larger = scene(6, {5, 7});
  larger.images.push_back(patternedSlotImage(5, 1, 1, 3));
  larger.images.push_back(patternedSlotImage(7, 16, 16, 4));

  // A compact scene: distinct vertices and the corners that name them, with a size record.
  ImportResult compact;
  compact.ok = true;
  compact.compact = stripCompactScene({0, 2, 2, 6});
  compact.images.push_back(patternedSlotImage(2, 2, 1, 3));

  ImportResult failed;
  failed.error = "in.obj: no faces to import";
  failed.warnings = {"in.obj: a warning"};

  return writeSeed(folder, "one-triangle", packResultInput(one)) &&
         writeSeed(folder, "two-batches",
                   packResultInput(two, {progressMessage(0.25f), progressMessage(0.75f)})) &&
         writeSeed(folder, "failed-import", packResultInput(failed)) &&
         writeSeed(folder, "points", pointsInput) &&
         writeSeed(folder, "larger-image", packResultInput(larger)) &&
         writeSeed(folder, "no-images", packResultInput(scene(6, {2, 2}))) &&
         writeSeed(folder, "compact", packResultInput(compact, {sizeMessage(12)}));
}

bool writeCacheSeeds(const std::string& folder) {
  constexpr uint32_t kDxt1 = 0x83F0, kDxt5 = 0x83F3;
  std::vector<uint8_t> cut = encodeCompressedTexture(cacheFuzzKey(), countingChain(kDxt1, 8, 4));
  cut.resize(cut.size() - 5);
  return writeSeed(folder, "dxt1-8x4",
                   encodeCompressedTexture(cacheFuzzKey(), countingChain(kDxt1, 8, 4))) &&
         writeSeed(folder, "dxt5-8x4",
                   encodeCompressedTexture(cacheFuzzKey(), countingChain(kDxt5, 8, 4))) &&
         writeSeed(folder, "dxt1-other-sides",
                   encodeCompressedTexture(cacheFuzzKey(), countingChain(kDxt1, 16, 16))) &&
         writeSeed(folder, "other-key",
                   encodeCompressedTexture(cacheFuzzKey() + 1, countingChain(kDxt1, 8, 4))) &&
         writeSeed(folder, "cut-short", cut);
}

std::vector<uint8_t> text(uint8_t parser, const std::string& s) {
  std::vector<uint8_t> out{parser};
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

bool writeTextSeeds(const std::string& folder) {
  using namespace std::string_literals;
  return writeSeed(folder, "command-line",
                   text(0,
                        "--size\0"s
                        "640x480\0--output=a.png\0scene"s)) &&
         writeSeed(folder, "command-line-joined", text(0, "--size=16384x1\0--\0-path"s)) &&
         writeSeed(folder, "uri-list",
                   text(1,
                        "# from a file manager\r\nfile:///home/user/a%20b.obj\r\n"
                        "file://localhost/tmp/x.glb\r\nfile://other/c\r\n/abs/path\n")) &&
         writeSeed(folder, "user-dirs",
                   text(2,
                        "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                        "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n  XDG_PICTURES_DIR=/srv/p\\ q # x\n"
                        "XDG_PICTURES_DIR=\"${HOME}\"\nXDG_PICTURES_DIR=\"\\$HOME/x\"\n"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS-FOLDER\n");
    return 2;
  }
  const std::string corpus = argv[1];
  const bool ok = writeResultSeeds(corpus + "/result") && writeCacheSeeds(corpus + "/cache") &&
                  writeTextSeeds(corpus + "/text");
  return ok ? 0 : 1;
}
