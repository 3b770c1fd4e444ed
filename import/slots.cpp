/*
 * Turns slot rules written as text into SlotRule values, and gives each material in a list a
 * texture slot. The rules are applied first, matching materials by exact name; materials left over
 * then take the lowest unclaimed slots in list order, and share the last slot once none is free.
 */
#include "import/slots.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "scene/texture_loader.h"
#include "scene/texture_slots.h"

namespace {

// A slot by its name or its number; -1 when the text is neither.
int slotByName(const std::string& text) {
  // wall, ground and roof name slots 0 to 2, as their files do.
  for (int s = 0; s < kFirstNumberedSlot; ++s)
    if (text + ".tga" == kTextureFiles[s]) return s;
  int slot = -1;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, slot);
  // from_chars stops at the first character it cannot use, so `ptr != end` turns away text such as
  // "3x".
  if (text.empty() || ec != std::errc() || ptr != end || slot < 0 || slot > kLastSlot) return -1;
  return slot;
}

}  // namespace

bool parseSlotRule(const std::string& text, SlotRule& rule, std::string& error) {
  // Only the first '=' splits, so a material name may itself contain one.
  const size_t eq = text.find('=');
  if (eq == std::string::npos) {
    error = "'" + text + "' is not SLOT=MATERIAL[,MATERIAL...]";
    return false;
  }
  const std::string slot = text.substr(0, eq);
  rule = SlotRule{};
  rule.slot = slotByName(slot);
  if (rule.slot < 0) {
    error = "unknown slot '" + slot + "' (use wall, ground, roof or 0 to " +
            std::to_string(kLastSlot) + ")";
    return false;
  }
  std::stringstream names(text.substr(eq + 1));
  // Empty names are skipped but spaces are kept: "2=a,,b" gives a and b, "2=a, b" gives a and "
  // b".
  for (std::string name; std::getline(names, name, ',');)
    if (!name.empty()) rule.materials.push_back(name);
  if (rule.materials.empty()) {
    error = "'" + text + "' names no material";
    return false;
  }
  return true;
}

std::vector<int> assignSlots(const std::vector<std::string>& materials,
                             const std::vector<SlotRule>& rules,
                             std::vector<std::string>& warnings) {
  std::vector<int> slots(materials.size(), -1);
  std::vector<bool> claimed(kTextureSlots, false);
  for (const SlotRule& rule : rules) {
    // Claimed even when no material matches. The slot indexes `claimed` unchecked, so it must be
    // in range, as parseSlotRule ensures. Where two rules name one material, the later wins.
    claimed[rule.slot] = true;
    for (size_t m = 0; m < materials.size(); ++m)
      if (std::find(rule.materials.begin(), rule.materials.end(), materials[m]) !=
          rule.materials.end())
        slots[m] = rule.slot;
  }
  int nextFree = 0;
  size_t sharing = 0;
  for (size_t m = 0; m < materials.size(); ++m) {
    // With a rule putting a in slot 0, the materials b, a, c get 1, 0, 2.
    if (slots[m] >= 0) continue;
    while (nextFree < kTextureSlots && claimed[nextFree]) ++nextFree;
    if (nextFree < kTextureSlots) {
      slots[m] = nextFree;
      claimed[nextFree] = true;
    } else {
      slots[m] = kLastSlot;
      ++sharing;
    }
  }
  if (sharing > 0)
    warnings.push_back(std::to_string(sharing) + " more materials share slot " +
                       std::to_string(kLastSlot) + ": the viewer has " +
                       std::to_string(kTextureSlots) + " texture slots; choose with --slot");
  return slots;
}
