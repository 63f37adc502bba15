// Pictures from PNG files the tests write: the alpha rules, the failures and
// their log lines, and the kit's draw operations on the back buffer.
#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "headless.h"
#include "core/image_store.h"
#include "codecs/png_decode.h"
#include "kit_image.h"
#include "kit_lifetime.h"
#include "kit_log.h"
#include "test_support.h"

namespace {

// Describes a picture to encode. The trailing members have defaults so that a case can stop after
// the samples, and the order matters because the cases fill it by position.
struct PngPicture {
  int width, height, colour_type, bit_depth;
  // For a palette picture the samples are indices into palette, one for each pixel.
  std::vector<unsigned> samples;  // row-major, every channel at bit_depth
  std::vector<png_color> palette = {};
  std::vector<png_byte> palette_alpha = {};  // tRNS of a palette picture
  bool has_trns_colour = false;              // tRNS of a grey or RGB picture
  png_color_16 trns_colour = {};
  bool interlaced = false;
};

int Channels(int colour_type) {
  switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    // Grey and palette pictures both store one sample for each pixel.
    default: return 1;
  }
}

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  // libpng hands back the pointer given to png_set_write_fn, here the string that collects the
  // file.
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}
// A string needs no flushing, but a function must be given: for a null one libpng falls back to
// its own flush, which takes the pointer for a FILE*.
void NoFlush(png_structp) {}

// libpng's errors longjmp back here: nothing with a destructor lives in it.
bool WritePng(png_structp png, png_infop info, const PngPicture& picture,
              png_bytepp rows) {
  // setjmp returns a second time, with a nonzero value, when a later libpng call fails. The caller
  // still owns the structs and destroys them on both paths.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, picture.width, picture.height, picture.bit_depth,
               picture.colour_type,
               picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!picture.palette.empty()) {
    png_set_PLTE(png, info, picture.palette.data(),
                 static_cast<int>(picture.palette.size()));
  }
  if (!picture.palette_alpha.empty()) {
    png_set_tRNS(png, info, picture.palette_alpha.data(),
                 static_cast<int>(picture.palette_alpha.size()), nullptr);
  }
  if (picture.has_trns_colour) {
    // libpng takes this colour through a non-const pointer, so it gets a copy of the const
    // picture's member.
    png_color_16 colour = picture.trns_colour;
    png_set_tRNS(png, info, nullptr, 0, &colour);
  }
  // Writes out the header chunks set so far, so the size, palette and transparency all have to be
  // set before it.
  png_write_info(png, info);
  png_set_packing(png);  // one sample per byte below 8 bits
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// The PNG file's bytes.
std::string EncodePng(const PngPicture& picture) {
  const int per_row = picture.width * Channels(picture.colour_type);
  const int bytes = picture.bit_depth == 16 ? 2 : 1;
  std::vector<png_byte> data;
  for (unsigned sample : picture.samples) {
    // PNG stores 16-bit samples high byte first: 0x0102 becomes 01 02.
    if (bytes == 2) data.push_back(static_cast<png_byte>(sample >> 8));
    data.push_back(static_cast<png_byte>(sample & 0xFF));
  }
  std::vector<png_bytep> rows;
  // The row pointers are taken after data is complete, because growing the vector could move its
  // storage. For a 64-pixel RGBA row at 8 bits the step is 64 * 4 * 1 = 256 bytes.
  for (int y = 0; y < picture.height; ++y) rows.push_back(&data[y * per_row * bytes]);
  std::string out;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendToString, NoFlush);
  const bool ok = WritePng(png, info, picture, rows.data());
  png_destroy_write_struct(&png, &info);
  // This records a failure without stopping, so the caller still receives whatever bytes were
  // written.
  EXPECT_TRUE(ok) << "writing the test picture";
  return out;
}

struct Decoded {
  bool ok;
  KitImage image;
  std::string error;
};

Decoded DecodeBytes(const std::string& bytes, PixelOrder order = PixelOrder::kArgbWords) {
  // Writes into the current folder, so a test makes its ScratchDir before calling this.
  WriteFileBytes("picture.png", bytes);
  Decoded result{false, {}, {}};
  // Starts as true so that the check below proves the decoder cleared it for a file that exists.
  bool missing = true;
  result.ok = DecodePngFile("picture.png", &result.image, &result.error, &missing, order);
  EXPECT_FALSE(missing);
  return result;
}

