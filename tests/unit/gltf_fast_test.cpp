// Our own reader of binary glTF files against assimp's: for every file it takes, the import must
// come out as assimp's would, array for array; every file it refuses goes to assimp as before.
#include "import/gltf_fast.h"

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "import/assimp_read.h"
#include "import/model_import.h"
#include "platform/cores.h"
#include "platform/files.h"
#include "tests/support/model_files.h"

namespace {

// glTF's componentType codes. The three integer ones are the unsigned types, which are those that
// indices may have.
constexpr int kFloat = 5126, kByte = 5121, kShort = 5123, kInt = 5125;

// A GLB put together view by view: each add() gives its bytes a view and an accessor.
struct Glb {
  // The binary chunk as it grows. The strings below are finished JSON objects, and the position of
  // each is the index by which the rest of the document refers to it.
  std::vector<uint8_t> bin;
  std::vector<std::string> views, accessors;

  // Pads to a multiple of 4 first, because glTF wants accessor data aligned to its component size.
  // `extra` is raw JSON that begins with its own comma, as in accessor().
  size_t view(const void* data, size_t bytes, const std::string& extra = "") {
    while (bin.size() % 4) bin.push_back(0);
    // bin.size() is the view's offset only until the bytes are appended, so the text is built
    // first.
    views.push_back(R"({"buffer":0,"byteOffset":)" + std::to_string(bin.size()) +
                    R"(,"byteLength":)" + std::to_string(bytes) + extra + "}");
    const auto* b = static_cast<const uint8_t*>(data);
    bin.insert(bin.end(), b, b + bytes);
    return views.size() - 1;
  }
  // count is taken as given and not checked against the view, which lets a case describe an
  // accessor that runs past its data.
  size_t accessor(size_t view, int componentType, size_t count, const char* type,
                  const std::string& extra = "") {
    accessors.push_back(R"({"bufferView":)" + std::to_string(view) + R"(,"componentType":)" +
                        std::to_string(componentType) + R"(,"count":)" + std::to_string(count) +
                        R"(,"type":")" + type + "\"" + extra + "}");
    return accessors.size() - 1;
  }
  // Takes 3 or 2 components only, since anything other than 3 is written as VEC2. Four-component
  // attributes call accessor() themselves.
  size_t floats(const std::vector<float>& v, int components, const std::string& extra = "") {
    const size_t n = v.size() / components;
    return accessor(view(v.data(), v.size() * 4), kFloat, n, components == 3 ? "VEC3" : "VEC2",
                    extra);
  }
  // Writes the low `size` bytes of each index, lowest first as glTF requires: 258 as kShort
  // becomes 2, 1. An index too large for the type loses its upper bytes.
  size_t indices(const std::vector<uint32_t>& idx, int type) {
    std::vector<uint8_t> bytes;
    const int size = type == kByte ? 1 : type == kShort ? 2 : 4;
    for (uint32_t i : idx)
      for (int b = 0; b < size; ++b) bytes.push_back(static_cast<uint8_t>(i >> (8 * b)));
    return accessor(view(bytes.data(), bytes.size()), type, idx.size(), "SCALAR");
  }
  // The file: `rest` holds the document's other members, then the buffer, views and accessors.
  std::vector<uint8_t> file(const std::string& rest, const std::string& asset = "2.0") const {
    // Pads a copy, so bin stays as it was and the declared byteLength matches the chunk's padded
    // size.
    std::vector<uint8_t> body = bin;
    while (body.size() % 4) body.push_back(0);
    // `rest` goes between two commas, so it must hold at least one member and neither begin nor
    // end with a comma.
    std::string json = R"({"asset":{"version":")" + asset + "\"}," + rest +
                       R"(,"buffers":[{"byteLength":)" + std::to_string(body.size()) +
                       R"(}],"bufferViews":[)" + join(views) + R"(],"accessors":[)" +
                       join(accessors) + "]}";
    return glbFile(json, body);
  }
  static std::string join(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : ",") + p;
    return s;
  }
};

std::string n(size_t v) {
  return std::to_string(v);
}

// A fan of `sides` triangles round a centre, each corner of its own values, so that a corner
// put in another's place shows; at `x` along the x axis.
struct Fan {
  // Flat arrays with three floats a vertex, or two for uvs. Vertex 0 is the centre and vertices 1
  // to `sides` are the rim.
  std::vector<float> positions, normals, uvs;
  std::vector<uint32_t> indices;
};

