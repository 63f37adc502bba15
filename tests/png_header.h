// The fields of a PNG file's header chunk, read straight from its bytes, so
// that a test sees what the file declares and not what a decoder made of it.
#pragma once

#include <cstdint>
#include <string>

struct PngHeader {
  bool valid = false;  // signature and IHDR chunk where they belong
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 0;
  int colour_type = 0;  // 2: RGB
};

inline PngHeader ReadPngHeader(const std::string& bytes) {
  static const char kStart[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
  PngHeader header;
  if (bytes.size() < 33 || bytes.compare(0, 16, std::string(kStart, 16)) != 0) {
    return header;
  }
  auto word = [&bytes](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
  };
  header.valid = true;
  header.width = word(16);
  header.height = word(20);
  header.bit_depth = static_cast<unsigned char>(bytes[24]);
  header.colour_type = static_cast<unsigned char>(bytes[25]);
  return header;
}
