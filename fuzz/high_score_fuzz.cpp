// The high-score load on any savedata.dat of up to 64 bytes, then a save and
// a reload: the load must follow its rules (the file's leading bytes over the
// start values, a best_x that is not finite read as the start value), and
// the reload must give back what the load gave, bit for bit.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "high_score.h"
#include "scratch_folder.h"

namespace {

constexpr std::size_t kMaxFile = 64;

std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

void RemoveScratch() {
  EnterScratchFolder();
  std::remove("savedata.dat");
  LeaveScratchFolder();
  RemoveScratchFolder();
}

// What the load must produce from these file bytes.
HighScoreRecord Expected(const std::uint8_t* data, std::size_t size) {
  unsigned char image[12];
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t start = Bits(-9700.0f);
    for (int b = 0; b < 4; ++b) {
      image[4 * i + b] = static_cast<unsigned char>(start >> (8 * b));
    }
  }
  std::memcpy(image, data, size < 12 ? size : 12);
  float values[3];
  for (int i = 0; i < 3; ++i) {
    std::uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) {
      bits |= std::uint32_t{image[4 * i + b]} << (8 * b);
    }
    values[i] = std::bit_cast<float>(bits);
  }
  if (!std::isfinite(values[1])) values[1] = -9700.0f;
  return HighScoreRecord{values[0], values[1], values[2]};
}

bool SameBits(const HighScoreRecord& a, const HighScoreRecord& b) {
  return Bits(a.reserved_first) == Bits(b.reserved_first) &&
         Bits(a.best_x) == Bits(b.best_x) &&
         Bits(a.reserved_last) == Bits(b.reserved_last);
}

[[noreturn]] void Fail(const char* what, const HighScoreRecord& got,
                       const HighScoreRecord& expected) {
  std::fprintf(stderr, "%s: got %08X %08X %08X, expected %08X %08X %08X\n", what,
               Bits(got.reserved_first), Bits(got.best_x), Bits(got.reserved_last),
               Bits(expected.reserved_first), Bits(expected.best_x),
               Bits(expected.reserved_last));
  std::abort();
}

// Any value, so that a load that leaves an element alone shows.
HighScoreRecord Garbage() {
  return HighScoreRecord{std::bit_cast<float>(0x7FA11111u),
                         std::bit_cast<float>(0x12345678u),
                         std::bit_cast<float>(0xFFC22222u)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeScratchFolder("pelora-high-score-fuzz");
  std::atexit(RemoveScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxFile) return 0;
  EnterScratchFolder();
  std::FILE* file = std::fopen("savedata.dat", "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size ||
      std::fclose(file) != 0) {
    std::perror("high_score_fuzz: savedata.dat");
    std::abort();
  }

  HighScoreRecord loaded = Garbage();
  LoadHighScore(loaded);
  const HighScoreRecord expected = Expected(data, size);
  if (!SameBits(loaded, expected)) Fail("load", loaded, expected);

  SaveHighScore(loaded);
  HighScoreRecord reloaded = Garbage();
  LoadHighScore(reloaded);
  if (!SameBits(reloaded, loaded)) Fail("reload after save", reloaded, loaded);

  // The saved file is exactly the record's 12-byte image.
  unsigned char saved[kMaxFile + 1];
  file = std::fopen("savedata.dat", "rb");
  const std::size_t saved_size =
      file == nullptr ? 0 : std::fread(saved, 1, sizeof saved, file);
  if (file != nullptr) std::fclose(file);
  if (saved_size != 12 || !SameBits(Expected(saved, 12), loaded)) {
    std::fprintf(stderr, "saved file of %zu bytes does not hold the record\n",
                 saved_size);
    std::abort();
  }
  LeaveScratchFolder();
  return 0;
}