Fan fan(int sides, float x, float z = 0.0f) {
  Fan f;
  f.positions = {x, 0.0f, z};
  f.normals = {0.0f, 0.0f, 1.0f};
  f.uvs = {0.5f, 0.5f};
  for (int k = 0; k < sides; ++k) {
    const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(sides);
    // z rises by 0.1 per corner, so the fan is not flat and no two rim corners share a position
    // even where their x or y agree.
    f.positions.insert(f.positions.end(), {x + std::cos(a), std::sin(a), z + 0.1f * k});
    // These normals are deliberately left longer than 1, so a reader that changes their length
    // where assimp does not, or the reverse, shows up.
    f.normals.insert(f.normals.end(), {0.1f * std::cos(a), 0.1f * std::sin(a), 1.0f});
    f.uvs.insert(f.uvs.end(), {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    // The modulo closes the fan: with 5 sides the last triangle is 0, 5, 1.
    f.indices.insert(f.indices.end(), {0u, 1u + static_cast<uint32_t>(k),
                                       1u + static_cast<uint32_t>((k + 1) % sides)});
  }
  return f;
}

// The attributes of a primitive of `f`: "POSITION":a,"NORMAL":b[,"TEXCOORD_0":c], "indices".
std::string primitive(Glb& g, const Fan& f, bool uvs, int indexType,
                      const std::string& extra = "") {
  // Each call adds to g and returns the new accessor's index, so the JSON text is only valid in a
  // file made from this same g.
  const size_t p = g.floats(f.positions, 3), nn = g.floats(f.normals, 3);
  std::string a = R"({"attributes":{"POSITION":)" + n(p) + R"(,"NORMAL":)" + n(nn);
  if (uvs) a += R"(,"TEXCOORD_0":)" + n(g.floats(f.uvs, 2));
  // `extra` lands beside "attributes" and "indices", which is where a material, a mode or morph
  // targets belong.
  return a + R"(},"indices":)" + n(g.indices(f.indices, indexType)) + extra + "}";
}

// `f` with attributes the scene leaves out (`more`: name, then components, 2 to 4, of floats
// made from its positions) after its own; `vertices` elements each, the fan's own when 0.
std::string primitiveWith(Glb& g, const Fan& f, const std::vector<std::pair<std::string, int>>& more,
                          size_t vertices = 0) {
  // A count of its own lets a case give the extra attributes fewer elements than the positions
  // have.
  const size_t count = vertices ? vertices : f.positions.size() / 3;
  // The calls within this expression may run in either order. That is harmless: each returns the
  // index of the accessor it made, so names and indices match whatever the numbering.
  std::string a = R"({"attributes":{"POSITION":)" + n(g.floats(f.positions, 3)) +
                  R"(,"NORMAL":)" + n(g.floats(f.normals, 3)) + R"(,"TEXCOORD_0":)" +
                  n(g.floats(f.uvs, 2));
  for (const auto& [name, components] : more) {
    // Component k of element v is 0.25 * k plus the x of vertex v, so both a swapped component and
    // a swapped vertex would change the values. The modulo keeps the lookup inside the positions
    // if `vertices` exceeds their number.
    std::vector<float> values;
    for (size_t v = 0; v < count; ++v)
      for (int k = 0; k < components; ++k)
        values.push_back(0.25f * static_cast<float>(k) + f.positions[3 * (v % (f.positions.size() / 3))]);
    const char* type = components == 2 ? "VEC2" : components == 3 ? "VEC3" : "VEC4";
    a += ",\"" + name + "\":" +
         n(g.accessor(g.view(values.data(), values.size() * 4), kFloat, count, type));
  }
  return a + R"(},"indices":)" + n(g.indices(f.indices, kInt)) + "}";
}

std::vector<uint8_t> brickPng() {
  return pngBytes(2, 2, 3, {200, 40, 30, 90, 90, 90, 250, 250, 250, 10, 20, 200});
}

// Members without outer braces, ready to open the `rest` passed to Glb::file.
constexpr const char* kOneNode = R"("scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}])";

// One mesh of one primitive of `f`, under one node.
std::vector<uint8_t> oneFan(const Fan& f, bool uvs, int indexType) {
  Glb g;
  const std::string prim = primitive(g, f, uvs, indexType);
  return g.file(std::string(kOneNode) + R"(,"meshes":[{"primitives":[)" + prim + "]}]");
}

// Two materials, one with an image inside the file before the geometry's bytes.
std::vector<uint8_t> twoMaterials(bool onePrimitiveEach) {
  Glb g;
  const std::vector<uint8_t> png = brickPng();
  // view() pads these 6 bytes to 8, so the image starts at offset 8 and its view needs a
  // byteOffset that is not 0.
  g.bin.resize(6, 0xAB);  // the image does not start at 0 of the chunk
  const size_t image = g.view(png.data(), png.size());
  // The two primitives differ in corner count, texture coordinates and index width as well as in
  // material, so mixing them up cannot go unnoticed.
  const std::string a = primitive(g, fan(5, 0.0f), true, kShort, R"(,"material":0)");
  const std::string b = primitive(g, fan(7, 3.0f), false, kInt, R"(,"material":1)");
  // The same two primitives either as two named meshes or as one mesh; the node list below has to
  // match, with one node per mesh.
  const std::string meshes =
      onePrimitiveEach ? R"("meshes":[{"name":"left","primitives":[)" + a +
                             R"(]},{"name":"right","primitives":[)" + b + "]}]"
                       : R"("meshes":[{"name":"both","primitives":[)" + a + "," + b + "]}]";
  const std::string nodes =
      onePrimitiveEach ? R"("scene":0,"scenes":[{"nodes":[0,1]}],"nodes":[{"mesh":0},{"mesh":1}])"
                       : kOneNode;
  // The first material reaches its image by a chain of indices, from texture 0 to image 0 to the
  // buffer view added above. The second has only a colour, so it needs no texture coordinates.
  return g.file(
      nodes + "," + meshes +
      R"(,"materials":[{"name":"brick","pbrMetallicRoughness":{"baseColorTexture":{"index":0}}},)"
      R"({"name":"stone","pbrMetallicRoughness":{"baseColorFactor":[0.2,0.6,0.4,1]}}],)"
      R"("textures":[{"source":0}],"images":[{"bufferView":)" +
      n(image) + R"(,"mimeType":"image/png"}])");
}

struct GlbCase {
  std::string name;
  std::vector<uint8_t> file;
  // What parseGlb says: empty when it takes the file, else part of its reason.
  std::string refusal;
  // Within cases() this is true exactly where refusal is empty. It is kept apart because the test
  // of text files accepts one case that is refused as a binary file.
  bool plain;  // the import goes through our reader
};

