/*
 * Writes the comment header of a mouse recording and reads its savedata line back.
 * PrepareRecording runs before the kit starts and BeginRecording after it, taking its text from
 * RecordingHeader. SavedataHeaderLine and FindSavedataInHeader are the two ends of one format, so
 * a change to either must be matched in the other.
 */
#include "recording.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "high_score.h"
#include "kit_log.h"
#include "kit_record.h"
#include "pelora_version.h"
#include "script_reader.h"

namespace {

constexpr char kNoFile[] = "none";
constexpr int kRecordBytes = 12;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "00 90 17 c6 ...": exactly 12 bytes of two hex digits, single spaces.
bool ParseHexBytes(std::string_view text, unsigned char* bytes) {
  // 12 * 3 - 1 = 35 characters, since the last byte has no space after it. This check keeps every
  // index below in range: the last pair sits at 33 and 34.
  if (text.size() != kRecordBytes * 3 - 1) return false;
  for (int i = 0; i < kRecordBytes; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * 3;
    const int high = HexDigit(text[at]);
    const int low = HexDigit(text[at + 1]);
    if (high < 0 || low < 0) return false;
    if (i + 1 < kRecordBytes && text[at + 2] != ' ') return false;
    // "c6" gives 12 * 16 + 6 = 198. A bad digit further on still returns false, with the earlier
    // bytes already overwritten.
    bytes[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return true;
}

}  // namespace

const char* GameVersion() { return kPeloraVersion; }

std::string SavedataHeaderLine(const unsigned char* bytes, bool exists) {
  std::string line(kSavedataLinePrefix);
  // Without a file the bytes are never read, so the caller may leave them unset.
  if (!exists) return line + kNoFile + "\n";
  // Room for a space, two digits and the terminator.
  char hex[4];
  for (int i = 0; i < kRecordBytes; ++i) {
    std::snprintf(hex, sizeof hex, i == 0 ? "%02x" : " %02x", bytes[i]);
    line += hex;
  }
  return line + "\n";
}

int PrepareRecording(const char* path) {
  if (OpenMouseRecording(path) != 0) {
    std::fprintf(stderr, "pelora: cannot record to %s: %s\n", path,
                 std::strerror(errno));
    return 2;
  }
  return 0;
}

std::string RecordingHeader() {
  unsigned char bytes[kRecordBytes];
  const bool exists = ReadHighScoreBytes(bytes);
  // Stays "unknown" when the time cannot be converted; otherwise the 20 characters of the UTC date
  // and their terminator fit.
  char date[32] = "unknown";
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#ifdef _WIN32
  // Windows' C runtime has the reentrant form under another name.
  const bool have_date = gmtime_s(&utc, &now) == 0;
#else
  const bool have_date = gmtime_r(&now, &utc) != nullptr;
#endif
  if (have_date) {
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
  }
  return std::string("# pelora mouse recording; replay it with: pelora-replay "
                     "--save-from-header FILE\n") +
         "# version: " + GameVersion() + "\n# date: " + date + "\n" +
         SavedataHeaderLine(bytes, exists);
}

void BeginRecording(const char* path) {
  if (BeginMouseRecording(RecordingHeader().c_str()) == 0) return;
  // Fetched before fprintf, which may itself change errno; both messages then give the same
  // reason.
  const char* reason = std::strerror(errno);
  std::fprintf(stderr, "pelora: cannot record to %s: %s; playing on without "
               "recording\n", path, reason);
  KitLog("recording to %s failed: %s", path, reason);
}

bool FindSavedataInHeader(std::string_view script, bool* exists,
                          unsigned char* bytes, std::string* error) {
  for (std::string_view line : ScriptHeaderComments(script)) {
    // The first line with the prefix decides: if it is malformed the search ends in an error, even
    // when a good one follows.
    if (!line.starts_with(kSavedataLinePrefix)) continue;
    line.remove_prefix(kSavedataLinePrefix.size());
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    // bytes is left untouched here, so a caller must check exists before using it.
    if (line == kNoFile) {
      *exists = false;
      return true;
    }
    if (ParseHexBytes(line, bytes)) {
      *exists = true;
      return true;
    }
    *error = "the savedata.dat line does not hold 12 bytes in hex";
    return false;
  }
  *error = "no \"# savedata.dat:\" line before the first frame (is it a "
           "recording made with pelora --record?)";
  return false;
}
