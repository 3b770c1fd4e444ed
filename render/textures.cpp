#include "render/textures.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <vector>

#include "platform/files.h"

static_assert(kFormatBgr == GL_BGR_EXT && kFormatBgra == GL_BGRA_EXT);
static_assert(kFormatCompressedRgb == GL_COMPRESSED_RGB_ARB &&
              kFormatCompressedRgba == GL_COMPRESSED_RGBA_ARB);

namespace {

// The cache holds the textures of the last scenes and models opened, not of every one ever.
constexpr size_t kKeptTextures = 512;

// The driver and GLU as far as they decide what a build makes of an image.
std::string driverIdentity() {
  std::string identity;
  for (const GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION}) {
    const GLubyte* text = glGetString(name);
    identity += text ? reinterpret_cast<const char*>(text) : "";
    identity += '\n';
  }
  const GLubyte* glu = gluGetString(GLU_VERSION);
  return identity + (glu ? reinterpret_cast<const char*>(glu) : "");
}

// Clears the errors earlier calls left, so the next glGetError speaks of what follows only.
void clearGlErrors() {
  // GL keeps one flag per kind of error; a context that is gone answers GL_NO_ERROR.
  for (int k = 0; k < 8 && glGetError() != GL_NO_ERROR; ++k) {
  }
}

// The bound texture's mipmap chain as the driver stores it; no levels when it is not compressed.
CompressedTexture readBackLevels() {
  CompressedTexture texture;
  GLint compressed = 0, format = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_ARB, &compressed);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  if (!compressed) return texture;
  texture.internalFormat = static_cast<uint32_t>(format);
  for (GLint level = 0;; ++level) {
    CompressedLevel out;
    GLint size = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &out.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &out.height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &size);
    if (out.width <= 0 || out.height <= 0 || size <= 0) break;
    out.bytes.resize(static_cast<size_t>(size));
    glGetCompressedTexImage(GL_TEXTURE_2D, level, out.bytes.data());
    const bool last = out.width == 1 && out.height == 1;
    texture.levels.push_back(std::move(out));
    if (last) break;
  }
  return texture;
}

// Stores the bound texture's levels under `key`; a cache that cannot be written is no cache.
void keep(const TextureCache& cache, uint64_t key) {
  clearGlErrors();
  const CompressedTexture texture = readBackLevels();
  if (glGetError() != GL_NO_ERROR || !cacheableTexture(texture)) return;
  const std::vector<uint8_t> bytes = encodeCompressedTexture(key, texture);
  std::string error;
  if (!platform::makeFolders(cache.folder, error)) return;
  if (platform::replaceFile(platform::joinPath(cache.folder, textureCacheFileName(key)),
                            bytes.data(), bytes.size()))
    platform::keepNewestFiles(cache.folder, kTextureCacheSuffix, kKeptTextures);
}

// The sides GLU gives level 0 of `image` on the current context.
LevelSides baseSidesOf(const TextureImage& image) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  return mipmapBaseSides(image.width, image.height, largest > 0 ? largest : kMaxTextureSide);
}

// Uploads the levels kept under `key` for `image` into the bound texture; false when there are
// none that are whole, of the image's sides and as they were written. No more is read than a
// kept file of this image can hold, whatever stands under the name.
bool uploadKept(const TextureCache& cache, uint64_t key, const TextureImage& image) {
  const std::string path = platform::joinPath(cache.folder, textureCacheFileName(key));
  const LevelSides base = baseSidesOf(image);
  const size_t most = keptFileBytesAtMost(base);
  if (most == 0) return false;
  // One byte more than the most tells a file that is too long.
  std::vector<uint8_t> bytes(most + 1);
  const int64_t got = platform::readBlock(path, bytes.data(), bytes.size());
  if (got <= 0 || static_cast<size_t>(got) > most) return false;
  CompressedTexture texture;
  if (!decodeCompressedTexture(bytes.data(), static_cast<size_t>(got), key, base, texture))
    return false;
  clearGlErrors();
  for (size_t k = 0; k < texture.levels.size(); ++k) {
    const CompressedLevel& level = texture.levels[k];
    glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(k), texture.internalFormat,
                           level.width, level.height, 0, static_cast<GLsizei>(level.bytes.size()),
                           level.bytes.data());
  }
  if (glGetError() != GL_NO_ERROR) return false;
  platform::markUsed(path);
  return true;
}

// Builds the image and its mipmap chain into the bound texture: GLU's error code, 0 when built.
GLint buildMipmaps(const TextureImage& image) {
  // Rows are packed: a 24-bit row need not be a multiple of 4 bytes.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLint built =
      gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(image.internalFormat), image.width,
                        image.height, image.pixelFormat, GL_UNSIGNED_BYTE, image.pixels.data());
  glPopClientAttrib();
  return built;
}

// Fills the bound texture from the cache or by a build; false when the mipmap build failed.
bool fillTexture(const TextureImage& image, const LogSink& writeLog, const std::string& filename,
                 const TextureCache& cache) {
  const bool caching = !cache.folder.empty();
  const uint64_t key = caching ? textureCacheKey(driverIdentity(), image) : 0;
  if (caching && uploadKept(cache, key, image)) return true;
  const GLint built = buildMipmaps(image);
  if (built == 0) {
    if (caching) keep(cache, key);
    return true;
  }
  writeLog("Error gluBuild2DMipmaps");
  const GLubyte* why = gluErrorString(static_cast<GLenum>(built));
  if (!filename.empty())
    writeLog(textureFailureLine(filename, "the mipmap build failed: " +
                                              std::string(why ? reinterpret_cast<const char*>(why)
                                                              : "error " + std::to_string(built))));
  return false;
}

}  // namespace

TgaLimits contextTextureLimits() {
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  TgaLimits limits;
  if (side > 0) limits.maxSide = std::min<int32_t>(side, kMaxTextureSide);
  return limits;
}

int32_t loadTextureTGA(const std::string& filename, const LogSink& writeLog,
                       const TextureCache& cache) {
  const TgaParse parse = decodeTextureFile(filename, writeLog, contextTextureLimits());
  if (parse.outcome != TgaOutcome::kImage) return 0;
  return uploadTexture(parse.image, writeLog, filename, cache);
}

int32_t uploadTexture(const TextureImage& image, const LogSink& writeLog,
                      const std::string& filename, const TextureCache& cache) {
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glPushAttrib(GL_PIXEL_MODE_BIT);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);

  glPixelTransferf(GL_RED_SCALE, 1.0f);
  glPixelTransferf(GL_GREEN_SCALE, 1.0f);
  glPixelTransferf(GL_BLUE_SCALE, 1.0f);

  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // GL_LINEAR_MIPMAP_LINEAR is no magnification filter; GL_LINEAR is what magnifies.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);

  fillTexture(image, writeLog, filename, cache);

  const bool made = glIsTexture(name);
  glPopAttrib();
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  return made ? static_cast<int32_t>(name) : 0;
}

void deleteTextures(int32_t* names, int count) {
  for (int i = 0; i < count; ++i) {
    if (names[i] == 0) continue;
    const GLuint name = static_cast<GLuint>(names[i]);
    glDeleteTextures(1, &name);
    names[i] = 0;
  }
}
