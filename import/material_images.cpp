#include "import/material_images.h"

#include <assimp/material.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "import/assimp_read.h"
#include "import/image_decode.h"
#include "platform/files.h"
#include "platform/text.h"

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

// How many folders below the model's own an image is looked for by its name.
constexpr int kSearchDepth = 2;

// The path as this machine reads it: backslashes are separators.
std::string withSlashes(std::string ref) {
  std::replace(ref.begin(), ref.end(), '\\', '/');
  return ref;
}

// The file name an image path ends in, as another machine wrote it: after the last / or \,
// with a drive letter ("D:") dropped.
std::string lastComponent(const std::string& ref) {
  std::string name = withSlashes(ref);
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name.size() > 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    name.erase(0, 2);
  return name;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The file called `name`, in any case, in `folder` or the folders below it down to
// kSearchDepth levels: the shallowest first, and within one folder the exact name first.
// Empty when there is none.
std::string findByName(const std::string& folder, const std::string& name) {
  std::vector<std::string> level = {folder};
  for (int depth = 0; depth <= kSearchDepth && !level.empty(); ++depth) {
    std::vector<std::string> below;
    for (const std::string& dir : level) {
      const platform::FolderListing listing = platform::listFolder(dir);
      std::string match;
      for (const std::string& file : listing.files) {
        if (file == name) return platform::joinPath(dir, file);
        if (match.empty() && sameIgnoringCase(file, name)) match = file;
      }
      if (!match.empty()) return platform::joinPath(dir, match);
      for (const std::string& sub : listing.folders) below.push_back(platform::joinPath(dir, sub));
    }
    level = std::move(below);
  }
  return {};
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

// The image file `ref` names: the path as it stands (beside the model when relative), else a
// file of its name near the model, which `found` then holds. Empty when there is neither.
std::string imagePath(const std::string& ref, const std::string& folder, std::string& found) {
  const std::string given = withSlashes(ref);
  const std::string path =
      !given.empty() && given[0] == '/' ? given : platform::joinPath(folder, given);
  if (platform::fileLength(path) != platform::kNoFile) return path;
  const std::string name = lastComponent(ref);
  found = name.empty() ? std::string() : findByName(folder, name);
  return found;
}

bool externalImage(const std::string& ref, const std::string& folder, TextureImage& out,
                   std::string& source, std::string& found, std::string& why) {
  if (folder.empty()) {
    why = "not read: the model came from memory";
    return false;
  }
  const std::string path = imagePath(ref, folder, found);
  if (path.empty()) {
    why = "no such file, nor a file " + lastComponent(ref) + " in " + folder + " or " +
          std::to_string(kSearchDepth) + " folders below it";
    return false;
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
    return platform::printableText(name.C_Str());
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
    std::string found;
    const bool read = embedded ? decodeEmbedded(*embedded, image, why)
                               : externalImage(ref, folder, image, source, found, why);
    source = platform::printableText(source);
    if (read && !found.empty())
      warnings.push_back(platform::printableText(model + ": material " + name + ": image " + ref +
                                                 " is not there; using " + found +
                                                 ", found by its name"));
    if (read) return image;
    warnings.push_back(platform::printableText(model + ": material " + name + ": image " + ref +
                                               ": " + why + "; using its colour"));
  }
  const aiColor4D c = m ? baseColour(*m) : aiColor4D(kPlainGrey, kPlainGrey, kPlainGrey, 1.0f);
  source = "colour of " + name;
  return solidTexture(c.r, c.g, c.b);
}
