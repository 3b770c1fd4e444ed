// Writes the seed inputs of tests/corpus/result/ (run once by hand; the files are kept):
//   build-fuzz/bin/make_result_seeds tests/corpus/result
// Each is the whole shared file a child leaves for a small result, in pages of kResultFuzzPage.
#include <cstdio>
#include <string>

#include "import/model_import.h"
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

bool writeSeed(const std::string& folder, const std::string& name, const ImportResult& r) {
  const std::vector<uint8_t> bytes = packResultInput(r);
  const std::string path = folder + "/seed-" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f) std::fclose(f);
  if (!ok) std::fprintf(stderr, "make_result_seeds: cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_result_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  ImportResult one = scene(3, {0});
  one.images.push_back(patternedSlotImage(0, 1, 1, 3));

  ImportResult two = scene(9, {1, 1, 4});
  two.warnings = {"in.obj: slot 1 holds one texture, brick.png, for 2 materials", "in.obj: two"};
  two.images.push_back(patternedSlotImage(1, 2, 2, 4));
  two.images.push_back(patternedSlotImage(4, 3, 1, 3));
  two.images.back().materials = {"tile", "roof"};

  ImportResult failed;
  failed.error = "in.obj: no faces to import";
  failed.warnings = {"in.obj: a warning"};

  const bool ok = writeSeed(folder, "one-triangle", one) && writeSeed(folder, "two-batches", two) &&
                  writeSeed(folder, "failed-import", failed) &&
                  writeSeed(folder, "no-images", scene(6, {2, 2}));
  return ok ? 0 : 1;
}
