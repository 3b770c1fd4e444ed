/*
 * Builds a text report on a scene by running the viewer's own geometry loading and texture
 * judging, then comparing file lengths with the vertex count. describeScene drives it: the
 * geometry comes first because its vertex count is the yardstick for the data files, and the
 * batches come before the textures because they decide which slots are drawn. The describe helpers
 * share one Report, which holds running lines and problems apart until finish() joins them. Only
 * problem() raises the count, so a remark made with line() alone leaves the scene sound.
 */
#include "tools/scene_info.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>

#include "platform/files.h"
#include "scene/texture_slots.h"
#include "scene/tga.h"

namespace {

// Writes into a fixed buffer, so a result longer than 1023 characters is cut there. The returned
// string owns its text: the c_str() of a nested call stays valid until the end of the full
// expression, which the nested calls below depend on.
std::string format(const char* pattern, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  return buffer;
}

// Lines keep the order in which they are added, while problems wait in their own list, so a helper
// may raise one in the middle of its description and it still ends up in the closing section.
class Report {
 public:
  void line(const std::string& text) { text_ += text + "\n"; }
  void problem(const std::string& text) { problems_.push_back(text); }
  // Appends to the text gathered so far, so it belongs after the last line() and problem(); a
  // second call would add the closing section again.
  SceneReport finish() {
    if (problems_.empty()) {
      line("Sound: the viewer will show this scene as it stands.");
    } else {
      line(format("Problems (%zu):", problems_.size()));
      for (const std::string& p : problems_) line("  - " + p);
    }
    return {text_, static_cast<int>(problems_.size())};
  }

