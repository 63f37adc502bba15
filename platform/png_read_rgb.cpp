// Reading PNG files back through libpng's simplified interface, which keeps
// its own error jumps inside libpng.
#include "internal/png_read_rgb.h"

#include <png.h>

#include <cstring>

// 0xFFRRGGBB words lie in memory as B, G, R, A only on a little-endian machine.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

namespace {
constexpr size_t kMaxPixels = 64u << 20;  // 256 MiB of pixels
}

bool ReadPngRgb(const char* path, KitImage* out, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path) == 0) {
    *error = image.message;
    return false;
  }
  if (static_cast<size_t>(image.width) * image.height > kMaxPixels) {
    *error = "picture too large";
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_BGRA;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->has_alpha = false;
  out->pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
  if (png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr) ==
      0) {
    *error = image.message;
    png_image_free(&image);
    return false;
  }
  for (auto& pixel : out->pixels) pixel |= 0xFF000000u;
  return true;
}
