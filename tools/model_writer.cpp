/*
 * Writes an import result as a scene folder: geometry first, then the images, then plain textures
 * for slots left without one. The first failed write ends the work, and files already written
 * stay. folderInUse only looks at the folder and writeImportedScene does not call it, so a caller
 * that must not overwrite has to ask first.
 */
#include "tools/model_writer.h"

#include "import/image_decode.h"
#include "platform/files.h"
#include "scene/texture_loader.h"
#include "scene/texture_slots.h"
#include "tools/scene_generator.h"
#include "tools/tga_writer.h"

namespace {

// An unused slot among the three the viewer always loads.
constexpr float kUnusedGrey = 0.8f;

bool writeGeometry(const SceneGeometry& g, const std::string& folder, std::string& error) {
  // TexCoords.sng holds the packed (u, v) pairs at the start of the texCoords buffer.
  const void* data[kGeometryFileCount] = {g.vertices.data(), g.normals.data(), g.colors.data(),
                                          g.texCoords.data(), g.textureIds.data()};
  // The buffers go over as untyped pointers, so a swapped order in the array would go unnoticed by
  // the compiler.
  return writeGeometryFiles(data, static_cast<size_t>(g.vertexCount), folder, error);
}

}  // namespace

std::string folderInUse(const std::string& folder) {
  // Asked first, because a scene folder has entries too and would get the other message.
  if (folderHoldsScene(folder)) return folder + " already holds a scene; --force replaces it";
  if (platform::folderHasEntries(folder))
    return folder + " holds other files and no scene; --force writes the scene beside them";
  return {};
}

bool writeImportedScene(const ImportResult& scene, const std::string& folder, std::string& error) {
  if (!writeGeometry(scene.geometry, folder, error)) return false;
  bool written[kTextureFileCount] = {};
  for (const SlotImage& s : scene.images) {
    if (!writeTgaFile(s.image, platform::joinPath(folder, textureFileName(s.slot)), error))
      return false;
    // Higher slots get their file but no mark, as the array has no room for them.
    if (s.slot < kTextureFileCount) written[s.slot] = true;
  }
  for (int slot = 0; slot < kTextureFileCount; ++slot)
    if (!written[slot] && !writeTgaFile(solidTexture(kUnusedGrey, kUnusedGrey, kUnusedGrey),
                                        platform::joinPath(folder, textureFileName(slot)), error))
      return false;
  return true;
}
