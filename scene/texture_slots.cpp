/*
 * Maps texture slots to file names and lists the slots to load: the named ones unconditionally,
 * the numbered ones only where a batch uses them.
 */
#include "scene/texture_slots.h"

std::string textureFileName(int32_t slot) {
  if (slot >= 0 && slot < kFirstNumberedSlot) return kTextureFiles[slot];
  return "texture" + std::to_string(slot) + ".tga";
}

std::vector<int32_t> namedTextureSlots() {
  std::vector<int32_t> slots;
  for (int32_t slot = 0; slot < kFirstNumberedSlot; ++slot) slots.push_back(slot);
  return slots;
}

std::vector<int32_t> numberedSlotsUsed(const SceneGeometry& scene) {
  bool used[kTextureSlots] = {};
  // The sentinel, index 0, is never drawn.
  for (int32_t k = 1; k <= scene.batchCount; ++k) {
    const int32_t slot = scene.batches[k].texture;
    // Batch slots may hold any int32_t, so this check also keeps the index inside `used`: 256 or
    // -1 is skipped.
    if (slot >= kFirstNumberedSlot && slot < kTextureSlots) used[slot] = true;
  }
  // Scanning the flags in slot order gives ascending slots without duplicates: batches using 7, 3,
  // 7 yield 3, 7.
  std::vector<int32_t> slots;
  for (int32_t slot = kFirstNumberedSlot; slot < kTextureSlots; ++slot)
    if (used[slot]) slots.push_back(slot);
  return slots;
}