struct AlphaCase {
  std::string name;
  PngPicture picture;
  bool has_alpha;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB
};

TEST(PngDecode, AlphaRulesForEveryKindOfPicture) {
  ScratchDir dir;
  // The transparency lists used with this palette have two entries for its three colours. PNG
  // treats the rest as opaque, so index 2 comes out with alpha 0xFF.
  const std::vector<png_color> palette = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
  // Expected words put alpha on top: samples 10, 20, 30, 40 give 0x280A141E. A transparent colour
  // is listed as index, red, green, blue, grey, so {0, 0, 0, 0, 7} makes grey 7 transparent. Low
  // depths stretch to the full range: 4-bit 5 becomes 5 * 17 = 85, or 0x55.
  const std::vector<AlphaCase> cases = {
      {"RGBA keeps alpha, colour not premultiplied",
       {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {10, 20, 30, 40, 1, 2, 3, 255}},
       true, {0x280A141Eu, 0xFF010203u}},
      {"grey with alpha",
       {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {100, 50, 9, 0}},
       true, {0x32646464u, 0x00090909u}},
      {"palette with tRNS becomes colour with alpha",
       {3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}, palette, {0, 200}},
       true, {0x00FF0000u, 0xC80000FFu, 0xFF00FF00u}},
      {"2-bit palette with tRNS",
       {4, 1, PNG_COLOR_TYPE_PALETTE, 2, {2, 1, 0, 1}, palette, {0, 200}},
       true, {0xFF00FF00u, 0xC80000FFu, 0x00FF0000u, 0xC80000FFu}},
      {"palette without tRNS has no alpha",
       {3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}, palette},
       false, {0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u}},
      {"grey with tRNS becomes grey with alpha",
       {2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 8}, {}, {}, true, {0, 0, 0, 0, 7}},
       true, {0x00070707u, 0xFF080808u}},
      {"grey has no alpha",
       {2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 200}},
       false, {0xFF000000u, 0xFFC8C8C8u}},
      {"RGB has no alpha",
       {2, 1, PNG_COLOR_TYPE_RGB, 8, {0, 0, 0, 9, 8, 7}},
       false, {0xFF000000u, 0xFF090807u}},
      {"RGB with tRNS becomes colour with alpha",
       {2, 1, PNG_COLOR_TYPE_RGB, 8, {0, 0, 0, 9, 8, 7}, {}, {}, true, {0, 9, 8, 7, 0}},
       true, {0xFF000000u, 0x00090807u}},
      // Linear-light decoding would turn 0x8080 into about 0xBC.
      {"16-bit RGBA reduced to 8 bits without gamma",
       {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16,
        {0x8080, 0x4040, 0xFFFF, 0x8080, 0, 0, 0, 0xFFFF}},
       true, {0x808040FFu, 0xFF000000u}},
      {"16-bit grey",
       {2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x8080, 0xFFFF}},
       false, {0xFF808080u, 0xFFFFFFFFu}},
      {"16-bit grey with tRNS",
       {2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x8080, 0xFFFF}, {}, {}, true, {0, 0, 0, 0, 0x8080}},
       true, {0x00808080u, 0xFFFFFFFFu}},
      {"1-bit grey widened to 0 and 255",
       {5, 1, PNG_COLOR_TYPE_GRAY, 1, {0, 1, 1, 0, 1}},
       false, {0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}},
      {"4-bit grey widened",
       {2, 1, PNG_COLOR_TYPE_GRAY, 4, {5, 15}},
       false, {0xFF555555u, 0xFFFFFFFFu}},
  };
  for (const AlphaCase& c : cases) {
    const Decoded decoded = DecodeBytes(EncodePng(c.picture));
    ASSERT_TRUE(decoded.ok) << c.name << ": " << decoded.error;
    EXPECT_EQ(decoded.image.width, c.picture.width) << c.name;
    EXPECT_EQ(decoded.image.height, 1) << c.name;
    EXPECT_EQ(decoded.image.has_alpha, c.has_alpha) << c.name;
    EXPECT_EQ(decoded.image.pixels, c.pixels) << c.name;
    // In the canvas' order (the page's) the same colours with red and blue
    // changing places, the alpha and the opaque filler where they were.
    const Decoded canvas = DecodeBytes(EncodePng(c.picture), PixelOrder::kRgbaBytes);
    ASSERT_TRUE(canvas.ok) << c.name << ": " << canvas.error;
    EXPECT_EQ(canvas.image.has_alpha, c.has_alpha) << c.name;
    std::vector<std::uint32_t> swapped;
    for (const std::uint32_t p : c.pixels) {
      // Green and alpha stay while the outer colour bytes trade places: 0x280A141E keeps
      // 0x28001400, takes 0x0A at the bottom and 0x1E at bit 16, and becomes 0x281E140A.
      swapped.push_back((p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16);
    }
    EXPECT_EQ(canvas.image.pixels, swapped) << c.name;
  }
}

