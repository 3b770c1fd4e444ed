/*
 * Counts the pixels of an RGB image that stray from one colour, and moves such images to and from
 * PNG files through the stb libraries.
 */
#include "tests/support/image_file.h"

#include <cstdlib>
#include <filesystem>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop
#include <stb/stb_image.h>

int RgbImage::countDifferent(Pixel c, int tolerance) const {
  int n = 0;
  // Testing i + 2 rather than size() - 2 keeps an empty buffer from wrapping the unsigned size,
  // and skips a last pixel with fewer than three bytes.
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    if (std::abs(rgb[i] - c.r) > tolerance || std::abs(rgb[i + 1] - c.g) > tolerance ||
        std::abs(rgb[i + 2] - c.b) > tolerance)
      ++n;
  }
  return n;
}

std::string testOutputDir() {
  const char* dir = std::getenv("TEST_OUTPUT_DIR");
  std::filesystem::path p =
      dir && *dir ? dir : std::filesystem::temp_directory_path() / "texcoord-test-output";
  // A folder that already exists is no error, and a failure to make it is not reported here.
  std::error_code ignored;
  std::filesystem::create_directories(p, ignored);
  return p.string();
}

std::string saveImage(const RgbImage& image, const std::string& name) {
  const std::string path = testOutputDir() + "/" + name + ".png";
  stbi_write_png(path.c_str(), image.width, image.height, 3, image.rgb.data(), image.width * 3);
  return path;
}

RgbImage loadPng(const std::string& path) {
  RgbImage image;
  int channels = 0;
  stbi_uc* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
  if (!pixels) return RgbImage{};
  image.rgb.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 3);
  stbi_image_free(pixels);
  return image;
}