// The first case must be one our reader takes, as PlainGltfText uses cases().front() for its tests
// of buffer names. The edit tests run through the plain cases in this order with one random
// sequence, so a new case changes the edits of those after it.
std::vector<GlbCase> cases() {
  std::vector<GlbCase> c;
  c.push_back({"one primitive with texture coordinates, 32-bit indices",
               oneFan(fan(6, 0.0f), true, kInt), "", true});
  c.push_back(
      {"no texture coordinates, 16-bit indices", oneFan(fan(9, 1.0f), false, kShort), "", true});
  {
    // The triangles' corners one after another, with no indices.
    Glb g;
    const Fan f = fan(7, 0.5f);
    std::vector<float> positions, normals, uvs;
    // Copies out each corner's values: index i starts at float 3 * i of positions and normals and
    // at 2 * i of the texture coordinates. The 7 triangles become 21 vertices.
    for (uint32_t i : f.indices) {
      positions.insert(positions.end(), f.positions.begin() + 3 * i,
                       f.positions.begin() + 3 * i + 3);
      normals.insert(normals.end(), f.normals.begin() + 3 * i, f.normals.begin() + 3 * i + 3);
      uvs.insert(uvs.end(), f.uvs.begin() + 2 * i, f.uvs.begin() + 2 * i + 2);
    }
    const size_t p = g.floats(positions, 3), nn = g.floats(normals, 3), t = g.floats(uvs, 2);
    const std::string prim = R"({"attributes":{"POSITION":)" + n(p) + R"(,"NORMAL":)" + n(nn) +
                             R"(,"TEXCOORD_0":)" + n(t) + "}}";
    c.push_back({"no indices",
                 g.file(std::string(kOneNode) + R"(,"meshes":[{"primitives":[)" + prim + "]}]"), "",
                 true});
    Glb h;
    // Drops one whole vertex from both arrays. Their counts still agree at 20, so the only thing
    // wrong is that 20 is not a multiple of 3.
    positions.resize(positions.size() - 3);
    normals.resize(normals.size() - 3);
    const size_t q = h.floats(positions, 3), m = h.floats(normals, 3);
    c.push_back(
        {"no indices, and vertices that are not whole triangles",
         h.file(std::string(kOneNode) + R"(,"meshes":[{"primitives":[{"attributes":{"POSITION":)" +
                n(q) + R"(,"NORMAL":)" + n(m) + "}}]}]"),
         "not whole triangles", false});
  }
  {
    // Values of every kind a float takes, -0 and a texture coordinate past 1 among them.
    Fan f = fan(4, -2.0f);
    // The edits fall on different vertices and components: the centre's y, then the y of the first
    // rim corner, which gets a value below the smallest normal float. A reader that does
    // arithmetic on values instead of copying them could lose the sign of -0 or flush the small
    // one to zero.
    f.positions[1] = -0.0f;
    f.positions[4] = 1e-40f;
    f.uvs[3] = 1.75f;
    f.uvs[4] = -0.0f;
    f.normals[2] = -3.0f;
    c.push_back({"8-bit indices and odd values", oneFan(f, true, kByte), "", true});
  }
  {
    Fan f = fan(5, 0.0f);
    f.indices.resize(9);  // the last two rim vertices are named by no triangle
    c.push_back({"vertices no triangle names", oneFan(f, true, kShort), "", true});
  }
  c.push_back({"two primitives of two materials, one textured by an image inside",
               twoMaterials(false), "", true});
  c.push_back({"two meshes under two nodes", twoMaterials(true), "", true});
  {
    Glb g;
    const std::string a = primitive(g, fan(5, 0.0f), true, kInt);
    const std::string b = primitive(g, fan(6, 2.0f), true, kInt);
    c.push_back(
        {"two meshes of no material under one node and its child",
         g.file(
             R"("scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0,"children":[1]},{"mesh":1}],)"
             R"("meshes":[{"primitives":[)" +
             a + R"(]},{"primitives":[)" + b + "]}]"),
         "", true});
  }
  {
    // Two primitives over one set of vertices, each with indices of its own.
    Glb g;
    const Fan f = fan(8, 0.0f);
    const size_t p = g.floats(f.positions, 3), nn = g.floats(f.normals, 3), t = g.floats(f.uvs, 2);
    // Eight sides give 24 indices, so each half is 4 whole triangles. The halves also use
    // different index widths.
    const std::vector<uint32_t> first(f.indices.begin(), f.indices.begin() + 12),
        second(f.indices.begin() + 12, f.indices.end());
    const size_t i = g.indices(first, kInt), j = g.indices(second, kShort);
    // Both primitives get the very same text, and so the same accessor indices: the vertices are
    // stored once and read twice.
    const std::string attributes =
        R"({"POSITION":)" + n(p) + R"(,"NORMAL":)" + n(nn) + R"(,"TEXCOORD_0":)" + n(t) + "}";
    c.push_back({"two primitives sharing their vertices",
                 g.file(std::string(kOneNode) + R"(,"meshes":[{"primitives":[{"attributes":)" +
                        attributes + R"(,"indices":)" + n(i) + R"(},{"attributes":)" + attributes +
                        R"(,"indices":)" + n(j) + "}]}]"),
                 "", true});
  }
  // Node transforms: assimp's steps move the vertices and turn the normals.
  const auto placed = [&](const char* name, const std::string& nodes) {
    // Both meshes go into each file, whether or not the node list names them.
    Glb g;
    const std::string a = primitive(g, fan(5, 0.0f), true, kInt);
    const std::string b = primitive(g, fan(6, 2.0f, 0.5f), false, kShort);
    c.push_back(
        {name,
         g.file(nodes + R"(,"meshes":[{"primitives":[)" + a + R"(]},{"primitives":[)" + b + "]}]"),
         "", true});
  };
  // No node names mesh 1 here, so this case also covers a mesh outside the scene.
  placed("a node that moves its mesh",
         R"("scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0,"translation":[1,2,3]}])");
  // The child's place depends on its parent's rotation and uneven scale as well as on its own
  // values, so multiplying the matrices in the wrong order gives other vertices.
  placed("turned, scaled and moved nodes within each other",
         R"("scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0,"children":[1],)"
         R"("rotation":[0.2705981,0.2705981,0.0,0.9238795],"scale":[2,0.5,1.5]},)"
         R"({"mesh":1,"translation":[-1,0.25,7],"rotation":[0,0.7071068,0,0.7071068]}])");
  // glTF matrices are stored column by column, so 3, 0.5, -2 is the move and reading by rows would
  // go wrong. The scale of -1 on one axis mirrors the mesh and so reverses the turning sense of
  // its triangles.
  placed("a node given as a matrix, and a mirror",
         R"("scene":0,"scenes":[{"nodes":[0,1]}],"nodes":[{"mesh":0,"matrix":)"
         R"([1,0,0,0, 0,0,-1,0, 0,1,0,0, 3,0.5,-2,1]},{"mesh":1,"scale":[-1,1,1]}])");
  // Mesh 0 appears twice in different places, so one moved copy of its vertices is not enough. The
  // scale of 0.001 on mesh 1 changes the length of anything multiplied by the matrix.
  placed("one mesh named by nodes of different transforms",
         R"("scene":0,"scenes":[{"nodes":[0,1,2]}],"nodes":[{"mesh":0},)"
         R"({"mesh":0,"translation":[0,0,4]},{"mesh":1,"scale":[1e-3,1e-3,1e-3]}])");
  {
    Glb g;
    const std::string prim = primitive(g, fan(5, 0.0f), true, kInt);
    c.push_back({"one mesh named by two nodes",
                 g.file(R"("scene":0,"scenes":[{"nodes":[0,1]}],"nodes":[{"mesh":0},{"mesh":0}],)"
                        R"("meshes":[{"primitives":[)" +
                        prim + "]}]"),
                 "", true});
  }
  {
    // What the scene has no use for, checked and left out.
    Glb g;
    // Taken, unlike most extra attributes below: the types are valid, the counts match and set 1
    // of the texture coordinates follows a set 0.
    const std::string prim =
        primitiveWith(g, fan(6, 0.0f), {{"TANGENT", 4}, {"TEXCOORD_1", 2}, {"COLOR_0", 4}});
    c.push_back({"tangents, a second set of texture coordinates and colours",
                 g.file(std::string(kOneNode) + R"(,"meshes":[{"primitives":[)" + prim + "]}]"),
                 "", true});
  }
  {
    // Two primitives of one material, which assimp's steps join, both with colours.
    Glb g;
    // Colours of three and of four components are both accepted, and both primitives carry the
    // same sets, which is what allows them to be joined.
    const std::string a = primitiveWith(g, fan(5, 0.0f), {{"COLOR_0", 3}, {"COLOR_1", 4}});
    const std::string b = primitiveWith(g, fan(7, 3.0f), {{"COLOR_0", 3}, {"COLOR_1", 4}});
    c.push_back({"colours on two primitives that are joined",
                 g.file(std::string(kOneNode) + R"(,"meshes":[{"primitives":[)" + a + "," + b +
                        "]}]"),
                 "", true});
  }
  {
    Glb g;
    const std::string a = primitiveWith(g, fan(5, 0.0f), {{"TANGENT", 4}});
    // Each primitive would be accepted on its own; it is the difference between them that is
    // refused.
    const std::string b = primitiveWith(g, fan(7, 3.0f), {});
    c.push_back({"tangents on one primitive of two",
                 g.file(std::string(kOneNode) + R"(,"meshes":[{"primitives":[)" + a + "," + b +
                        "]}]"),
                 "differ in tangents", false});
  }
  // Refused, each for one reason.
  const auto refused = [&](const char* name, const char* why, const std::string& prim, Glb& g,
                           const std::string& more = "") {
    // g is taken by reference, so file() runs here, after the caller's `prim` argument has added
    // its views and accessors. A copy might have been made before that and lack them.
    c.push_back(
        {name,
         g.file(std::string(kOneNode) + R"(,"meshes":[{"primitives":[)" + prim + "]}]" + more), why,
         false});
  };
  // Shared by the refused cases: 7 vertices, numbered 0 to 6, and 18 indices. Cases that spoil it
  // work on a copy.
  const Fan f = fan(6, 0.0f);
  {
    Glb g;
    refused("lines", "other than triangles", primitive(g, f, true, kInt, R"(,"mode":1)"), g);
  }
  {
    Glb g;
    const size_t p = g.floats(f.positions, 3);
    refused("no normals", "without normals",
            R"({"attributes":{"POSITION":)" + n(p) + R"(},"indices":)" +
                n(g.indices(f.indices, kInt)) + "}",
            g);
  }
  {
    Glb g;
    // 6 colours against 7 positions.
    refused("colours of another count", "different counts",
            primitiveWith(g, f, {{"COLOR_0", 4}}, f.positions.size() / 3 - 1), g);
  }
  {
    Glb g;
    // glTF defines tangents as four components, the fourth giving the handedness.
    refused("tangents of three components", "another type",
            primitiveWith(g, f, {{"TANGENT", 3}}), g);
  }
  {
    Glb g;
    // An aiMesh has room for eight colour sets, 0 to 7, so set 8 is treated like an attribute that
    // is not known.
    refused("a colour set past the scene's", "other than positions",
            primitiveWith(g, f, {{"COLOR_8", 4}}), g);
  }
  {
    Glb g;
    refused("a second colour set without the first", "gaps",
            primitiveWith(g, f, {{"COLOR_1", 4}}), g);
  }
  {
    Glb g;
    std::vector<float> uv1(f.uvs);
    refused("a second set of texture coordinates without the first", "gaps",
            R"({"attributes":{"POSITION":)" + n(g.floats(f.positions, 3)) + R"(,"NORMAL":)" +
                n(g.floats(f.normals, 3)) + R"(,"TEXCOORD_1":)" + n(g.floats(uv1, 2)) +
                R"(},"indices":)" + n(g.indices(f.indices, kInt)) + "}",
            g);
  }
  {
    Glb g;
    refused("joints", "other than positions", primitiveWith(g, f, {{"JOINTS_0", 4}}), g);
  }
  {
    Glb g;
    // The target has as many elements as the positions, so it is a valid one and the refusal is
    // for having a target at all.
    const size_t target = g.floats(f.positions, 3);
    refused("a morph target", "morph targets",
            primitive(g, f, true, kInt, R"(,"targets":[{"POSITION":)" + n(target) + "}]"), g);
  }
  {
    // One position replaced, as a sparse accessor gives it.
    Glb g;
    // Vertex 2 is to become (5, 5, 5). The accessor keeps its ordinary view as well, so a reader
    // that overlooked "sparse" would find valid data and quietly import the old position.
    const uint16_t which = 2;
    const float value[3] = {5, 5, 5};
    const size_t at = g.view(&which, 2), values = g.view(value, 12);
    const size_t p =
        g.floats(f.positions, 3,
                 R"(,"sparse":{"count":1,"indices":{"bufferView":)" + n(at) +
                     R"(,"componentType":5123},"values":{"bufferView":)" + n(values) + "}}");
    refused("a sparse accessor", "sparse",
            R"({"attributes":{"POSITION":)" + n(p) + R"(,"NORMAL":)" + n(g.floats(f.normals, 3)) +
                R"(},"indices":)" + n(g.indices(f.indices, kInt)) + "}",
            g);
  }
  {
    Glb g;
    // The flag changes nothing about the accessor's size or type, so only an explicit check can
    // notice it.
    const size_t p = g.floats(f.positions, 3, R"(,"normalized":true)");
    refused("a normalized accessor", "normalized",
            R"({"attributes":{"POSITION":)" + n(p) + R"(,"NORMAL":)" + n(g.floats(f.normals, 3)) +
                R"(},"indices":)" + n(g.indices(f.indices, kInt)) + "}",
            g);
  }
  {
    // Positions and normals interleaved in one view.
    Glb g;
    // Six floats a vertex, position then normal, make a stride of 24 bytes with the normals
    // starting at 12. Read as if tightly packed, every second position would really be a normal.
    std::vector<float> both;
    for (size_t v = 0; v < f.positions.size() / 3; ++v) {
      both.insert(both.end(), f.positions.begin() + 3 * v, f.positions.begin() + 3 * v + 3);
      both.insert(both.end(), f.normals.begin() + 3 * v, f.normals.begin() + 3 * v + 3);
    }
    const size_t view = g.view(both.data(), both.size() * 4, R"(,"byteStride":24)");
    const size_t p = g.accessor(view, kFloat, both.size() / 6, "VEC3");
    const size_t nn = g.accessor(view, kFloat, both.size() / 6, "VEC3", R"(,"byteOffset":12)");
    refused("interleaved attributes", "interleaved",
            R"({"attributes":{"POSITION":)" + n(p) + R"(,"NORMAL":)" + n(nn) + R"(},"indices":)" +
                n(g.indices(f.indices, kInt)) + "}",
            g);
  }
  {
    Glb g;
    Fan bad = f;
    // The vertices are 0 to 6, so 7 is the smallest index that is out of range.
    bad.indices[4] = 7;
    refused("an index past the vertices", "an index past", primitive(g, bad, true, kInt), g);
  }
  {
    Glb g;
    Fan bad = f;
    // Leaves 17 indices.
    bad.indices.pop_back();
    refused("indices that are not whole triangles", "whole triangles",
            primitive(g, bad, true, kInt), g);
  }
  {
    Glb g;
    Fan bad = f;
    bad.normals.resize(bad.normals.size() - 3);
    refused("fewer normals than positions", "different counts", primitive(g, bad, true, kInt), g);
  }
  {
    Glb g;
    // 21 shorts are exactly what 7 elements of three 2-byte components need, so the view's length
    // is right and only the component type is wrong.
    const std::vector<uint16_t> shorts(f.positions.size(), 1);
    const size_t p = g.accessor(g.view(shorts.data(), shorts.size() * 2), kShort,
                                f.positions.size() / 3, "VEC3");
    refused("positions of 16-bit integers", "component type",
            R"({"attributes":{"POSITION":)" + n(p) + R"(,"NORMAL":)" + n(g.floats(f.normals, 3)) +
                R"(},"indices":)" + n(g.indices(f.indices, kInt)) + "}",
            g);
  }
  {
    Glb g;
    const size_t view = g.view(f.positions.data(), f.positions.size() * 4);
    // 8 elements need 96 bytes and the view has 84. The count also differs from that of the
    // normals, so the expected reason requires the view to be checked before the counts are
    // compared.
    const size_t p = g.accessor(view, kFloat, f.positions.size() / 3 + 1, "VEC3");
    refused("an accessor past its view", "past its buffer view",
            R"({"attributes":{"POSITION":)" + n(p) + R"(,"NORMAL":)" + n(g.floats(f.normals, 3)) +
                R"(},"indices":)" + n(g.indices(f.indices, kInt)) + "}",
            g);
  }
  {
    Glb g;
    refused(
        "an extension required", "extensions required", primitive(g, f, true, kInt), g,
        R"(,"extensionsUsed":["KHR_materials_unlit"],"extensionsRequired":["KHR_materials_unlit"])");
  }
  {
    Glb g;
    const std::string prim = primitive(g, f, true, kInt);
    // Only the version in the JSON's asset differs from the files that are taken.
    c.push_back(
        {"glTF 1",
         g.file(std::string(kOneNode) + R"(,"meshes":[{"primitives":[)" + prim + "]}]", "1.0"),
         "not glTF 2", false});
  }
  {
    Glb g;
    const std::string prim = primitive(g, f, true, kInt);
    // kOneNode has already given "scene", so this second one repeats a key of the top-level
    // object.
    c.push_back({"a key twice",
                 g.file(std::string(kOneNode) + R"(,"meshes":[{"primitives":[)" + prim +
                        R"(]}],"scene":0)"),
                 "a key twice", false});
  }
  {
    Glb g;
    const std::string prim = primitive(g, f, true, kInt);
    std::vector<uint8_t> file =
        g.file(std::string(kOneNode) + R"(,"meshes":[{"primitives":[)" + prim + "]}]");
    file.insert(file.end(), {1, 0, 0, 0, 'X', 'T', 'R', 'A', 0, 0, 0, 0});
    const uint32_t length = static_cast<uint32_t>(file.size());
    // Bytes 8 to 11 of a GLB header hold the length of the whole file. It is brought up to date so
    // that the extra chunk is the only thing to object to.
    std::memcpy(file.data() + 8, &length, 4);
    c.push_back({"a chunk after the binary one", file, "not the file's end", false});
  }
  return c;
}

