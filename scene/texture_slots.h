// Which texture file fills which slot of the texture table, and which slots a scene draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/geometry.h"
#include "scene/texture_loader.h"
#include "scene/types.h"

// Slots 0 to 2 have their own names; every slot from here up is "texture<slot>.tga".
inline constexpr int32_t kFirstNumberedSlot = kTextureFileCount;

// The file name of a slot's texture, without a folder: "wall.tga" for 0, "texture7.tga" for 7.
std::string textureFileName(int32_t slot);

// The slots 0 to 2, loaded whatever the scene draws.
std::vector<int32_t> namedTextureSlots();

// The slots from 3 to 255 that a drawn batch of `scene` uses, in ascending order, each once.
std::vector<int32_t> numberedSlotsUsed(const SceneGeometry& scene);