TEST(PngDecode, InterlacedPictureDecodesWhole) {
  ScratchDir dir;
  // Adam7 works in blocks of 8 x 8, so 9 x 9 uses all its passes and also has a partial block at
  // the right and bottom edges.
  PngPicture picture{9, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}};
  std::vector<std::uint32_t> expected;
  for (unsigned j = 0; j < 9; ++j) {
    for (unsigned i = 0; i < 9; ++i) {
      // i and j reach 8, so red and green stay at or below 160 and alpha at or above 255 - 64 =
      // 191. Red and green together identify the position, so a misplaced pixel shows.
      const unsigned r = i * 20, g = j * 20, b = i + j, a = 255 - i * j;
      picture.samples.insert(picture.samples.end(), {r, g, b, a});
      expected.push_back(a << 24 | r << 16 | g << 8 | b);
    }
  }
  // png_write_image makes the Adam7 passes itself, so the samples stay in plain row order.
  picture.interlaced = true;
  const Decoded decoded = DecodeBytes(EncodePng(picture));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.image.pixels, expected);
}

// CRC-32 of a chunk's type and data, to forge headers.
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
  // The highest byte goes first: 20000, or 0x4E20, is stored as 00 00 4E 20. The four bytes must
  // already exist, since this overwrites and never extends.
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(value >> (24 - 8 * k));
}

// A valid file whose header claims another size (IHDR is always first).
std::string WithDimensions(std::string png, std::uint32_t width, std::uint32_t height) {
  // The 8-byte signature, 4-byte length and 4-byte type put the width at 16 and the height at 20.
  // The data is 13 bytes long, so its checksum sits at 29.
  PutBigEndian(png, 16, width);
  PutBigEndian(png, 20, height);
  // Must come after both sizes are written: it covers the 17 bytes of type and data from offset
  // 12. With a stale checksum the file would be refused for that and the size rules would go
  // untested.
  PutBigEndian(png, 29, Crc32(png.substr(12, 17)));
  return png;
}

std::string NoisePng() {
  PngPicture picture{64, 64, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}};
  // A fixed seed gives the same file on each run, and unsigned overflow wraps by definition. Noise
  // hardly compresses, so the pixel data is long enough to be cut or damaged in the middle.
  std::uint32_t state = 12345;
  for (int k = 0; k < 64 * 64 * 4; ++k) {
    state = state * 1103515245u + 12345u;
    // The top eight bits of the state give a sample from 0 to 255; the low bits of such a
    // generator repeat in short cycles.
    picture.samples.push_back(state >> 24);
  }
  return EncodePng(picture);
}

std::string LogText() { return ReadFileBytes("Log.txt"); }

TEST(LoadImageFile, MissingFileLogsItsFullPath) {
  ScratchDir dir;
  KitLogOpen();
  EXPECT_EQ(LoadImageFile("picture/none.png", 0), -1);
  KitLogClose();
  const std::string line = "画像ファイル " + std::filesystem::current_path().string() +
                           "/picture/none.png がありません\n";
  EXPECT_NE(LogText().find(line), std::string::npos) << LogText();
}