// Runs each case from a file and from memory. Assimp's own import is the reference, and two things
// are held against it: our reader where it takes the file, and the general import, which must give
// the same result whichever reader it ends up using.
TEST(PlainGlb, ImportsAsAssimpDoes) {
  for (const GlbCase& c : cases()) {
    SCOPED_TRACE(c.name);
    GlbGeometry geometry;
    // The reason is matched in part only, so its wording may change around the quoted words, but a
    // file refused for some other reason fails.
    const std::string why = parseGlb(c.file.data(), c.file.size(), 1, geometry);
    if (c.refusal.empty())
      EXPECT_EQ(why, "");
    else
      EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
    TempDir dir;
    dir.write("model.glb", c.file);
    const std::string path = dir.file("model.glb");
    // Two passes, with fit and points always opposite, so each option is seen on and off.
    for (bool fit : {true, false}) {
      ImportOptions options;
      options.fit = fit;
      options.points = !fit;
      const ImportResult assimp = importModelWithAssimpHere(path, options);
      const std::optional<ImportResult> plain = importPlainGlbHere(path, options);
      // ASSERT, because the results are dereferenced below; once both are known to equal c.plain,
      // the one test of `plain` covers fromMemory too.
      ASSERT_EQ(plain.has_value(), c.plain);
      EXPECT_EQ(resultDifferenceShown(importModelHere(path, options), assimp), "");
      const std::optional<ImportResult> fromMemory =
          importPlainGlbFromMemoryHere(c.file.data(), c.file.size(), "model.glb", options);
      ASSERT_EQ(fromMemory.has_value(), c.plain);
      // The import from memory gets a reference of its own instead of being compared with the
      // file's.
      const ImportResult assimpMemory =
          importModelFromMemoryWithAssimpHere(c.file.data(), c.file.size(), "model.glb", options);
      EXPECT_EQ(resultDifferenceShown(
                    importModelFromMemoryHere(c.file.data(), c.file.size(), "model.glb", options),
                    assimpMemory),
                "");
      // For a refused file the work ends here: the comparisons above have shown that it still
      // imports through assimp.
      if (!plain) continue;
      EXPECT_TRUE(plain->ok) << plain->error;
      EXPECT_EQ(resultDifferenceShown(*plain, assimp), "");
      EXPECT_EQ(resultDifferenceShown(*fromMemory, assimpMemory), "");
    }
  }
}

