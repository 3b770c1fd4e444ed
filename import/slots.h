// Texture slots for a model's materials: each material its own slot, in order of first use.
#pragma once

#include <string>
#include <vector>

#include "scene/types.h"

// Materials beyond the texture table share its last slot.
inline constexpr int kLastSlot = kTextureSlots - 1;

// `--slot wall=brick,stone`: the named materials go to one slot.
struct SlotRule {
  int slot = 0;
  std::vector<std::string> materials;
};

// Parses "wall=brick,stone", "0=brick" or "17=glass"; false with the reason in `error`.
bool parseSlotRule(const std::string& text, SlotRule& rule, std::string& error);

// Slot of each material, given in order of first use: the rules first, then the slots no rule
// names in order. When the slots run out the rest share the last one, with one warning.
std::vector<int> assignSlots(const std::vector<std::string>& materials,
                             const std::vector<SlotRule>& rules,
                             std::vector<std::string>& warnings);
