#include "tools/model_writer.h"

#include "import/image_decode.h"
#include "platform/files.h"
#include "scene/texture_loader.h"
#include "tools/tga_writer.h"

namespace {

// An unused slot among the three the viewer always loads.
constexpr float kUnusedGrey = 0.8f;

bool writeGeometry(const SceneGeometry& g, const std::string& folder, std::string& error) {
  const size_t n = static_cast<size_t>(g.vertexCount);
  // TexCoords.sng holds the packed (u, v) pairs at the start of the texCoords buffer.
  const void* data[kGeometryFileCount] = {g.vertices.data(), g.normals.data(), g.colors.data(),
                                          g.texCoords.data(), g.textureIds.data()};
  for (int f = 0; f < kGeometryFileCount; ++f) {
    const std::string path = platform::joinPath(folder, kGeometryFileNames[f]);
    if (!writeFileBytes(path, data[f], n * kGeometryRecordBytes[f], error)) return false;
  }
  return true;
}

bool writeTexture(const TextureImage& image, const std::string& path, std::string& error) {
  const std::vector<uint8_t> bytes = encodeTga(image);
  return writeFileBytes(path, bytes.data(), bytes.size(), error);
}

}  // namespace

bool folderHoldsScene(const std::string& folder) {
  for (const char* name : kGeometryFileNames)
    if (platform::fileExists(platform::joinPath(folder, name))) return true;
  return false;
}

bool writeImportedScene(const ImportResult& scene, const std::string& folder, std::string& error) {
  if (!writeGeometry(scene.geometry, folder, error)) return false;
  bool written[kTextureFileCount] = {};
  for (const SlotImage& s : scene.images) {
    if (!writeTexture(s.image, platform::joinPath(folder, slotTextureFile(s.slot)), error))
      return false;
    if (s.slot < kTextureFileCount) written[s.slot] = true;
  }
  for (int slot = 0; slot < kTextureFileCount; ++slot)
    if (!written[slot] && !writeTexture(solidTexture(kUnusedGrey, kUnusedGrey, kUnusedGrey),
                                        platform::joinPath(folder, slotTextureFile(slot)), error))
      return false;
  return true;
}
