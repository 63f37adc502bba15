#include "core/replacement_name.h"

#include <cstring>

namespace {
constexpr char kLetters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kLetterCount = sizeof kLetters - 1;
constexpr std::size_t kSuffixLength = 6;
}  // namespace

std::string ReplacementSuffix(std::uint64_t seed) {
  std::string suffix(kSuffixLength, 'X');
  for (char& letter : suffix) {
    letter = kLetters[seed % kLetterCount];
    seed /= kLetterCount;
  }
  return suffix;
}

bool IsReplacementName(const std::string& entry, const std::string& stem) {
  if (entry.size() != stem.size() + kSuffixLength) return false;
  if (entry.compare(0, stem.size(), stem) != 0) return false;
  for (std::size_t i = stem.size(); i < entry.size(); ++i) {
    if (entry[i] == '\0' || std::strchr(kLetters, entry[i]) == nullptr) return false;
  }
  return true;
}