 private:
  std::string text_;
  std::vector<std::string> problems_;
};

// What a vertex takes from a file it lacks bytes for.
constexpr const char* kZeroMeaning[kGeometryFileCount] = {
    "position (0, 0, 0)", "normal (0, 0, 0), black when lit", "colour (0, 0, 0, 0)",
    "texture coordinates (0, 0)", "texture slot 0"};

std::string slotName(int32_t slot) {
  // Slot numbers come from the scene's data and can be any 32-bit value, so the range is tested
  // before a file name is asked for. The wording below spells out 0-255 and has to change along
  // with kTextureSlots.
  if (slot >= 0 && slot < kTextureSlots)
    return format("%d (%s)", slot, textureFileName(slot).c_str());
  return format("%d (outside 0-255)", slot);
}

void describeVertexFile(Report& r, int64_t length, int32_t n, const std::string& problem) {
  const char* name = kGeometryFileNames[kVerticesFile];
  // With no usable vertex count, the reason handed back by loadSceneGeometry serves both as the
  // line and as the problem, and the length checks are skipped.
  if (n <= 0) {
    r.line(format("%-14s %s", name, problem.c_str()));
    r.problem(std::string(name) + ": " + problem + ": the viewer draws nothing.");
    return;
  }
  r.line(format("%-14s %lld bytes: %d vertices, %d triangles", name, static_cast<long long>(length),
                n, n / 3));
  // The count may have been rounded either way, so both directions are handled. With 12-byte
  // records, 40 bytes taken as 3 vertices exceed the expected 36 by 4, which are ignored; 46 bytes
  // taken as 4 vertices fall 2 short of 48.
  const int64_t expected = int64_t{n} * kGeometryRecordBytes[kVerticesFile];
  if (length != expected) {
    const long long off = static_cast<long long>(length % kGeometryRecordBytes[kVerticesFile]);
    r.problem(
        format("%s: %lld bytes is not a multiple of 12: the viewer rounds to %d vertices, "
               "%s",
               name, static_cast<long long>(length), n,
               length > expected ? format("and ignores the last %lld bytes.", off).c_str()
                                 : format("and the last vertex lacks %lld bytes, read as zero.",
                                          static_cast<long long>(expected - length))
                                       .c_str()));
  }
  // With 10 vertices, 10 / 3 gives 3 triangles and 10 % 3 leaves 1 vertex over.
  if (n % 3 != 0)
    r.problem(
        format("%d vertices is not a multiple of 3: the last %d form no triangle and are "
               "not drawn.",
               n, n % 3));
}

void describeDataFile(Report& r, GeometryFile file, int64_t length, int32_t n) {
  const char* name = kGeometryFileNames[file];
  const int record = kGeometryRecordBytes[file];
  const int64_t expected = int64_t{n} * record;
  // The colours are read and then painted white, so their file cannot spoil the scene.
  const bool harmless = file == kColorsFile;
  const std::string aside = harmless ? "; harmless, the viewer paints every vertex white" : "";
  // A negative length means the file is missing. An empty file has length 0 and goes on to the
  // short case below, where the affected vertices run from 0 to n - 1.
  if (length < 0) {
    r.line(
        format("%-14s missing: every vertex gets %s%s", name, kZeroMeaning[file], aside.c_str()));
    if (!harmless)
      r.problem(format("%s is missing: every vertex gets %s.", name, kZeroMeaning[file]));
    return;
  }
  if (length == expected) {
    r.line(format("%-14s %lld bytes: as expected (%d bytes a vertex)%s", name,
                  static_cast<long long>(length), record, aside.c_str()));
    return;
  }
  if (length < expected) {
    // Rounds down, so a vertex with only part of its bytes counts among the affected ones. With
    // 8-byte records, 6 vertices need 48 bytes; a file of 20 covers 2 completely, and vertices 2
    // to 5 are named.
    const int64_t whole = length / record;  // vertices the file covers completely
    r.line(format("%-14s %lld bytes: short by %lld; vertices %lld to %d get %s%s", name,
                  static_cast<long long>(length), static_cast<long long>(expected - length),
                  static_cast<long long>(whole), n - 1, kZeroMeaning[file], aside.c_str()));
    if (!harmless)
      r.problem(format("%s is %lld bytes short of %lld: vertices %lld to %d get %s.", name,
                       static_cast<long long>(expected - length), static_cast<long long>(expected),
                       static_cast<long long>(whole), n - 1, kZeroMeaning[file]));
    return;
  }
  r.line(format("%-14s %lld bytes: %lld more than %d vertices need, ignored%s", name,
                static_cast<long long>(length), static_cast<long long>(length - expected), n,
                aside.c_str()));
  if (harmless) return;
  // Tested before the general case to give a more useful message: 6 vertices need 48 bytes, and
  // exactly 72 points to three floats a vertex instead of two.
  if (file == kTexCoordsFile && length == int64_t{n} * 12) {
    r.problem(
        format("%s holds 12 bytes a vertex, but the viewer reads (u, v) pairs of 8 bytes: "
               "the texture coordinates come out scrambled.",
               name));
  } else {
    r.problem(
        format("%s is longer than %d vertices need (%lld bytes, not %lld): it does not "
               "match Vertices.sng.",
               name, n, static_cast<long long>(length), static_cast<long long>(expected)));
  }
}

void describeBatches(Report& r, const SceneGeometry& scene) {
  const DrawBatch* b = scene.batches.data();
  r.line(format("Batches: %d", scene.batchCount));
  std::map<int32_t, std::pair<int, int64_t>> perSlot;  // batches and vertices per slot
  int cut = 0;
  // Real batches are numbered from 1 to batchCount. Entry 0 holds the vertices ahead of the first
  // batch, so it stays out of the list and the per-slot totals and is looked at separately below.
  for (int32_t k = 1; k <= scene.batchCount; ++k) {
    if (k <= kListedBatches || scene.batchCount <= kListedBatches)
      r.line(format("  %d: first %d, count %d, slot %s", k, b[k].first, b[k].count,
                    slotName(b[k].texture).c_str()));
    auto& s = perSlot[b[k].texture];
    s.first += 1;
    s.second += b[k].count;
    // Counts batches, not spoiled triangles: a batch of 4 vertices from 0 followed by one of 2
    // from vertex 4 split a single triangle but add 2 here.
    if (b[k].first % 3 != 0 || b[k].count % 3 != 0) ++cut;
  }
  // Past the limit, the first 16 stay listed and totals by slot follow, in ascending slot order
  // because perSlot is a sorted map.
  if (scene.batchCount > kListedBatches) {
    r.line(format("  ... and %d more", scene.batchCount - kListedBatches));
    for (const auto& [slot, s] : perSlot)
      r.line(format("  slot %s: %d batches, %lld vertices", slotName(slot).c_str(), s.first,
                    static_cast<long long>(s.second)));
  }
  if (b[0].count > 0)
    r.problem(format("The first %d vertices carry slot -1 and are never drawn.", b[0].count));
  if (cut > 0)
    r.problem(
        format("%d batches start or end inside a triangle (their first or count is not a "
               "multiple of 3): the slot changes within a triangle, so triangles there are "
               "lost or drawn from the wrong corners.",
               cut));
  // More batches than distinct slots means some slot comes back after another. Slots 0, 1, 0, 1
  // make 4 batches where 2 would do. This is advice about speed, not a problem, so it does not
  // affect the count.
  if (scene.batchCount > static_cast<int32_t>(perSlot.size()) && perSlot.size() <= 3)
    r.line(format("  (grouping the vertices by slot would need only %zu batches)", perSlot.size()));
  for (const auto& [slot, s] : perSlot) {
    if (slot >= 0 && slot < kTextureSlots) continue;
    r.problem(
        format("%lld vertices use slot %s: the texture table has slots 0 to 255 only, so they "
               "are drawn untextured (white).",
               static_cast<long long>(s.second), slotName(slot).c_str()));
  }
}

bool powerOfTwo(int v) {
  // Subtracting 1 flips the lowest set bit and those below it, so the AND is zero only for a
  // single set bit: 64 & 63 is 0, but 96 & 95 is 64. The first test keeps out 0, which would pass
  // the second.
  return v > 0 && (v & (v - 1)) == 0;
}

// Where the lines under a texture's first line start.
constexpr const char* kIndent = "           ";

// The header line of a texture file the viewer reads: its size, depth, type and layout.
std::string headerText(const TextureFile& file) {
  TgaHeader h;
  // Bytes that do not yield a header still get a line, with the file length alone.
  if (!readTgaHeader(file.bytes.data(), file.bytes.size(), h))
    return format("%lld bytes", static_cast<long long>(file.length));
  const bool top = (h.descriptor & kTgaTopOrigin) != 0;
  const bool right = (h.descriptor & kTgaRightOrigin) != 0;
  return format("%d x %d, %d bits, type %d%s, origin %s-%s, %lld bytes", h.width, h.height,
                h.pixelDepth, h.imageType, tgaRunLength(h) ? " (run-length)" : "",
                top ? "top" : "bottom", right ? "right" : "left",
                static_cast<long long>(file.length));
}

void describeTexture(Report& r, int32_t slot, const std::string& path, const TextureFile& file,
                     bool used) {
  const std::string name = textureFileName(slot);
  const std::string untextured = format("slot %d is drawn untextured (white)", slot);
  const std::string lead = format("  slot %-3d ", slot);
  const TextureVerdict verdict = judgeTextureFile(path, file);
  const bool loads = verdict.parse.outcome == TgaOutcome::kImage;
  if (file.state == TextureFile::State::kMissing) {
    r.line(format("%s%-11s missing", lead.c_str(), name.c_str()));
  } else if (file.state == TextureFile::State::kUnreadable) {
    r.line(format("%s%-11s cannot be read: %s", lead.c_str(), name.c_str(), file.error.c_str()));
  } else {
    r.line(format("%s%-11s %s", lead.c_str(), name.c_str(), headerText(file).c_str()));
    if (loads) {
      const TextureImage& image = verdict.parse.image;
      // The decoded image no longer shows that it was grey, so the image type is taken from byte 2
      // of the file, after checking that the file reaches that far.
      const bool grey = image.bytesPerPixel == 3 && file.bytes.size() > 2 &&
                        (file.bytes[2] == kTgaGrey || file.bytes[2] == kTgaRunLengthGrey);
      r.line(format("%sloads as %s%s%s", kIndent, image.bytesPerPixel == 3 ? "BGR" : "BGRA",
                    grey ? " (grey widened to colour)" : "",
                    powerOfTwo(image.width) && powerOfTwo(image.height)
                        ? ""
                        : "; GLU scales it to powers of two"));
    } else {
      r.line(format("%snot loaded: %s", kIndent, verdict.parse.reason.c_str()));
    }
  }
  // Returns before the log is turned into problems: a bad texture that no batch draws is described
  // but does not make the scene unsound.
  if (!used) {
    r.line(std::string(kIndent) + (verdict.log.empty()
                                       ? "drawn by no batch"
                                       : "drawn by no batch; the viewer still logs it"));
    return;
  }
  // Each log line counts as one problem, even for a texture that loads; the untextured remark is
  // added only when it does not.
  for (const std::string& line : verdict.log)
    r.problem(format("%s: the viewer logs \"%s\"%s.", name.c_str(), line.c_str(),
                     loads ? "" : (" and " + untextured).c_str()));
}

}  // namespace

