#include "import/material_images.h"

#include <assimp/material.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "import/assimp_read.h"
#include "import/image_decode.h"
#include "platform/files.h"

namespace {

// Materials that name no colour get this grey.
constexpr float kPlainGrey = 0.8f;
// Image files larger than this are refused rather than read into memory.
constexpr int64_t kMaxImageBytes = int64_t{512} << 20;

aiColor4D baseColour(const aiMaterial& m) {
  aiColor4D c(kPlainGrey, kPlainGrey, kPlainGrey, 1.0f);
  if (m.Get(AI_MATKEY_BASE_COLOR, c) != AI_SUCCESS) m.Get(AI_MATKEY_COLOR_DIFFUSE, c);
  return c;
}

// The path of the base-colour image as the file gives it; empty when there is none.
std::string imageReference(const aiMaterial& m) {
  aiString path;
  for (aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE})
    if (m.GetTexture(type, 0, &path) == AI_SUCCESS && path.length > 0) return path.C_Str();
  return {};
}

bool decodeEmbedded(const aiTexture& t, TextureImage& out, std::string& why) {
  if (!t.pcData) {
    why = "holds no pixels";
    return false;
  }
  // A height of 0 marks a compressed file (PNG, JPEG, ...) of mWidth bytes.
  if (t.mHeight == 0)
    return decodeImage(reinterpret_cast<const uint8_t*>(t.pcData), t.mWidth, out, why);
  if (t.mWidth > INT32_MAX || t.mHeight > INT32_MAX) {
    why = "too large";
    return false;
  }
  // Some readers keep fewer bytes a texel than an aiTexel and say so in the format hint.
  TexelLayout layout;
  const std::string hint(t.achFormatHint, strnlen(t.achFormatHint, sizeof t.achFormatHint));
  if (!texelLayout(hint, layout, why)) return false;
  return imageFromTexels(reinterpret_cast<const uint8_t*>(t.pcData), static_cast<int>(t.mWidth),
                         static_cast<int>(t.mHeight), layout, out, why);
}

// Image paths may use backslashes or be absolute paths of another machine: try the path as it
// stands beside the model, then its last part alone.
std::vector<std::string> candidatePaths(std::string ref, const std::string& folder) {
  std::replace(ref.begin(), ref.end(), '\\', '/');
  std::vector<std::string> paths;
  paths.push_back(!ref.empty() && ref[0] == '/' ? ref : platform::joinPath(folder, ref));
  const size_t slash = ref.rfind('/');
  if (slash != std::string::npos)
    paths.push_back(platform::joinPath(folder, ref.substr(slash + 1)));
  return paths;
}

bool readImageFile(const std::string& path, TextureImage& out, std::string& why) {
  const int64_t length = platform::fileLength(path);
  if (length < 0) {
    why = length == platform::kNotAFile ? "not a regular file" : "no such file";
    return false;
  }
  if (length > kMaxImageBytes) {
    why = "too large (" + std::to_string(length) + " bytes)";
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  const int64_t got = platform::readBlock(path, bytes.data(), bytes.size(), &why);
  if (got < 0) return false;
  return decodeImage(bytes.data(), static_cast<size_t>(got), out, why);
}

bool externalImage(const std::string& ref, const std::string& folder, TextureImage& out,
                   std::string& source, std::string& why) {
  if (folder.empty()) {
    why = "not read: the model came from memory";
    return false;
  }
  const std::vector<std::string> paths = candidatePaths(ref, folder);
  std::string path = paths.front();
  for (const std::string& p : paths)
    if (platform::fileLength(p) >= 0) {
      path = p;
      break;
    }
  source = path;
  if (readImageFile(path, out, why)) return true;
  why = path + ": " + why;
  return false;
}

}  // namespace

std::string materialName(const aiScene& scene, unsigned index) {
  aiString name;
  if (index < scene.mNumMaterials &&
      scene.mMaterials[index]->Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length > 0)
    return oneLine(name.C_Str());
  return "material " + std::to_string(index);
}

TextureImage materialTexture(const aiScene& scene, unsigned index, const std::string& model,
                             const std::string& folder, std::string& source,
                             std::vector<std::string>& warnings) {
  const std::string name = materialName(scene, index);
  const aiMaterial* m = index < scene.mNumMaterials ? scene.mMaterials[index] : nullptr;
  const std::string ref = m ? imageReference(*m) : std::string();
  TextureImage image;
  std::string why;
  if (!ref.empty()) {
    const aiTexture* embedded = scene.GetEmbeddedTexture(ref.c_str());
    source = embedded ? "embedded image " + ref : ref;
    const bool read = embedded ? decodeEmbedded(*embedded, image, why)
                               : externalImage(ref, folder, image, source, why);
    source = oneLine(source);
    if (read) return image;
    warnings.push_back(oneLine(model + ": material " + name + ": image " + ref + ": " + why +
                               "; using its colour"));
  }
  const aiColor4D c = m ? baseColour(*m) : aiColor4D(kPlainGrey, kPlainGrey, kPlainGrey, 1.0f);
  source = "colour of " + name;
  return solidTexture(c.r, c.g, c.b);
}