TEST(LoadImageFile, BadPicturesGiveMinusOneAndALogLine) {
  ScratchDir dir;
  const std::string good = NoisePng();
  // The cases below cut and damage the file at its middle. This size makes sure that point lies in
  // the pixel data, well past the header.
  ASSERT_GT(good.size(), 1000u);
  std::string corrupt = good;
  // XOR with a nonzero value is certain to change the byte, whatever it was.
  corrupt[good.size() / 2] = static_cast<char>(corrupt[good.size() / 2] ^ 0x55);
  struct BadCase {
    std::string name, bytes, reason;
  };
  // 8193 x 8193 pixels at 4 bytes are 268,500,996 bytes, just above the 268,435,456 of 256 MiB.
  // The last 12 bytes of a PNG are its empty end chunk. The GIF text needs its explicit length of
  // 13 because it contains zero bytes.
  const std::vector<BadCase> cases = {
      {"empty", "", "file is empty"},
      {"garbage", "this is not a picture at all", "not a PNG file"},
      {"another format", std::string("GIF89a\x01\0\x01\0\0\0\0", 13), "not a PNG file"},
      {"half a signature", good.substr(0, 4), "file is truncated"},
      {"signature only", good.substr(0, 8), "file is truncated"},
      {"cut in the pixel data", good.substr(0, good.size() / 2), "file is truncated"},
      {"no end chunk", good.substr(0, good.size() - 12), "file is truncated"},
      {"corrupt pixel data", corrupt, ""},
      {"huge dimensions", WithDimensions(good, 20000, 20000), "exceeds 256 MiB"},
      {"just over 256 MiB", WithDimensions(good, 8193, 8193), "exceeds 256 MiB"},
      {"wider than libpng allows", WithDimensions(good, 0x7FFFFFFF, 1), ""},
  };
  KitLogOpen();
  testing::internal::CaptureStderr();
  for (const BadCase& c : cases) {
    WriteFileBytes("bad.png", c.bytes);
    EXPECT_EQ(LoadImageFile("bad.png", 0), -1) << c.name;
  }
  // A folder is tested apart from the table because there are no bytes to write for it; it adds
  // the one extra line expected in the log.
  std::filesystem::create_directory("folder.png");
  EXPECT_EQ(LoadImageFile("folder.png", 0), -1) << "a folder";
  const std::string stderr_text = testing::internal::GetCapturedStderr();
  KitLogClose();
  EXPECT_EQ(stderr_text, "") << "libpng must not print";

  // One line per failure, in order, naming the file and the reason.
  const std::string folder = std::filesystem::current_path().string() + "/";
  std::vector<std::string> lines;
  std::string log = LogText();
  // Takes the text before each newline, so a last line without one is left out and the count below
  // fails.
  for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(log.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), cases.size() + 1) << log;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const std::string start = "picture " + folder + "bad.png could not be read: ";
    // rfind with position 0 can match only at the very start, which makes it a prefix test that
    // does not search the whole line.
    EXPECT_EQ(lines[k].rfind(start, 0), 0u) << cases[k].name << ": " << lines[k];
    // The search begins behind the prefix, so a reason cannot be found by chance in the folder's
    // path.
    EXPECT_NE(lines[k].find(cases[k].reason, start.size()), std::string::npos)
        << cases[k].name << ": " << lines[k];
  }
  EXPECT_EQ(lines.back().rfind("picture " + folder + "folder.png could not be read: ", 0), 0u)
      << lines.back();
}

TEST(LoadImageFile, EveryLoadGivesANewHandle) {
  ScratchDir dir;
  WriteFileBytes("pelora.png", NoisePng());
  const ImageHandle first = LoadImageFile("pelora.png", 0);
  // The same file is loaded again on purpose: a load must not hand out the earlier handle.
  const ImageHandle second = LoadImageFile("pelora.png", 0);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_NE(first, second);
  ASSERT_NE(KitFindImage(second), nullptr);
  EXPECT_EQ(KitFindImage(second)->width, 64);
}

std::uint32_t Screen(int x, int y) {
  const PixelTarget buffer = HeadlessBackBuffer();
  // Rows are stride pixels apart, which need not equal the width. The caller keeps x and y on the
  // screen, as nothing is checked here.
  return buffer.pixels[y * buffer.stride + x];
}

