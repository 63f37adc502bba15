#include "codecs/png_decode.h"

#include <png.h>

#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "codecs/png_messages.h"

// Rows are decoded as B, G, R, A bytes straight into the 0xAARRGGBB words.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{256} << 20;

// What the read callback reaches: plain data only, since errors leave by
// longjmp.
struct PngSource {
  std::FILE* file;
  PngMessage error;
};

void ReadFromFile(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, source->file) != length) {
    png_error(png, std::ferror(source->file) ? "read error" : "file is truncated");
  }
}

struct PngHeader {
  png_uint_32 width;
  png_uint_32 height;
  bool has_alpha;
};

// ReadHeader and ReadRows are the only places with setjmp. libpng reports
// errors by longjmp back to it, which skips every frame in between without
// running destructors; so these two stay C-style, with no C++ object that
// has a destructor alive in them or in the callbacks above.

// Reads the header and sets up decoding to 8-bit B, G, R, A bytes (0xAARRGGBB
// words) or R, G, B, A bytes.
bool ReadHeader(png_structp png, png_infop info, PngHeader* header, PixelOrder order) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const png_byte colour_type = png_get_color_type(png, info);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  header->has_alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0 ||
                      png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // Palette to RGB, grey below 8 bits widened, tRNS to an alpha channel.
  png_set_expand(png);
  // 16 to 8 bits by plain scaling: no gamma or linear-light conversion.
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  if (order == PixelOrder::kArgbWords) png_set_bgr(png);
  if (!header->has_alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{header->width} * 4) {
    png_error(png, "unexpected decoded row size");
  }
  return true;
}

// Decodes every row, then checks the rest of the file up to its end.
bool ReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

// The largest chunk held in memory at once: far above any text or profile
// chunk of a real picture; image data is streamed, never held whole.
constexpr png_alloc_size_t kChunkMaxBytes = 8u << 20;

// Decodes an open file that starts with the 8-byte PNG signature.
bool DecodeAfterSignature(std::FILE* file, KitImage* out, std::string* error,
                          PixelOrder order) {
  PngSource source{file, {""}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source.error,
                                           KeepPngError, DropPngWarning);
  if (png == nullptr) {
    *error = "libpng could not start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *error = "libpng could not start";
    return false;
  }
  png_set_read_fn(png, &source, ReadFromFile);
  png_set_sig_bytes(png, 8);
  // Ancillary chunks other than tRNS mean nothing to our pictures; libpng
  // would read some (sPLT, iCCP, text) into memory at their declared
  // length, so a damaged length asked for gigabytes. Skipped, they are only
  // read past.
  static constexpr png_byte kKeptChunks[] = "tRNS";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kKeptChunks, 1);
  png_set_chunk_malloc_max(png, kChunkMaxBytes);

  bool ok = false;
  PngHeader header{};
  std::vector<std::uint32_t> pixels;
  std::vector<png_bytep> rows;
  if (!ReadHeader(png, info, &header, order)) {
    *error = source.error.text;
  } else if (header.width == 0 || header.height == 0 ||
             header.height > kMaxDecodedBytes / 4 / header.width) {
    // Checked on the header, before anything is allocated.
    *error = "picture of " + std::to_string(header.width) + "x" +
             std::to_string(header.height) + " exceeds 256 MiB decoded";
  } else {
    pixels.resize(std::size_t{header.width} * header.height);
    rows.resize(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y) {
      rows[y] = reinterpret_cast<png_bytep>(pixels.data() + std::size_t{y} * header.width);
    }
    ok = ReadRows(png, rows.data());
    if (!ok) *error = source.error.text;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return false;
  out->width = static_cast<int>(header.width);
  out->height = static_cast<int>(header.height);
  out->has_alpha = header.has_alpha;
  out->pixels = std::move(pixels);
  return true;
}

}  // namespace

bool DecodePngFile(const char* path, KitImage* out, std::string* error,
                   bool* missing_file, PixelOrder order) {
  bool missing_ignored = false;
  if (missing_file == nullptr) missing_file = &missing_ignored;
  *missing_file = false;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    // Only an absent file is missing; Windows also refuses to open a folder.
    *missing_file = errno == ENOENT || errno == ENOTDIR;
    *error = std::strerror(errno);
    return false;
  }
  png_byte signature[8];
  const std::size_t got = std::fread(signature, 1, sizeof signature, file);
  bool ok = false;
  if (got == 0) {
    *error = std::ferror(file) ? "read error" : "file is empty";
  } else if (png_sig_cmp(signature, 0, got) != 0) {
    *error = "not a PNG file";
  } else if (got < sizeof signature) {
    *error = "file is truncated";
  } else {
    ok = DecodeAfterSignature(file, out, error, order);
  }
  std::fclose(file);
  return ok;
}
