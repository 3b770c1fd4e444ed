// How an import's result crosses from the child that made it to the parent, through one
// shared file and without a copy of the arrays: a header, the scene's six arrays each from a
// page boundary, then the rest (outcome, error, warnings, slot images) as length-prefixed
// fields. The parent checks every count and length before it trusts any of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "import/model_import.h"
#include "platform/child_process.h"

// Vertices, normals, colours, texture coordinates, texture slots, the batch table.
inline constexpr int kSceneArrays = 6;

// Where a scene of N vertices lies in the shared file.
struct SharedSceneLayout {
  uint64_t offset[kSceneArrays] = {};
  uint64_t bytes[kSceneArrays] = {};
  uint64_t end = 0;  // a page boundary: the first byte after the arrays
};

SharedSceneLayout sharedSceneLayout(int32_t vertexCount, size_t pageBytes);

// The child's side: zeroed arrays for N vertices mapped from `file`, grown to hold them (an
// empty scene when it cannot).
SceneGeometry mapSceneArrays(platform::SharedFile& file, int32_t vertexCount);

// The child's side: everything but the arrays, and the header last; false when it cannot.
bool writeSharedResult(platform::SharedFile& file, const ImportResult& result);

// The parent's side: the result the child left in `file`; not ok, with "NAME: the importer
// gave a malformed result (why)", when the bytes do not hold one. Reads the file through
// readResultBytes, its arrays mapped where the layout puts them.
ImportResult readSharedResult(const platform::SharedFile& file, const std::string& name);

// The arrays of a scene of N vertices at the places `layout` gives; an empty scene when they
// cannot be had.
using ResultArrays =
    std::function<SceneGeometry(int32_t vertexCount, const SharedSceneLayout& layout)>;

// The parent's reading of a result from the `size` bytes of the shared file at `file`, laid out
// in pages of `pageBytes`: the header, the fields, then the arrays from `arrays` and their batch
// table, every count and length checked against the bytes there are. A pure function of the
// bytes but for `arrays`; what it allocates is bounded by `size`.
ImportResult readResultBytes(const uint8_t* file, size_t size, size_t pageBytes,
                             const std::string& name, const ResultArrays& arrays);

// A scene of N vertices whose six arrays are at `at` (vertices, normals, colours, texture
// coordinates, texture slots, batches), each handed to `release` with the array; empty when
// any is missing.
SceneGeometry adoptSceneArrays(void* const (&at)[kSceneArrays], int32_t vertexCount,
                               void (*release)(void* data, size_t bytes));

// The whole shared file a child would leave for `result`, its arrays copied in: for tests and
// the fuzz target's seeds.
std::vector<uint8_t> encodeSharedResult(const ImportResult& result, size_t pageBytes);

// The fields after the arrays, as bytes and back. Decoding checks every count, length and slot
// and returns why the bytes are not a result; empty when they are.
std::vector<uint8_t> encodeResultFields(const ImportResult& result);
std::string decodeResultFields(const uint8_t* data, size_t size, ImportResult& out);

// Why the batch table of `scene` cannot be drawn from its arrays: runs that leave the vertices,
// overlap, leave gaps or name a slot outside the texture table. Empty when it can.
std::string batchTableProblem(const SceneGeometry& scene);
