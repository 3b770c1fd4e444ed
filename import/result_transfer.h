// How an import's result crosses from the helper that made it to the parent: one shared file (a
// header, the scene's arrays each from a page boundary, then the rest -- outcome, error,
// warnings, slot images -- as length-prefixed fields; kept in pieces that the parent maps end to
// end as one region) and the messages on the helper's pipe (progress, the size of a compact
// scene, then the report that the file is whole). The arrays are the scene's own six, which the
// parent takes over without a copy, or, for triangles whose corners all have normals, a compact
// scene's: the distinct vertices and the corners that name them, a sixth of the bytes for a
// mesh whose triangles share their corners, which the parent lays out in arrays it made ready
// while the helper worked (a fresh shared page costs both processes more than the parent's
// writing of a ready one). The parent seals the file before it reads a byte of it, and checks
// every count and length against the bytes really there before it allocates or trusts
// anything.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "import/model_import.h"
#include "import/scene_reserve.h"
#include "platform/child_process.h"

// Vertices, normals, colours, texture coordinates, texture slots, the batch table.
inline constexpr int kSceneArrays = 6;

// The pieces the shared file is kept in: the header's page, then each array in up to
// kPiecesPerArray, so that the threads filling an array's parts at once add pages to files
// of their own.
inline constexpr int kPiecesPerArray = 16;
inline constexpr int kResultPieces = 1 + kSceneArrays * kPiecesPerArray;

// A compact scene's arrays: positions, normals, texture coordinates, corners, the batch table.
inline constexpr int kCompactArrays = 5;

// Where a scene of N vertices lies in the shared file: its six arrays, or a compact scene's
// five.
struct SharedSceneLayout {
  int arrays = kSceneArrays;
  uint64_t offset[kSceneArrays] = {};
  uint64_t bytes[kSceneArrays] = {};
  uint64_t end = 0;  // a page boundary: the first byte after the arrays
};

SharedSceneLayout sharedSceneLayout(int32_t vertexCount, size_t pageBytes);
// The same for a compact scene of `uniqueCount` distinct vertices; `end` is 0 when it would
// not fit in 64 bits.
SharedSceneLayout sharedCompactLayout(uint64_t uniqueCount, int32_t vertexCount,
                                      size_t pageBytes);

// Where each of `pieces` pieces of a file laid out as `at` ends: the header's page alone, then
// each array cut into equal runs of whole pages, as many as `pieces` allows (at most
// kPiecesPerArray).
std::vector<uint64_t> sharedPieceEnds(const SharedSceneLayout& at, size_t pageBytes, int pieces);

// The child's side: zeroed arrays for N vertices mapped from `file`, laid out to hold them in as
// many of its pieces as it has (an empty scene when it cannot).
SceneGeometry mapSceneArrays(platform::SharedFile& file, int32_t vertexCount);
// The same for a compact scene.
CompactScene mapCompactArrays(platform::SharedFile& file, int64_t uniqueCount, int32_t vertexCount);

// The child's side: everything but the arrays, and the header last; false when it cannot.
// The arrays' mappings must be dropped before the report is sent: a file still mapped for
// writing cannot be sealed, and the parent then waits for the child's end.
bool writeSharedResult(platform::SharedFile& file, const ImportResult& result);

// The messages on the helper's pipe: records of kImportMessageBytes.
inline constexpr size_t kImportMessageBytes = 8;
using ImportMessage = std::array<uint8_t, kImportMessageBytes>;
// The fraction of the import done, 0 to 1.
ImportMessage progressMessage(float fraction);
// The shared file is whole: the last message.
ImportMessage reportMessage();
// The scene the parent will lay out holds N vertices: sent, at most once, before a compact
// result is written, so that the parent can make its arrays ready meanwhile.
ImportMessage sizeMessage(int32_t vertexCount);

// The parent's reading of the messages as they arrive, a chunk at a time.
class ImportMessages {
 public:
  platform::ChildHeard take(const uint8_t* bytes, size_t size);
  float progress() const { return progress_; }
  // The vertices the helper said its scene holds; 0 until it says so.
  int32_t vertexCount() const { return vertexCount_; }
  // Every byte heard, for readResultBytes.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t read_ = 0;  // bytes of whole records taken
  float progress_ = 0.0f;
  int32_t vertexCount_ = 0;
  platform::ChildHeard heard_ = platform::ChildHeard::kGoOn;
};

// Why `messages` are not what a helper that finished says (progress records and at most one
// size record, then exactly one report, last); empty when they are.
std::string messagesProblem(const uint8_t* messages, size_t size);

// The parent's side: seals `file` (no process can change it from then on), maps it and reads
// it through readResultBytes, its arrays taken over without a copy or, for a compact result,
// laid out in the arrays `reserve` made ready (when it is given); `messages` are all the
// helper said. Not ok, with "NAME: the importer gave a malformed result (why)", when they do
// not hold one.
ImportResult readSharedResult(platform::SharedFile& file, const std::vector<uint8_t>& messages,
                              const std::string& name, SceneReserve* reserve = nullptr);

// What the parent knows of a result besides the file's bytes: the bytes the file really holds
// (a sparse file holds fewer than its length) and all the helper said on its pipe.
struct ResultWitness {
  uint64_t storedBytes = 0;
  const uint8_t* messages = nullptr;
  size_t messageBytes = 0;
};

// The arrays of this process's own that a compact result of N vertices is laid out in; an empty
// scene when they cannot be had.
using OwnArrays = std::function<SceneGeometry(int32_t vertexCount)>;

// The arrays of a scene of N vertices at the places `layout` gives; an empty scene when they
// cannot be had.
using ResultArrays =
    std::function<SceneGeometry(int32_t vertexCount, const SharedSceneLayout& layout)>;

// The parent's reading of a result from the `size` bytes of the shared file at `file`, laid out
// in pages of `pageBytes`: the helper's messages, the header, the fields, then the arrays from
// `arrays` and their batch table, every count and length checked against the bytes there are
// (and those `witness` says are stored). A compact scene is read from the file and laid out in
// arrays of the result's own, every corner checked, and `arrays` is not asked. A pure function
// of the bytes but for `arrays`; what it allocates is bounded by `size`; `arrays` is asked only
// for arrays that lie inside the file.
ImportResult readResultBytes(const uint8_t* file, size_t size, size_t pageBytes,
                             const ResultWitness& witness, const std::string& name,
                             const ResultArrays& arrays, const OwnArrays& own = allocateScene);

// A scene of N vertices whose six arrays are at `at` (vertices, normals, colours, texture
// coordinates, texture slots, batches), each handed to `release` with the array; empty when
// any is missing.
SceneGeometry adoptSceneArrays(void* const (&at)[kSceneArrays], int32_t vertexCount,
                               void (*release)(void* data, size_t bytes));

// The whole shared file a child would leave for `result`, its arrays (or its compact scene's)
// copied in: for tests and the fuzz target's seeds.
std::vector<uint8_t> encodeSharedResult(const ImportResult& result, size_t pageBytes);

// The fields after the arrays, as bytes and back. Decoding checks every count, length and slot
// and returns why the bytes are not a result; empty when they are.
std::vector<uint8_t> encodeResultFields(const ImportResult& result);
std::string decodeResultFields(const uint8_t* data, size_t size, ImportResult& out);

// Why the batch table of `scene` cannot be drawn from its arrays: runs that leave the vertices,
// overlap, leave gaps or name a slot outside the texture table. Empty when it can.
std::string batchTableProblem(const SceneGeometry& scene);
