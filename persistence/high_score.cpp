#include "high_score.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "kit_log.h"
#include "kit_files.h"

namespace {

constexpr char kSaveFile[] = "savedata.dat";

using RecordImage = std::array<unsigned char, 12>;

// One value as its binary32 bit pattern, low byte first on every host.
void PutFloat(float value, unsigned char* out) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// The value whose bit pattern the four bytes hold, low byte first.
float GetFloat(const unsigned char* in) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return std::bit_cast<float>(bits);
}

// The record as the file holds it.
RecordImage ImageOf(const HighScoreRecord& record) {
  RecordImage image{};
  PutFloat(record.reserved_first, image.data());
  PutFloat(record.best_x, image.data() + 4);
  PutFloat(record.reserved_last, image.data() + 8);
  return image;
}

// The record a 12-byte file image stands for, bit for bit.
HighScoreRecord RecordOf(const RecordImage& image) {
  return HighScoreRecord{GetFloat(image.data()), GetFloat(image.data() + 4),
                         GetFloat(image.data() + 8)};
}

}  // namespace

void LoadHighScore(HighScoreRecord& record) {
  RecordImage image = ImageOf(HighScoreRecord{});
  // The file's leading bytes over the start values: a short file leaves the
  // rest, and a read that fails midway keeps what came before it.
  const std::string path = UserFilePath(kSaveFile);
  std::size_t got = 0;
  FileError error;
  // 1, no file, is the first run, not a failure.
  if (ReadFileStart(path.c_str(), image.data(), image.size(), got, error) < 0) {
    KitLog("High score: %s", error.message.c_str());
  }
  record = RecordOf(image);
  // A NaN best_x would never be beaten and shows as "nan"; an infinite one
  // as "inf". The reserved elements are not the game's to judge.
  if (!std::isfinite(record.best_x)) {
    KitLog("High score: %s holds a best_x that is not a finite number (bits "
           "%08X); starting from %.1f",
           kSaveFile, std::bit_cast<std::uint32_t>(record.best_x),
           static_cast<double>(HighScoreRecord{}.best_x));
    record.best_x = HighScoreRecord{}.best_x;
  }
  // What a save cut short between creating and renaming its new file left.
  const int removed = RemoveLeftoverReplacements(path.c_str());
  if (removed > 0) {
    KitLog("High score: removed %d unfinished %s.pelora-unfinished-XXXXXX "
           "file%s of an interrupted save", removed, kSaveFile,
           removed == 1 ? "" : "s");
  }
}

void SaveHighScore(const HighScoreRecord& record) {
  const RecordImage image = ImageOf(record);
  FileError error;
  if (ReplaceWholeFile(UserFilePath(kSaveFile).c_str(), image.data(), image.size(),
                       error) == 0) {
    return;
  }
  KitLog("High score %s %s", error.replaced ? "saved, but" : "not saved:",
         error.message.c_str());
}

bool ReadHighScoreBytes(unsigned char (&bytes)[12]) {
  RecordImage image = ImageOf(HighScoreRecord{});
  std::size_t got = 0;
  FileError error;
  const bool exists =
      ReadFileStart(UserFilePath(kSaveFile).c_str(), image.data(), image.size(), got, error) != 1;
  std::memcpy(bytes, image.data(), image.size());
  return exists;
}
