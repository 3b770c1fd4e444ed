/*
 * Reads an OBJ file with its materials and images and builds triangle lists plus one texture for
 * each slot. scanObj first goes over the raw text for line numbers, which importObj uses in its
 * messages. importObj then checks indices, splits polygons and sums smoothing normals over all
 * faces; corner normals wait for a second pass, because a sum is complete only after the last
 * face. assignSlots maps materials to slots, triangles are put out slot by slot, and textures come
 * last. A failure returns false with a message and may leave the output partly filled.
 */
#include "tools/obj_import.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "platform/files.h"
#include "scene/geometry.h"
#include "tools/image_import.h"
#include "tools/vec_math.h"

namespace {

namespace fs = std::filesystem;

// Materials without an image get their diffuse colour; faces without a material, this grey.
constexpr float kPlainGrey = 0.8f;
// Image files larger than this are refused rather than read into memory.
constexpr int64_t kMaxImageBytes = int64_t{512} << 20;

// Carriage returns count as blanks, so files with Windows line ends give the same words. A string
// of nothing but blanks comes back empty.
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

std::vector<std::string> splitWords(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string at(const std::string& file, int line) {
  return line > 0 ? file + ":" + std::to_string(line) : file;
}

bool readWholeFile(const std::string& path, int64_t limit, std::vector<uint8_t>& bytes,
                   std::string& error) {
  // The length is checked against the limit before any memory is taken for it. A negative length
  // covers both a missing path and one that is no regular file.
  const int64_t length = platform::fileLength(path);
  if (length < 0) {
    error = platform::fileExists(path) ? "not a regular file" : "no such file";
    return false;
  }
  if (length > limit) {
    error = "too large (" + std::to_string(length) + " bytes)";
    return false;
  }
  bytes.assign(static_cast<size_t>(length), 0);
  const int64_t got = platform::readBlock(path, bytes.data(), bytes.size(), &error);
  if (got < 0) return false;
  // The file may have become shorter since its length was taken, so only the bytes read are kept.
  bytes.resize(static_cast<size_t>(got));
  return true;
}

// Where statements sit in the text files, so errors can name a line. The parsing itself is
// tinyobjloader's; this only finds line numbers by the statement's first word.
struct Statement {
  int line;
  std::string rest;
};

// Splits each line at its first blank and keeps the rest whole, so a line of usemtl red brick
// gives the word usemtl and the rest red brick. Empty lines and comments are skipped but still
// counted. A file that cannot be opened gives an empty list.
std::vector<std::pair<std::string, Statement>> statements(const std::string& path) {
  std::vector<std::pair<std::string, Statement>> found;
  std::ifstream in(path);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    const std::string t = trim(text);
    if (t.empty() || t[0] == '#') continue;
    const size_t space = t.find_first_of(" \t");
    const std::string word = t.substr(0, space);
    found.push_back({word, {line, space == std::string::npos ? "" : trim(t.substr(space))}});
  }
  return found;
}

// One `newmtl` block of an MTL file.
struct MaterialSource {
  std::string mtlPath;
  int line = 0;       // of `newmtl`
  int imageLine = 0;  // of `map_Kd`, 0 when there is none
};

// Where a name occurs more than once, usemtlLines keeps its first line and materials keeps its
// last newmtl block.
struct ObjLayout {
  std::vector<int> faceLines;  // faces of three or more corners, in file order
  std::map<std::string, int> usemtlLines;
  std::map<std::string, MaterialSource> materials;
};

bool scanObj(const std::string& objPath, ObjLayout& layout, std::string& error) {
  const std::string folder = fs::path(objPath).parent_path().string();
  for (const auto& [word, s] : statements(objPath)) {
    if (word == "f") {
      // tinyobjloader drops faces of fewer than three corners, so they are left out here too;
      // counting one would shift the line of each later face.
      if (splitWords(s.rest).size() >= 3) layout.faceLines.push_back(s.line);
    } else if (word == "usemtl") {
      // emplace leaves an existing entry alone, so an error names the first use.
      layout.usemtlLines.emplace(s.rest, s.line);
    } else if (word == "mtllib") {
      for (const std::string& name : splitWords(s.rest)) {
        // MTL names are relative to the OBJ's folder. An OBJ path without a folder has an empty
        // parent, which stands for the current one.
        const std::string mtl = platform::joinPath(folder.empty() ? "." : folder, name);
        // tinyobjloader merely warns about a missing MTL and goes on without its materials; here
        // it ends the import with the line that named it.
        if (platform::fileLength(mtl) < 0) {
          error = at(objPath, s.line) + ": mtllib " + name + ": cannot open " + mtl +
                  (platform::fileExists(mtl) ? ": not a regular file" : ": no such file");
          return false;
        }
        std::string current;
        for (const auto& [mword, m] : statements(mtl)) {
          if (mword == "newmtl") {
            current = m.rest;
            // Replaces an earlier block of the same name, its image line included.
            layout.materials[current] = {mtl, m.line, 0};
          } else if (mword == "map_Kd" && !current.empty()) {
            layout.materials[current].imageLine = m.line;
          }
        }
      }
    }
  }
  return true;
}

// tinyobjloader ends its messages with "line N.)"; put the file and line in front instead.
std::string locateMessage(const std::string& objPath, const std::string& message) {
  std::string text = trim(message);
  const size_t pos = text.rfind("line ");
  int line = 0;
  if (pos != std::string::npos) line = std::atoi(text.c_str() + pos + 5);
  return at(objPath, line) + ": " + text;
}

// Image paths in MTL files are relative to the MTL's folder, and may use backslashes.
std::string imagePath(const std::string& mtlPath, std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  // A path that is absolute once its slashes are turned is used as it stands.
  if (!name.empty() && name[0] == '/') return name;
  const std::string folder = fs::path(mtlPath).parent_path().string();
  return platform::joinPath(folder.empty() ? "." : folder, name);
}

struct Corner {
  Vec3 position;
  float u = 0, v = 0;
  Vec3 normal{};
  // False until the face supplies a normal; the corner then gets one from its smoothing group or
  // from the flat face.
  bool hasNormal = false;
  // Counted from 0. Corners with the same index and smoothing group share one normal.
  int positionIndex = 0;
};

struct Triangle {
  Corner c[3];
  // 0 means no smoothing.
  unsigned smoothingGroup = 0;
  int slot = 0;
};

// One factor for all three axes keeps the proportions: a model 2 wide, 4 tall and 1 deep is scaled
// by kFitSize / 4.
void fitToStartView(std::vector<Vec3>& positions) {
  if (positions.empty()) return;
  Vec3 lo = positions[0], hi = positions[0];
  for (const Vec3& p : positions) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  const float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  // Points that all coincide have no extent; they are moved but not scaled, which avoids a
  // division by zero.
  const float scale = extent > 0 ? kFitSize / extent : 1.0f;
  // Centred on the origin in x and z, standing on the ground plane y = 0.
  const Vec3 origin = {(lo.x + hi.x) / 2, lo.y, (lo.z + hi.z) / 2};
  for (Vec3& p : positions) {
    p = {(p.x - origin.x) * scale, (p.y - origin.y) * scale, (p.z - origin.z) * scale};
  }
}

}  // namespace