TEST(KitDrawing, DrawsLoadedPicturesAndClears) {
  ScratchDir dir;
  // An opaque RGBA picture, and an RGB one whose black pixel is left out.
  WriteFileBytes("rgba.png", EncodePng({2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                                        {10, 20, 30, 255, 40, 50, 60, 255}}));
  WriteFileBytes("rgb.png", EncodePng({2, 1, PNG_COLOR_TYPE_RGB, 8, {0, 0, 0, 1, 2, 3}}));
  // Pictures can be loaded before StartKit, and these handles must still be valid for the draws
  // after it.
  const ImageHandle rgba = LoadImageFile("rgba.png", 0);
  const ImageHandle rgb = LoadImageFile("rgb.png", 0);
  ASSERT_GE(rgba, 0);
  ASSERT_GE(rgb, 0);
  EXPECT_EQ(DrawImagePivot(100, 50, 0, 0, 1.0, 0.0, rgba, 1, 0), -1)
      << "no back buffer before StartKit";
  EXPECT_EQ(ClearScreen(), -1);

  ASSERT_EQ(StartKit(), 0);
  EXPECT_EQ(DrawImagePivot(100, 50, 0, 0, 1.0, 0.0, -1, 1, 0), -1);
  EXPECT_EQ(DrawImagePivotXY(100, 50, 0, 0, 1.0, 1.0, 0.0, 9999, 1, 0), -1);
  // The pivot (1, 1) is placed at (101, 51), so the picture's top left corner lands on (100, 50),
  // the same place as the next draw with pivot (0, 0).
  EXPECT_EQ(DrawImagePivot(101, 51, 1, 1, 1.0, 0.0, rgba, 1, 0), 0);
  EXPECT_EQ(DrawImagePivotXY(100, 50, 0, 0, 1.0, 1.0, 0.0, rgb, 1, 0), 0);
  EXPECT_EQ(Screen(100, 50), 0xFF0A141Eu) << "black left out";
  // The RGB picture's second pixel covers the earlier one here, while its black first pixel let
  // 0xFF0A141E show through on the left.
  EXPECT_EQ(Screen(101, 50), 0xFF010203u);
  EXPECT_EQ(Screen(102, 50), 0xFF000000u);

  // Right and bottom are exclusive, so this region is the single pixel (100, 50).
  const ScreenRect region{100, 50, 101, 51};
  EXPECT_EQ(ClearScreen(&region), 0);
  EXPECT_EQ(Screen(100, 50), 0xFF000000u);
  EXPECT_EQ(Screen(101, 50), 0xFF010203u) << "outside the region";
  EXPECT_EQ(ClearScreen(), 0);
  EXPECT_EQ(Screen(101, 50), 0xFF000000u);
  EndKit();
  EXPECT_EQ(KitFindImage(rgb), nullptr) << "EndKit releases every picture";
}

TEST(KitDrawing, ClearScreenClearsOnlyTheRegionOnTheScreen) {
  ScratchDir dir;
  HeadlessSetScript({}, "");
  ASSERT_EQ(StartKit(), 0);
  // {-5, -5, 3, 2} should clear x 0 to 2 and y 0 to 1, six pixels; {630, 470, 700, 500} should
  // clear the 10 x 10 corner. The extreme values would overflow an int if a width were computed as
  // right minus left.
  const ScreenRect regions[] = {
      {10, 20, 30, 25},          {-5, -5, 3, 2},
      {630, 470, 700, 500},      {700, 10, 800, 20},  // wholly right
      {10, 480, 20, 600},        {-50, 10, -1, 20},   // below, left
      {30, 20, 10, 25},          {10, 25, 30, 20},    // inverted
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
      {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
  };
  const PixelTarget buffer = HeadlessBackBuffer();
  for (const ScreenRect& r : regions) {
    SCOPED_TRACE(std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
                 std::to_string(r.right) + ", " + std::to_string(r.bottom));
    // Each region starts from a white buffer, so black left by the one before cannot hide a pixel
    // that was not cleared.
    std::fill(buffer.pixels, buffer.pixels + buffer.stride * buffer.height, 0xFFFFFFFFu);
    EXPECT_EQ(ClearScreen(&r), 0);
    int wrong = 0;
    for (int y = 0; y < buffer.height; ++y) {
      for (int x = 0; x < buffer.width; ++x) {
        // Uses comparisons alone, with no arithmetic on the edges, so it holds for INT_MIN and
        // INT_MAX. For an inverted region no pixel can satisfy both sides, so nothing may be
        // cleared.
        const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        // Adds one for each differing pixel, so a bad region gives one failure with a count, not
        // up to 307,200 messages.
        wrong += Screen(x, y) != (inside ? 0xFF000000u : 0xFFFFFFFFu);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  EndKit();
}

}  // namespace
