// Shots written as PNG files: every pixel kept, failures reported.
#include "codecs/png_write.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "codecs/png_decode.h"
#include "kit_log.h"
#include "png_header.h"
#include "test_support.h"

namespace {

TEST(PngWrite, KeepsEveryPixelOfARowWithPadding) {
  ScratchDir dir;
  // Odd sizes and a stride wider than a row catch row and channel mix-ups;
  // the alpha byte varies and must not leak into the file.
  constexpr int kWidth = 7, kHeight = 5, kStride = 9;
  // Columns 7 and 8 of each row keep this filler. A writer that stepped by width would start row 1
  // at index 7, which is filler, and not at index 9.
  std::vector<std::uint32_t> pixels(kStride * kHeight, 0xDEADBEEFu);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The largest values are alpha 226, red 216, green 200 and blue 34, so no channel spills
      // into the next; blue alone already differs for every pixel.
      const std::uint32_t alpha = x * 37 + y, red = x * 36, green = y * 50,
                          blue = x + y * 7;
      pixels[y * kStride + x] = alpha << 24 | red << 16 | green << 8 | blue;
    }
  }
  std::string error;
  ASSERT_TRUE(WritePngFile("out.png", {pixels.data(), kWidth, kHeight, kStride},
                           &error))
      << error;

  const PngHeader header = ReadPngHeader(ReadFileBytes("out.png"));
  ASSERT_TRUE(header.valid);
  EXPECT_EQ(header.width, 7u);
  EXPECT_EQ(header.height, 5u);
  EXPECT_EQ(header.bit_depth, 8);
  EXPECT_EQ(header.colour_type, 2) << "RGB without alpha";

  KitImage read;
  ASSERT_TRUE(DecodePngFile("out.png", &read, &error, nullptr)) << error;
  // The sizes are asserted, not just expected, because the loop below indexes the decoded pixels
  // by them.
  ASSERT_EQ(read.width, kWidth);
  ASSERT_EQ(read.height, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Decoded rows have no padding, so the index steps by kWidth, and alpha comes back as 255
      // whatever the source held.
      EXPECT_EQ(read.pixels[y * kWidth + x],
                0xFF000000u | (pixels[y * kStride + x] & 0xFFFFFFu))
          << "pixel " << x << "," << y;
    }
  }
}

TEST(PngWrite, FailuresAreLoggedAndLeaveNoFile) {
  ScratchDir dir;
  std::filesystem::create_directory("taken.png");
  std::vector<std::uint32_t> pixels(4, 0xFF00FF00u);
  const PixelTarget good{pixels.data(), 2, 2, 2};
  struct Case {
    const char* name;
    const char* path;
    PixelTarget pixels;
  };
  const Case cases[] = {
      {"missing folder", "no-such-folder/out.png", good},
      {"path is a folder", "taken.png", good},
      {"no pixels", "empty.png", {nullptr, 0, 0, 0}},
      {"stride shorter than a row", "short.png", {pixels.data(), 2, 2, 1}},
  };
  for (const Case& c : cases) {
    KitLogOpen();
    std::string error;
    EXPECT_FALSE(WritePngFile(c.path, c.pixels, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    KitLogClose();
    // Each case has its own path, so a message left by an earlier case could not satisfy this
    // search.
    EXPECT_NE(ReadFileBytes("Log.txt").find(c.path), std::string::npos)
        << c.name << ": the log names the file";
    // The folder taken.png exists before the call and has to survive it; the check after the loop
    // covers that.
    if (std::string(c.path) != "taken.png") {
      EXPECT_FALSE(std::filesystem::exists(c.path)) << c.name;
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory("taken.png"));
}

}  // namespace