// Splits at the first equals sign, so a material name may contain one but not a comma. Empty names
// are dropped: 0=brick,,stone gives slot 0 the materials brick and stone. After a failure the rule
// must not be used, since its slot can be -1, which assignSlots would take as an array index.
bool parseSlotRule(const std::string& text, SlotRule& rule, std::string& error) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos) {
    error = "'" + text + "' is not SLOT=MATERIAL[,MATERIAL...]";
    return false;
  }
  const std::string slot = text.substr(0, eq);
  rule = SlotRule{};
  rule.slot = -1;
  for (int s = 0; s < kImportSlots; ++s)
    if (slot == kSlotNames[s] || slot == std::to_string(s)) rule.slot = s;
  if (rule.slot < 0) {
    error = "unknown slot '" + slot + "' (use wall, ground, roof or 0, 1, 2)";
    return false;
  }
  std::stringstream names(text.substr(eq + 1));
  for (std::string name; std::getline(names, name, ',');)
    if (!name.empty()) rule.materials.push_back(name);
  if (rule.materials.empty()) {
    error = "'" + text + "' names no material";
    return false;
  }
  return true;
}

// Rules are applied first; each material left over then takes the lowest unclaimed slot, in list
// order. With three slots, materials a, b, c, d and a rule giving c slot 1, a gets 0, b gets 2,
// and d shares 0 with a warning.
std::vector<int> assignSlots(const std::vector<std::string>& materials,
                             const std::vector<SlotRule>& rules,
                             std::vector<std::string>& warnings) {
  std::vector<int> slots(materials.size(), -1);
  bool claimed[kImportSlots] = {};
  for (const SlotRule& rule : rules) {
    // The slot counts as claimed even if none of the rule's materials occur, so only the overflow
    // into slot 0 can still put others there. Where two rules name one material, the later one
    // wins.
    claimed[rule.slot] = true;
    for (size_t m = 0; m < materials.size(); ++m)
      if (std::find(rule.materials.begin(), rule.materials.end(), materials[m]) !=
          rule.materials.end())
        slots[m] = rule.slot;
  }
  int nextFree = 0;
  for (size_t m = 0; m < materials.size(); ++m) {
    if (slots[m] >= 0) continue;
    while (nextFree < kImportSlots && claimed[nextFree]) ++nextFree;
    if (nextFree < kImportSlots) {
      slots[m] = nextFree;
      claimed[nextFree] = true;
    } else {
      slots[m] = 0;
      const std::string name = materials[m].empty() ? "(no material)" : materials[m];
      warnings.push_back("material " + name +
                         " shares slot 0 (wall): only three textures fit; choose with --slot");
    }
  }
  return slots;
}

