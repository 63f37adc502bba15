/*
 * Builds and recognises the names of unfinished files. Both functions share one marker, alphabet
 * and suffix length, so a name built for a target is recognised when that target is given as base.
 */
#include "core/replacement_name.h"

#include <cstring>

namespace {
constexpr char kMarker[] = ".pelora-unfinished-";
constexpr std::size_t kMarkerLength = sizeof kMarker - 1;
constexpr char kLetters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kLetterCount = sizeof kLetters - 1;
constexpr std::size_t kSuffixLength = 6;
}  // namespace

std::string ReplacementName(const std::string& target, std::uint64_t seed) {
  std::string name = target + kMarker;
  for (std::size_t i = 0; i < kSuffixLength; ++i) {
    // Base-62 digits, lowest first: seed 63 gives BBAAAA.
    name += kLetters[seed % kLetterCount];
    seed /= kLetterCount;
  }
  return name;
}

bool IsReplacementName(const std::string& entry, const std::string& base) {
  const std::size_t stem = base.size() + kMarkerLength;
  if (entry.size() != stem + kSuffixLength) return false;
  if (entry.compare(0, base.size(), base) != 0) return false;
  if (entry.compare(base.size(), kMarkerLength, kMarker) != 0) return false;
  for (std::size_t i = stem; i < entry.size(); ++i) {
    // strchr also finds the terminating zero of kLetters, so a zero byte needs its own test.
    if (entry[i] == '\0' || std::strchr(kLetters, entry[i]) == nullptr) return false;
  }
  return true;
}
