// Which slots a scene draws from 3 up, and the file each slot is read from.
#include "scene/texture_slots.h"

#include <gtest/gtest.h>

#include <vector>

TEST(TextureSlotNames, NumberedSlotsAreTheDrawnOnesFromThreeUp) {
  struct Case {
    std::vector<int32_t> slots;  // per triangle
    std::vector<int32_t> loaded;
  };
  const Case cases[] = {
      {{0, 1, 2}, {}},
      {{3, 255, 3, 7, 0}, {3, 7, 255}},
      // The sentinel's -1 is never drawn; slots outside the table have no file.
      {{-1, 4, 256, 1000, -5}, {4}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> perVertex;
    for (int32_t s : c.slots) perVertex.insert(perVertex.end(), 3, s);
    SceneGeometry scene = allocateScene(static_cast<int32_t>(perVertex.size()));
    for (size_t j = 0; j < perVertex.size(); ++j) scene.textureIds[j] = perVertex[j];
    buildBatches(scene);
    EXPECT_EQ(numberedSlotsUsed(scene), c.loaded);
  }
  EXPECT_EQ(textureFileName(0), "wall.tga");
  EXPECT_EQ(textureFileName(2), "roof.tga");
  EXPECT_EQ(textureFileName(3), "texture3.tga");
  EXPECT_EQ(textureFileName(255), "texture255.tga");
}