// Clips ears: cuts off a corner whose triangle turns the polygon's way and holds no other corner,
// until three are left. The triangles index into the input and keep its winding. From three
// corners up there are n - 2 of them, also when the rest is fanned; fewer corners give none.
std::vector<std::array<int, 3>> triangulatePolygon(const std::vector<Vec3>& corners) {
  const int n = static_cast<int>(corners.size());
  std::vector<std::array<int, 3>> triangles;
  if (n < 3) return triangles;
  if (n == 3) return {{0, 1, 2}};

  // Newell's normal gives the polygon's plane and winding; work in the two other axes.
  Vec3 normal{0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const Vec3 a = corners[i], b = corners[(i + 1) % n];
    normal = add(normal,
                 {(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)});
  }
  const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  // Dropping the axis where the normal is longest leaves the flattened polygon its largest area. A
  // floor has its normal along y, so it is worked on in z and x.
  const int drop = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
  // Seen from the positive end of the axis, a polygon facing the other way turns backwards. The
  // sign undoes that, so convex corners come out positive for both.
  const float sign = (drop == 0 ? normal.x : drop == 1 ? normal.y : normal.z) >= 0 ? 1.0f : -1.0f;
  // The axes are taken in cyclic order, y z, z x and x y, so the flattened turn agrees with the
  // sign of the dropped component. Swapping a pair would make every convex corner on that axis
  // look reflex.
  auto flat = [&](int i, float& u, float& v) {
    const Vec3 p = corners[i];
    if (drop == 0)
      u = p.y, v = p.z;
    else if (drop == 1)
      u = p.z, v = p.x;
    else
      u = p.x, v = p.y;
  };
  // Twice the signed area of a, b, c, positive when it turns the polygon's way.
  auto turn = [&](int a, int b, int c) {
    float au, av, bu, bv, cu, cv;
    flat(a, au, av);
    flat(b, bu, bv);
    flat(c, cu, cv);
    // With sign 1, the corners (0, 0), (1, 0), (0, 1) give 1, twice the triangle's area of a half.
    return sign * ((bu - au) * (cv - av) - (bv - av) * (cu - au));
  };
  // Points on an edge count as inside, so a corner that just touches a candidate ear blocks it.
  auto inside = [&](int p, int a, int b, int c) {
    return turn(a, b, p) >= 0 && turn(b, c, p) >= 0 && turn(c, a, p) >= 0;
  };

  std::vector<int> left(n);
  for (int i = 0; i < n; ++i) left[i] = i;
  while (left.size() > 3) {
    const int m = static_cast<int>(left.size());
    bool clipped = false;
    for (int i = 0; i < m && !clipped; ++i) {
      // Neighbours wrap round the ring. Adding m - 1 rather than taking 1 away keeps the index
      // from going negative at i = 0.
      const int a = left[(i + m - 1) % m], b = left[i], c = left[(i + 1) % m];
      // A reflex corner, or one in line with its neighbours, cannot be an ear.
      if (turn(a, b, c) <= 0) continue;
      bool empty = true;
      for (int k : left)
        if (k != a && k != b && k != c && inside(k, a, b, c)) empty = false;
      if (!empty) continue;
      triangles.push_back({a, b, c});
      // Only the tip goes; what remains are still indices into the original corners.
      left.erase(left.begin() + i);
      clipped = true;
    }
    // A polygon with no ear left (self-touching, or all in a line): fan the rest.
    if (!clipped) {
      for (size_t i = 1; i + 1 < left.size(); ++i)
        triangles.push_back({left[0], left[i], left[i + 1]});
      return triangles;
    }
  }
  triangles.push_back({left[0], left[1], left[2]});
  return triangles;
}