SceneReport describeScene(const GeometrySource& geometry, const TextureReader& readTexture,
                          const std::string& folder) {
  Report r;
  std::string problem;
  const SceneGeometry scene = loadSceneGeometry(geometry, problem);
  const int32_t n = scene.vertexCount;
  describeVertexFile(r, geometry.length(kVerticesFile), n, problem);
  std::set<int32_t> used;
  // Without vertices there is nothing to measure the other files against. The textures are still
  // described, each as drawn by no batch because the set of used slots stays empty.
  if (n > 0) {
    for (int f = kNormalsFile; f < kGeometryFileCount; ++f)
      describeDataFile(r, static_cast<GeometryFile>(f),
                       geometry.length(static_cast<GeometryFile>(f)), n);
    describeBatches(r, scene);
    for (int32_t k = 1; k <= scene.batchCount; ++k) used.insert(scene.batches[k].texture);
  }
  r.line("Textures:");
  // The slots the viewer loads, in the order it loads them.
  std::vector<int32_t> slots = namedTextureSlots();
  for (const int32_t slot : numberedSlotsUsed(scene)) slots.push_back(slot);
  for (const int32_t slot : slots) {
    const std::string name = textureFileName(slot);
    const std::string path = folder.empty() ? name : platform::joinPath(folder, name);
    describeTexture(r, slot, path, readTexture(path), used.count(slot) > 0);
  }
  return r.finish();
}

SceneReport describeSceneFolder(const std::string& folder) {
  const TextureReader read = [](const std::string& path) { return readTextureFile(path); };
  SceneReport report = describeScene(folderSource(folder), read, folder);
  // The heading goes in front after the report is finished, so the problem count is untouched. The
  // folder name is inserted as given; info() makes the lines printable.
  report.text = "Scene in " + folder + "\n" + report.text;
  return report;
}