// Random byte edits of the files our reader takes: whatever of them it still takes must come
// out as assimp reads it.
TEST(PlainGlbEdits, WhatIsStillTakenImportsAsAssimpDoes) {
  // The characters the edits choose from; sizeof counts the closing NUL, hence the - 1 where it is
  // used.
  constexpr char kJsonPieces[] = "0123456789-.e,:[]{}\" ";
  // Fixed, and mt19937 gives the same sequence on every platform, so the case name and edit number
  // in a failure are enough to find the edited file again.
  std::mt19937 random(30);
  int taken = 0, tried = 0;
  for (const GlbCase& c : cases()) {
    if (!c.plain) continue;
    // Half of the edits in the binary chunk, half in the JSON, where they change what it says
    // (keeping to its own characters).
    uint32_t json = 0;
    // A GLB starts with a 12-byte header, then the JSON chunk's length at 12, its type at 16 and
    // its text at 20. The binary chunk's own length and type follow the text, so its bytes start
    // at 28 + json.
    std::memcpy(&json, c.file.data() + 12, 4);
    // Not in an image's MIME type: assimp 5.2 crashes in-process on one without a slash.
    const std::string text(c.file.begin() + 20, c.file.begin() + 20 + json);
    const size_t mime = text.find("\"mimeType\"");
    // Draws again while the place falls in the protected stretch. The member
    // "mimeType":"image/png" is 22 characters long, so 24 from its start covers it whole. The 20
    // turns a place in the text into one in the file.
    const auto jsonAt = [&] {
      while (true) {
        const size_t at = random() % json;
        if (mime == std::string::npos || at < mime || at >= mime + 24) return 20 + at;
      }
    };
    for (int edit = 0; edit < 1000; ++edit, ++tried) {
      std::vector<uint8_t> file = c.file;
      // One to three changes per edit, in turn. Each edit starts from the original file, so
      // changes do not pile up.
      for (int k = 0; k < 1 + edit % 3; ++k) {
        if (edit % 2)
          file[28 + json + random() % (file.size() - 28 - json)] = static_cast<uint8_t>(random());
        else
          file[jsonAt()] = kJsonPieces[random() % (sizeof kJsonPieces - 1)];
      }
      const std::optional<ImportResult> plain =
          importPlainGlbFromMemoryHere(file.data(), file.size(), "model.glb", {});
      // Turning an edited file down is a right answer too; only what is accepted has to agree with
      // assimp.
      if (!plain) continue;
      ++taken;
      EXPECT_EQ(resultDifferenceShown(*plain, importModelFromMemoryWithAssimpHere(
                                                  file.data(), file.size(), "model.glb", {})),
                "")
          << c.name << ", edit " << edit;
    }
  }
  std::printf("our reader took %d of %d edited files\n", taken, tried);
  // Without this the test would pass even if the reader refused every edited file and nothing was
  // compared.
  EXPECT_GT(taken, 0);
}

