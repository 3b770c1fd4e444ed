// Entry points shared by the libFuzzer targets and the corpus replay in the unit suite: the
// same code runs under the fuzzer (clang) and in every ordinary build (gcc, CI).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/model_import.h"
#include "import/result_transfer.h"

// Geometry input: a header of five little-endian uint16 file lengths (Vertices, Normals,
// Colors, TexCoords, TextureId), then the five files' bytes one after another. A length of
// kMissingFile means the file does not exist; a file the input ends inside is shorter than
// its length says, as when a file shrinks between its length and its read. A length is held to
// kMaxGeometryShortfall bytes past what the input holds for the file: a longer claim only
// makes longer runs of zeros, and each execution would pay for them.
inline constexpr uint16_t kMissingFile = 0xFFFF;
inline constexpr size_t kGeometryHeaderBytes = 10;
inline constexpr size_t kMaxGeometryShortfall = 1024;

// Builds one geometry input from the five files (nullptr for a missing file).
std::vector<uint8_t> packGeometryInput(const std::vector<const std::vector<uint8_t>*>& files);

// Loads the scene from the input and builds its batches, then checks what every scene must
// hold. Returns the first broken rule, or an empty string when all hold.
std::string fuzzGeometry(const uint8_t* data, size_t size);

// Parses the bytes as a TGA file and checks what every parse must hold. Returns the first
// broken rule, or an empty string when all hold.
std::string fuzzTga(const uint8_t* data, size_t size);

// Model input: the first byte picks the format by its file name (kModelNames, modulo their
// count), the rest is the file. Imports it from memory and checks what every result must hold.
// New names go at the end, so that a kept input's first byte keeps naming its format.
inline constexpr const char* kModelNames[] = {
    "in.obj",  "in.ply",   "in.stl",     "in.gltf",     "in.glb",     "in.dae", "in.fbx",
    "in.3ds",  "in.off",   "in.x",       "in.ac",       "in.lwo",     "in.md2", "in.md3",
    "in.mdl",  "in.blend", "in.ifc",     "in.amf",      "in.3mf",     "in.ase", "in.ms3d",
    "in.smd",  "in.nff",   "in.dxf",     "in.mesh.xml", "in.irrmesh", "in.xgl", "in.x3d",
    "in.ogex", "in.b3d",   "in.md5mesh", "in.raw",      "in.ter",     "in.zae"};
std::string fuzzModel(const uint8_t* data, size_t size);

// The file name a model input's first byte gives.
std::string modelInputName(uint8_t first);

// A model input on which assimp fails in the importing process (crashes, hangs, allocates
// without end), through the public import, which runs it in a child process of its own: what
// must come back is a failure that names the input and holds no scene; or, when `mayImport`
// (a fault only AddressSanitizer sees, such as a read a little past a buffer), a scene that
// keeps every rule of the model target. Returns the first broken rule, or an empty string when
// all hold.
std::string replayContainedModel(const uint8_t* data, size_t size, bool mayImport);

// The name a kept input of such a fault begins with, so that its replay allows an import.
inline constexpr const char* kSeenOnlyByAsan = "asan-";

// Result input: a header of kResultInputHeader bytes (the bytes M of the helper's messages as
// a little-endian uint16; the bytes of each chunk they arrive in, 0 for all at once; the pages
// of the file's end that are not stored, as in a sparse file), then the M bytes of messages,
// then the bytes of the shared file, laid out in pages of kResultFuzzPage bytes so that a whole
// result fits in a few hundred. The parent takes the messages off the pipe, and once they
// report the file whole reads it; every result read keeps what a result must hold.
inline constexpr size_t kResultInputHeader = 4;
inline constexpr size_t kResultFuzzPage = 64;
std::string fuzzResult(const uint8_t* data, size_t size);
// Makes the lengths of a result input agree where the reader checks them against each other: the
// messages' length a whole number of records, the file's fields where its vertex count places
// them and as long as the rest of the file, every image's pixel bytes its sides' product. The
// result target's mutator mends half its inputs, so that the reading behind those checks is
// reached.
void mendResultLengths(uint8_t* data, size_t size);

// A result input read as the parent reads it: whether the messages reported, so that the file
// was taken; the result, whose arrays lie in `file`; and the rule it broke on the way (reading
// arrays past the file, progress outside 0 to 1), if any.
struct ResultInputRead {
  bool taken = false;
  std::vector<uint8_t> file;
  ImportResult result;
  std::string broken;
};
ResultInputRead readResultInput(const uint8_t* data, size_t size);

// The result input for `result`: `progress` messages, the report and the whole shared file.
std::vector<uint8_t> packResultInput(const ImportResult& result,
                                     const std::vector<ImportMessage>& progress = {});

// An image of the given sides in `slot`, its pixels a pattern, for materials "brick" and "tile"
// from "brick.png": for seeds and tests of results.
SlotImage patternedSlotImage(int32_t slot, int32_t width, int32_t height, int32_t bytesPerPixel);

// A strip of triangles, triangle t in slot slots[t], as the scene of a vertex for each corner
// and as the compact scene that stands for it (slots.size() + 2 distinct vertices, each triangle
// the two before it and the next), both with the batches the import writes.
SceneGeometry stripScene(const std::vector<int32_t>& slots);
CompactScene stripCompactScene(const std::vector<int32_t>& slots);

// Cache input: a file of the texture cache, read for one fixed image and driver (whose key is
// cacheFuzzKey()). A file it accepts holds a chain the cache would write, and nothing else.
uint64_t cacheFuzzKey();

// A whole chain from `width` x `height` down to 1 x 1 in `format`, its bytes a running count:
// for seeds and tests of the cache.
struct CompressedTexture;
CompressedTexture countingChain(uint32_t format, int32_t width, int32_t height);
std::string fuzzCache(const uint8_t* data, size_t size);

// Text input: the first byte picks the parser (modulo kTextParsers): 0 the command line, its
// arguments parted by NULs; 1 a dropped text/uri-list; 2 a user-dirs.dirs file. The rest is the
// text. Every path that comes out is absolute and holds no NUL.
inline constexpr int kTextParsers = 3;
std::string fuzzText(const uint8_t* data, size_t size);

// The fuzz targets, by the name of their corpus folder under tests/corpus/.
struct FuzzTarget {
  const char* name;
  std::string (*run)(const uint8_t* data, size_t size);
};
std::vector<FuzzTarget> fuzzTargets();
