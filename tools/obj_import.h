// Wavefront OBJ (with its MTL) to a viewer scene: triangles wound for the viewer's culling,
// materials mapped to the three texture slots, textures converted to TGA.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/scene_generator.h"
#include "tools/tga_writer.h"

inline constexpr int kImportSlots = 3;
inline constexpr const char* kSlotNames[kImportSlots] = {"wall", "ground", "roof"};

// `--slot wall=brick,stone`: the named materials go to one slot.
struct SlotRule {
  int slot = 0;
  std::vector<std::string> materials;
};

struct ImportOptions {
  std::vector<SlotRule> rules;
  // Scale and move the model so the viewer's start camera sees all of it.
  bool fit = true;
};

// The longest side of a fitted model, in world units, and where it stands.
inline constexpr float kFitSize = 64.0f;

struct ImportedScene {
  GeneratedScene geometry;  // grouped by slot: at most three batches
  std::array<TgaImage, kImportSlots> textures;
  std::array<std::vector<std::string>, kImportSlots> slotMaterials;  // in order of first use
  std::vector<std::string> warnings;
  size_t polygons = 0;  // faces in the file, before triangulation
};

// Parses "wall=brick,stone" (or "0=brick"); false with the reason in `error`.
bool parseSlotRule(const std::string& text, SlotRule& rule, std::string& error);

// Slot of each material, given in order of first use: the rules first, then the slots no rule
// names in order, then slot 0. Appends a warning for every material that has to share.
std::vector<int> assignSlots(const std::vector<std::string>& materials,
                             const std::vector<SlotRule>& rules,
                             std::vector<std::string>& warnings);

// Splits a simple polygon (its corners in order, any winding) into triangles that keep that
// winding, as index triples into `corners`. Concave polygons are ear-clipped.
std::vector<std::array<int, 3>> triangulatePolygon(const std::vector<Vec3>& corners);

// Reads `objPath`, its MTL files and their images. False with a message naming the file (and
// the line, where there is one) when the input is broken.
bool importObj(const std::string& objPath, const ImportOptions& options, ImportedScene& out,
               std::string& error);

// Writes the five geometry files and wall.tga, ground.tga, roof.tga into `folder`.
bool writeImportedScene(const ImportedScene& scene, const std::string& folder, std::string& error);