// A grid laid out as the import benchmark writes its own, large enough to be read in several parts
// at once.
std::vector<uint8_t> gridGlb(int side) {
  Glb g;
  std::vector<float> positions, normals, uvs;
  // A side of `side` squares has one more vertex than squares.
  const int w = side + 1;
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < w; ++x) {
      const float fx = static_cast<float>(x) / side, fy = static_cast<float>(y) / side;
      positions.insert(positions.end(),
                       {fx * 100, 2 * std::sin(fx * 20) * std::cos(fy * 20), fy * 100});
      normals.insert(normals.end(), {0.1f * std::sin(fx * 7), 1, 0.2f * fy});
      uvs.insert(uvs.end(), {fx, fy});
    }
  std::vector<uint32_t> indices;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // The corners of one square: a and b in row y, c and d below them in the next row. With side
      // 300 a row has 301 vertices, so square (0, 1) starts at a = 301.
      const uint32_t a = y * w + x, b = a + 1, c = a + w, d = c + 1;
      // The two triangles share the edge from b to c and turn the same way.
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
  // The bounds hold for these positions: x and z run from 0 to 100, and a product of sine and
  // cosine times 2 stays within -2 and 2.
  const size_t p = g.floats(positions, 3, R"(,"min":[0,-2,0],"max":[100,2,100])");
  const size_t nn = g.floats(normals, 3), t = g.floats(uvs, 2);
  const size_t i = g.indices(indices, kInt);
  return g.file(std::string(kOneNode) + R"(,"meshes":[{"primitives":[{"attributes":{"POSITION":)" +
                n(p) + R"(,"NORMAL":)" + n(nn) + R"(,"TEXCOORD_0":)" + n(t) + R"(},"indices":)" +
                n(i) + "}]}]");
}