bool importObj(const std::string& objPath, const ImportOptions& options, ImportedScene& out,
               std::string& error) {
  // Whatever the caller had in the scene is gone from here on, even if the import fails.
  out = ImportedScene{};
  if (platform::fileLength(objPath) < 0) {
    error = objPath + ": cannot open: " +
            (platform::fileExists(objPath) ? "not a regular file" : "no such file");
    return false;
  }
  ObjLayout layout;
  if (!scanObj(objPath, layout, error)) return false;

  tinyobj::ObjReaderConfig config;
  config.triangulate = false;  // triangulated here, so each face keeps its line number
  config.vertex_color = false;
  const std::string folder = fs::path(objPath).parent_path().string();
  config.mtl_search_path = folder.empty() ? "." : folder;
  tinyobj::ObjReader reader;
  if (!reader.ParseFromFile(objPath, config)) {
    error = locateMessage(objPath, reader.Error());
    return false;
  }
  // The warning text can hold several messages, one a line, and each is located by itself.
  std::istringstream warned(reader.Warning());
  for (std::string w; std::getline(warned, w);)
    if (!trim(w).empty()) out.warnings.push_back(locateMessage(objPath, w));
  const tinyobj::attrib_t& attrib = reader.GetAttrib();
  const std::vector<tinyobj::material_t>& materials = reader.GetMaterials();

  // tinyobjloader would give such faces no material and carry on, and they would end up plain
  // grey. The map is sorted by name, so of several unknown names the first by name is reported,
  // not the first in the file.
  for (const auto& [name, line] : layout.usemtlLines) {
    const bool known = std::any_of(materials.begin(), materials.end(),
                                   [&](const tinyobj::material_t& m) { return m.name == name; });
    if (!known) {
      error = at(objPath, line) + ": usemtl " + name + ": no material of that name" +
              (layout.materials.empty() ? " (the file names no MTL with mtllib)" : " in its MTL");
      return false;
    }
  }

  const int positions = static_cast<int>(attrib.vertices.size() / 3);
  const int texcoords = static_cast<int>(attrib.texcoords.size() / 2);
  const int normals = static_cast<int>(attrib.normals.size() / 3);

  // Material names in order of first use; "" stands for faces without one.
  std::vector<std::string> used;
  std::vector<int> materialOfTriangle;
  std::vector<Triangle> triangles;
  // Keyed by position index and smoothing group, so an edge between two groups stays hard although
  // both use the same positions.
  std::map<std::pair<int, unsigned>, Vec3> smooth;
  // Runs on across shapes, since the scanned face lines form a single list for the whole file.
  size_t polygon = 0;
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    const tinyobj::mesh_t& mesh = shape.mesh;
    size_t offset = 0;
    for (size_t f = 0; f < mesh.num_face_vertices.size(); ++f, ++polygon) {
      const int line = polygon < layout.faceLines.size() ? layout.faceLines[polygon] : 0;
      const size_t count = mesh.num_face_vertices[f];
      std::vector<Corner> corners(count);
      for (size_t k = 0; k < count; ++k) {
        const tinyobj::index_t& idx = mesh.indices[offset + k];
        // Checked before the index reaches the vertex array. Indices count from 0 here and from 1
        // in the file, so index 8 is reported as vertex 9.
        if (idx.vertex_index < 0 || idx.vertex_index >= positions) {
          error = at(objPath, line) + ": face uses vertex " + std::to_string(idx.vertex_index + 1) +
                  ", but the file has " + std::to_string(positions) + " vertices";
          return false;
        }
        // -1 is allowed: it marks a corner without a texture coordinate, which keeps u and v at 0.
        if (idx.texcoord_index >= texcoords || idx.texcoord_index < -1) {
          error = at(objPath, line) + ": face uses texture coordinate " +
                  std::to_string(idx.texcoord_index + 1) + ", but the file has " +
                  std::to_string(texcoords);
          return false;
        }
        if (idx.normal_index >= normals || idx.normal_index < -1) {
          error = at(objPath, line) + ": face uses normal " + std::to_string(idx.normal_index + 1) +
                  ", but the file has " + std::to_string(normals);
          return false;
        }
        Corner& c = corners[k];
        const float* p = &attrib.vertices[3 * static_cast<size_t>(idx.vertex_index)];
        c.position = {p[0], p[1], p[2]};
        c.positionIndex = idx.vertex_index;
        if (idx.texcoord_index >= 0) {
          c.u = attrib.texcoords[2 * static_cast<size_t>(idx.texcoord_index)];
          c.v = attrib.texcoords[2 * static_cast<size_t>(idx.texcoord_index) + 1];
        }
        if (idx.normal_index >= 0) {
          const float* q = &attrib.normals[3 * static_cast<size_t>(idx.normal_index)];
          c.normal = normalize({q[0], q[1], q[2]});
          c.hasNormal = true;
        }
      }
      // The indices of all faces in a shape lie end to end, so the next face starts where this one
      // stops.
      offset += count;

      const int materialId = f < mesh.material_ids.size() ? mesh.material_ids[f] : -1;
      const std::string name = materialId >= 0 && materialId < static_cast<int>(materials.size())
                                   ? materials[materialId].name
                                   : std::string();
      // The order of first use matters later: it decides which materials get the free slots and
      // whose image a shared slot takes.
      auto pos = std::find(used.begin(), used.end(), name);
      if (pos == used.end()) pos = used.insert(used.end(), name);
      const int material = static_cast<int>(pos - used.begin());

      const unsigned group = f < mesh.smoothing_group_ids.size() ? mesh.smoothing_group_ids[f] : 0;
      std::vector<Vec3> points(count);
      for (size_t k = 0; k < count; ++k) points[k] = corners[k].position;
      Vec3 area{0, 0, 0};  // twice the polygon's area along its normal
      for (const auto& t : triangulatePolygon(points)) {
        Triangle tri;
        for (int k = 0; k < 3; ++k) tri.c[k] = corners[t[k]];
        tri.smoothingGroup = group;
        // A cross product is as long as twice its triangle's area, so large polygons weigh more in
        // the mean. A 2 x 1 rectangle adds up to a length of 4 whichever way it was split.
        area = add(area, cross(sub(tri.c[1].position, tri.c[0].position),
                               sub(tri.c[2].position, tri.c[0].position)));
        triangles.push_back(tri);
        materialOfTriangle.push_back(material);
      }
      // Smooth normals: the polygons of one group share an area-weighted mean at each position.
      if (group != 0)
        for (const Corner& c : corners) {
          // Added once for each corner of the polygon, not of its triangles; otherwise a corner
          // that several triangles share would count more often.
          Vec3& sum = smooth[{c.positionIndex, group}];
          sum = add(sum, area);
        }
    }
  }
  out.polygons = polygon;
  if (triangles.empty()) {
    error = objPath + ": no faces to import";
    return false;
  }

  const std::vector<int> slotOfMaterial = assignSlots(used, options.rules, out.warnings);
  for (size_t m = 0; m < used.size(); ++m) out.slotMaterials[slotOfMaterial[m]].push_back(used[m]);

  std::vector<Triangle> bySlot[kImportSlots];
  for (size_t i = 0; i < triangles.size(); ++i) {
    Triangle t = triangles[i];
    // Taken before any corners are swapped, so a flat normal points to the front as the OBJ's
    // winding gives it.
    const Vec3 face =
        cross(sub(t.c[1].position, t.c[0].position), sub(t.c[2].position, t.c[0].position));
    // The given normals together tell which side is the front. If they sum to (0, 0, -3) and the
    // winding gives (0, 0, 1), the dot product is negative: the face is already clockwise from its
    // front and stays as it is.
    Vec3 given{0, 0, 0};
    bool anyGiven = false;
    for (Corner& c : t.c) {
      // A normal from the file comes first, then the smoothing group's mean, then the flat face.
      if (c.hasNormal) {
        given = add(given, c.normal);
        anyGiven = true;
      } else if (t.smoothingGroup != 0) {
        c.normal = normalize(smooth[{c.positionIndex, t.smoothingGroup}]);
      } else {
        c.normal = normalize(face);
      }
    }
    // OBJ faces are counter-clockwise seen from the front, where their normals point; the
    // viewer keeps clockwise faces, so turn every face whose front agrees with its winding.
    if (!anyGiven || dot(given, face) >= 0) std::swap(t.c[1], t.c[2]);
    bySlot[slotOfMaterial[materialOfTriangle[i]]].push_back(t);
  }

  GeneratedScene& g = out.geometry;
  // Going slot by slot puts the triangles of one texture in a single run. The arrays grow in step:
  // each corner adds one position, normal, colour and slot, and two texture coordinates.
  for (int s = 0; s < kImportSlots; ++s)
    for (const Triangle& t : bySlot[s])
      for (const Corner& c : t.c) {
        g.positions.push_back(c.position);
        g.normals.push_back(c.normal);
        g.colors.push_back({1, 1, 1, 1});
        g.texCoords.push_back(c.u);
        g.texCoords.push_back(c.v);
        g.slots.push_back(s);
      }
  // Can come after the normals, because an even scale and a shift leave directions unchanged.
  if (options.fit) fitToStartView(g.positions);

  // One texture per slot: the image of the slot's first material that has one.
  for (int s = 0; s < kImportSlots; ++s) {
    // The first material that has an image, and below it the first material of any kind, whose
    // colour serves when there is no image.
    const tinyobj::material_t* source = nullptr;
    const tinyobj::material_t* first = nullptr;
    for (const std::string& name : out.slotMaterials[s]) {
      for (const tinyobj::material_t& m : materials) {
        if (m.name != name) continue;
        if (!first) first = &m;
        if (m.diffuse_texname.empty()) continue;
        // Later materials are compared with the chosen one, so sharing the same image gives no
        // warning.
        if (!source) {
          source = &m;
        } else if (m.diffuse_texname != source->diffuse_texname) {
          out.warnings.push_back("material " + m.name + " has its own image " + m.diffuse_texname +
                                 ", but slot " + std::to_string(s) + " (" + kSlotNames[s] +
                                 ") holds one texture: " + source->diffuse_texname + " is used");
        }
      }
    }
    if (!source) {
      // No material is found for a slot that is empty or holds only faces without one.
      out.textures[s] = first
                            ? solidTexture(first->diffuse[0], first->diffuse[1], first->diffuse[2])
                            : solidTexture(kPlainGrey, kPlainGrey, kPlainGrey);
      continue;
    }
    // A material the line scan did not see is reported against the OBJ itself, without a line.
    const MaterialSource where = layout.materials.count(source->name)
                                     ? layout.materials[source->name]
                                     : MaterialSource{objPath, 0, 0};
    const std::string path = imagePath(where.mtlPath, source->diffuse_texname);
    // Built once for both failures below; it begins like a.mtl:7: map_Kd of material brick.
    const std::string context = at(where.mtlPath, where.imageLine) + ": map_Kd of material " +
                                source->name + ": " + path + ": ";
    std::vector<uint8_t> bytes;
    std::string why;
    if (!readWholeFile(path, kMaxImageBytes, bytes, why)) {
      error = context + "cannot open: " + why;
      return false;
    }
    if (!decodeImage(bytes, out.textures[s], why)) {
      error = context + why;
      return false;
    }
  }
  return true;
}

bool writeImportedScene(const ImportedScene& scene, const std::string& folder, std::string& error) {
  return writeSceneFiles(scene.geometry, scene.textures, folder, error);
}
