#include "scene/texture_loader.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "platform/files.h"
#include "scene/zeroed_array.h"

static_assert(kFormatBgr == GL_BGR_EXT && kFormatBgra == GL_BGRA_EXT);
static_assert(kFormatCompressedRgb == GL_COMPRESSED_RGB_ARB &&
              kFormatCompressedRgba == GL_COMPRESSED_RGBA_ARB);

namespace {

void logFailure(const LogSink& writeLog, const std::string& filename, const std::string& why) {
  writeLog("LoadTextureTGA(" + filename + "): " + why);
}

}  // namespace

int32_t loadTextureTGA(const std::string& filename, const LogSink& writeLog) {
  if (!platform::fileExists(filename)) {
    writeLog("Texture Lost: " + filename);
    return 0;
  }

  // The header says how much of the file the image needs; a longer file is read no further.
  uint8_t headerBytes[kTgaHeaderBytes] = {};
  std::string error;
  const int64_t headerRead = platform::readBlock(filename, headerBytes, sizeof headerBytes, &error);
  if (headerRead < 0) {
    logFailure(writeLog, filename, error);
    return 0;
  }
  TgaHeader header;
  const size_t wanted = readTgaHeader(headerBytes, static_cast<size_t>(headerRead), header)
                            ? tgaBytesWanted(header)
                            : static_cast<size_t>(headerRead);
  ZeroedArray<uint8_t> file = ZeroedArray<uint8_t>::allocate(wanted);
  if (wanted > 0 && file.empty()) {
    logFailure(writeLog, filename, "out of memory for " + std::to_string(wanted) + " bytes");
    return 0;
  }
  const int64_t got = wanted > 0 ? platform::readBlock(filename, file.data(), wanted, &error) : 0;
  if (got < 0) {
    logFailure(writeLog, filename, error);
    return 0;
  }

  const TgaParse parse = parseTga(file.data(), static_cast<size_t>(got));
  if (parse.outcome != TgaOutcome::kImage) {
    if (parse.shouldLog()) logFailure(writeLog, filename, parse.reason);
    return 0;
  }
  return uploadTexture(parse.image, writeLog);
}

int32_t uploadTexture(const TextureImage& image, const LogSink& writeLog) {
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

  // Rows are packed: a 24-bit row need not be a multiple of 4 bytes.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLint built =
      gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(image.internalFormat), image.width,
                        image.height, image.pixelFormat, GL_UNSIGNED_BYTE, image.pixels.data());
  glPopClientAttrib();
  if (built != 0) writeLog("Error gluBuild2DMipmaps");

  return glIsTexture(name) ? static_cast<int32_t>(name) : 0;
}