TEST(PlainGlbLarge, ReadInPartsAsAssimpReadsIt) {
  const std::vector<uint8_t> file = gridGlb(300);
  TempDir dir;
  dir.write("grid.glb", file);
  const std::optional<ImportResult> plain = importPlainGlbHere(dir.file("grid.glb"), {});
  ASSERT_TRUE(plain.has_value());
  ASSERT_TRUE(plain->ok) << plain->error;
  // The import has one vertex per triangle corner, 540000 in all, although the file stores only
  // 301 * 301 = 90601 and shares them by index.
  EXPECT_EQ(plain->geometry.vertexCount, 3 * 2 * 300 * 300);
  EXPECT_EQ(resultDifferenceShown(*plain, importModelWithAssimpHere(dir.file("grid.glb"), {})), "");
}

}  // namespace

// A GLB case written as a .gltf file in `dir`, its first buffer the file `bufferName` beside it
// (`uri` in the JSON, the same unless a test spoils it).
std::string writeAsText(const TempDir& dir, const GlbCase& c, const std::string& bufferName,
                        const std::string& uri) {
  // Both chunks' lengths are read from the file: the JSON's at 12 and the binary one's right after
  // the JSON text, at 20 + json.
  uint32_t json = 0, bin = 0;
  std::memcpy(&json, c.file.data() + 12, 4);
  std::memcpy(&bin, c.file.data() + 20 + json, 4);
  std::string text(c.file.begin() + 20, c.file.begin() + 20 + json);
  const std::string buffers = R"("buffers":[{)";
  // Only the first buffer gets the uri, put in front of its byteLength. In a GLB that buffer has
  // none, as its bytes are the binary chunk.
  const size_t at = text.find(buffers);
  if (at != std::string::npos) text.insert(at + buffers.size(), R"("uri":")" + uri + R"(",)");
  dir.write("model.gltf", std::vector<uint8_t>(text.begin(), text.end()));
  // Copies just the `bin` bytes of the chunk, so whatever follows it in the GLB does not reach the
  // buffer file.
  dir.write(bufferName, std::vector<uint8_t>(c.file.begin() + 28 + json,
                                             c.file.begin() + 28 + json + bin));
  return dir.file("model.gltf");
}

// The same files as .gltf text, their geometry in a buffer file beside them: what our reader
// takes comes out as assimp's read of the text file; a buffer it does not look for, or cannot
// read, leaves the file to assimp.
TEST(PlainGltfText, ImportsAsAssimpDoes) {
  int taken = 0;
  for (const GlbCase& c : cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = writeAsText(dir, c, "model.bin", "model.bin");
    const ImportResult assimp = importModelWithAssimpHere(path, {});
    const std::optional<ImportResult> plain = importPlainGltfHere(path, {});
    // A chunk after the binary one is the binary file's fault alone.
    EXPECT_EQ(plain.has_value(), c.plain || c.refusal == "not the file's end");
    EXPECT_EQ(resultDifferenceShown(importModelHere(path, {}), assimp), "");
    if (!plain) continue;
    ++taken;
    EXPECT_TRUE(plain->ok) << plain->error;
    EXPECT_EQ(resultDifferenceShown(*plain, assimp), "");
  }
  EXPECT_GT(taken, 0);
  const GlbCase one = cases().front();
  ASSERT_TRUE(one.plain);
  // `file` is where the bytes are written and `uri` is what the JSON names; they need not lead to
  // the same place.
  const struct {
    const char* name;
    std::string file, uri;
  } others[] = {
      {"a buffer in a folder below", "sub/model.bin", "sub/model.bin"},
      {"a buffer in the folder above", "model.bin", "../model.bin"},
      {"a buffer named with an escape", "model 1.bin", "model%201.bin"},
      {"a buffer that is not there", "model.bin", "other.bin"},
  };
  for (const auto& o : others) {
    SCOPED_TRACE(o.name);
    TempDir dir;
    // The folder has to exist before writeAsText puts a buffer into it; the rows that do not use
    // it are unaffected.
    std::filesystem::create_directories(std::filesystem::path(dir.path()) / "sub");
    const std::string path = writeAsText(dir, one, o.file, o.uri);
    const std::optional<ImportResult> plain = importPlainGltfHere(path, {});
    // The expected answer hangs on the row's name, so renaming that row means changing this string
    // too. For the others the reader must step back, and the line below then checks that the
    // general import gives what assimp gives, be it a scene or an error.
    EXPECT_EQ(plain.has_value(), std::string(o.name) == "a buffer in a folder below");
    EXPECT_EQ(resultDifferenceShown(importModelHere(path, {}), importModelWithAssimpHere(path, {})),
              "");
  }
}

