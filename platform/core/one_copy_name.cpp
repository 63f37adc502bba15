/*
 * Encodes an identity byte by byte into a name of limited length, so "a b" becomes "a%20b", while
 * hashing the original bytes along the way. The hash is used only when the encoded name is too
 * long.
 */
#include "core/one_copy_name.h"

#include <cstdint>
#include <cstdio>

namespace {
constexpr std::size_t kMaxNameLength = 200;  // well below NAME_MAX and MAX_PATH
}  // namespace

std::string OneCopyName(const char* identity) {
  std::string encoded;
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(identity);
       *p != 0; ++p) {
    hash = (hash ^ *p) * 1099511628211ull;
    const bool plain = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ||
                       (*p >= '0' && *p <= '9') || *p == '.' || *p == '_' ||
                       *p == '-';
    if (plain) {
      encoded += static_cast<char>(*p);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", *p);
      encoded += hex;
    }
  }
  if (encoded.size() > kMaxNameLength) {
    // The result is at most 217 bytes: 200 kept, "~" and 16 hex digits. The cut may split a %XX,
    // but a plain "~" marks only shortened names, since one in the identity becomes %7E.
    char tail[24];
    std::snprintf(tail, sizeof tail, "~%016llx",
                  static_cast<unsigned long long>(hash));
    encoded.resize(kMaxNameLength);
    encoded += tail;
  }
  return encoded;
}
