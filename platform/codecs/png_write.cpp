// Shots of the back buffer as 8-bit RGB PNG files, written with libpng.
#include "codecs/png_write.h"

#include <png.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "codecs/png_messages.h"
#include "kit_log.h"

namespace {

// The one function holding libpng's setjmp: plain pointers only, so that the
// jump back skips no destructor.
bool WriteRgbRows(std::FILE* file, png_bytep* rows, int width, int height,
                  PngMessage* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error,
                                            KeepPngError, DropPngWarning);
  if (png == nullptr) {
    std::snprintf(error->text, sizeof error->text,
                  "libpng out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(error->text, sizeof error->text,
                  "libpng out of memory");
    return false;
  }
  // Any libpng error below comes back here with its message already in error. png and info are set
  // before the setjmp and not changed after it, so both are still valid to destroy.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width),
               static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Shots are taken mid-run: a fast level keeps them from slowing the replay.
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Returns false so that a caller can log, report and leave in one statement.
bool Fail(const char* path, const char* reason, std::string* error) {
  KitLog("PNG file %s not written: %s", path, reason);
  if (error != nullptr) *error = reason;
  return false;
}

}  // namespace

bool WritePngFile(const char* path, const PixelTarget& pixels,
                  std::string* error) {
  // stride counts pixels, not bytes, and may exceed width; a smaller one would make rows overlap.
  if (pixels.pixels == nullptr || pixels.width <= 0 || pixels.height <= 0 ||
      pixels.stride < pixels.width) {
    return Fail(path, "no pixels to write", error);
  }
  const size_t width = static_cast<size_t>(pixels.width);
  const size_t height = static_cast<size_t>(pixels.height);
  // Sized once: rows keeps pointers into this buffer, so it must not grow afterwards.
  std::vector<png_byte> rgb(width * height * 3);
  std::vector<png_bytep> rows(height);
  for (size_t y = 0; y < height; ++y) {
    const std::uint32_t* source =
        pixels.pixels + y * static_cast<size_t>(pixels.stride);
    png_bytep row = rgb.data() + y * width * 3;
    rows[y] = row;
    for (size_t x = 0; x < width; ++x) {
      // The casts keep the low byte: 0xFF123456 gives 0x12, 0x34, 0x56, and the top byte is
      // dropped.
      row[3 * x] = static_cast<png_byte>(source[x] >> 16);
      row[3 * x + 1] = static_cast<png_byte>(source[x] >> 8);
      row[3 * x + 2] = static_cast<png_byte>(source[x]);
    }
  }

  // Opening empties an existing file, so this waits until the pixels have passed the check and
  // been converted.
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return Fail(path, std::strerror(errno), error);
  PngMessage png_error{};
  const bool written =
      WriteRgbRows(file, rows.data(), pixels.width, pixels.height, &png_error);
  // A full disk may show only when the last buffer goes out at close.
  const bool closed = std::fclose(file) == 0;
  // Taken before remove and the logging, which may change errno; it is used only when the close
  // failed.
  const int close_errno = errno;
  if (written && closed) return true;
  // Comes after the close, since Windows does not remove a file that is still open this way.
  std::remove(path);
  // If written is true here, only the close failed, so the reason is the system's; otherwise it is
  // the text WriteRgbRows left.
  return Fail(path, written ? std::strerror(close_errno) : png_error.text,
              error);
}