// Random edits of the JSON of the .gltf files our reader takes (keeping to JSON's own
// characters, never in an image's MIME type): whatever of them it still takes comes out as
// assimp reads it.
TEST(PlainGltfTextEdits, WhatIsStillTakenImportsAsAssimpDoes) {
  constexpr char kJsonPieces[] = "0123456789-.e,:[]{}\" ";
  std::mt19937 random(31);
  int taken = 0, tried = 0;
  for (const GlbCase& c : cases()) {
    if (!c.plain) continue;
    TempDir dir;
    // model.bin is written once per case and stays unchanged; the edits below replace only
    // model.gltf.
    const std::string path = writeAsText(dir, c, "model.bin", "model.bin");
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being read as the declaration
    // of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t mime = text.find("\"mimeType\"");
    for (int edit = 0; edit < 300; ++edit, ++tried) {
      std::string edited = text;
      for (int k = 0; k < 1 + edit % 3; ++k) {
        size_t at = random() % edited.size();
        // The same 24 characters as in the binary edit test, counted from the key's opening quote.
        // A place inside them is drawn again, not skipped, so the edit keeps its number of
        // changes.
        while (mime != std::string::npos && at >= mime && at < mime + 24)
          at = random() % edited.size();
        edited[at] = kJsonPieces[random() % (sizeof kJsonPieces - 1)];
      }
      // Overwrites the previous edit under the same name, so the path stays valid and the buffer
      // is still beside it.
      dir.write("model.gltf", edited.data(), edited.size());
      const std::optional<ImportResult> plain = importPlainGltfHere(path, {});
      if (!plain) continue;
      ++taken;
      EXPECT_EQ(resultDifferenceShown(*plain, importModelWithAssimpHere(path, {})), "")
          << c.name << ", edit " << edit;
    }
  }
  std::printf("our reader took %d of %d edited files\n", taken, tried);
  EXPECT_GT(taken, 0);
}

// The glTF samples of Debian's assimp-testmodels, binary and text, that our reader takes come
// out as assimp's.
TEST(PlainGlbSamples, ImportAsAssimpDoes) {
  const std::string root = "/usr/share/assimp/models";
  // The samples come from a separate package, so their absence is a skip and not a failure.
  if (!platform::isFolder(root)) GTEST_SKIP() << "assimp-testmodels is not installed";
  int taken = 0, tried = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = e.path().string();
    const std::string ending = platform::fileExtension(path);
    if (ending != ".glb" && ending != ".gltf") continue;
    ++tried;
    const std::optional<ImportResult> plain =
        ending == ".glb" ? importPlainGlbHere(path, {}) : importPlainGltfHere(path, {});
    if (!plain) continue;
    ++taken;
    EXPECT_EQ(resultDifferenceShown(*plain, importModelWithAssimpHere(path, {})), "") << path;
  }
  // Printed only, since the counts depend on which samples are installed.
  std::printf("our reader took %d of %d sample files\n", taken, tried);
}

// When assimp's scene of the stand-in is not laid out as the reader expects, it puts nothing in
// (the file then goes to assimp whole): each probe value checked, for every kind of change.
TEST(PlainGlbProbes, AnyChangeOfAProbeIsRefused) {
  const std::vector<uint8_t> file = twoMaterials(false);
  GlbGeometry geometry;
  ASSERT_EQ(parseGlb(file.data(), file.size(), 1, geometry), "");
  // One change for each kind of thing that is checked: positions, the sign of a zero, normals,
  // texture coordinates, the order of a face's corners, its size and the number of components. The
  // order matters, as the end of the loop treats entry 5 by its number.
  const std::vector<std::function<void(aiMesh&)>> changes = {
      [](aiMesh& m) { m.mVertices[1].y = 7.0f; },
      [](aiMesh& m) { m.mVertices[2].z = 0.0f; },  // +0 for -0
      [](aiMesh& m) { m.mNormals[0].z = 1.0f; },
      [](aiMesh& m) { m.mTextureCoords[0][2].y = 0.25f; },
      [](aiMesh& m) { std::swap(m.mFaces[0].mIndices[0], m.mFaces[0].mIndices[1]); },
      [](aiMesh& m) { m.mFaces[0].mNumIndices = 2; },
      [](aiMesh& m) { m.mNumUVComponents[0] = 3; },
  };
  // Runs one round more than there are changes. The last leaves the mesh alone and must be
  // accepted, which shows that the refusals come from the changes and not from the setup.
  for (size_t k = 0; k <= changes.size(); ++k) {
    SCOPED_TRACE(k);
    // A new importer each round gives a newly read scene, so one round's change cannot reach the
    // next. The importer owns the scene and frees it at the end of the round.
    Assimp::Importer importer;
    std::vector<std::string> warnings;
    // Starts with text of its own, so the check for "" below also proves that the callback ran.
    std::string why, unplaced = "not read";
    std::vector<GlbPlacement> placements;
    const aiScene* scene = readWithAssimpInPlaceOf(
        importer, "model.glb", geometry.standIn.data(), geometry.standIn.size(), false, false,
        warnings, why,
        [&](const aiScene& raw) { unplaced = notePlacements(raw, geometry, placements); });
    ASSERT_NE(scene, nullptr) << why;
    ASSERT_EQ(unplaced, "");
    // The importer hands out a pointer to const, but the scene itself is not a const object, so it
    // may be changed here.
    aiScene& s = *const_cast<aiScene*>(scene);
    // The textured mesh: the first.
    ASSERT_GE(s.mNumMeshes, 1u);
    aiMesh& mesh = *s.mMeshes[0];
    ASSERT_NE(mesh.mTextureCoords[0], nullptr);
    if (k < changes.size()) changes[k](mesh);
    // Noted after the change and before fill(), so any difference later is fill()'s doing.
    const aiVector3D* vertices = mesh.mVertices;
    const aiFace* faces = mesh.mFaces;
    const unsigned count = mesh.mNumVertices;
    // Declared after the importer and so destroyed before it, while the scene still exists.
    GlbSceneArrays arrays;
    const std::string refused = arrays.fill(s, geometry, placements, 1);
    if (k == changes.size()) {
      EXPECT_EQ(refused, "");  // unchanged: taken
      continue;
    }
    EXPECT_NE(refused, "");
    // A refusal must come before anything is replaced: the mesh still has its own arrays and
    // vertex count, not a mixture of old and new.
    EXPECT_EQ(mesh.mVertices, vertices);
    EXPECT_EQ(mesh.mFaces, faces);
    EXPECT_EQ(mesh.mNumVertices, count);
    // Gives the face its third corner back before arrays and importer are destroyed; the change
    // touched the count alone, not the index array.
    if (k == 5) mesh.mFaces[0].mNumIndices = 3;
  }
}
