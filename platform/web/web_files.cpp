// The safe whole-file replace in a browser: the POSIX one on emscripten's
// file system (savedata.dat links into the stored folder), then that folder
// written back to the browser's storage. The write-back takes a while and a
// tab closed meanwhile loses it, so the record is also copied at once to
// storage the browser writes synchronously; the page takes the better of
// the two at start-up.
#include "posix/replace_file.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "kit_log.h"
#include "web_page.h"

namespace {

// savedata.dat, whole: the one file the page keeps a second copy of.
bool IsRecord(const char* name, std::size_t size) {
  const std::string_view path(name);
  constexpr std::string_view kRecord = "savedata.dat";
  if (size != 12 || !path.ends_with(kRecord)) return false;
  return path.size() == kRecord.size() || path[path.size() - kRecord.size() - 1] == '/';
}

}  // namespace

int ReplaceWholeFile(const char* name, const unsigned char* bytes, std::size_t size,
                     FileError& error) {
  std::uint8_t record[12];
  if (IsRecord(name, size)) {
    std::memcpy(record, bytes, sizeof record);
    if (!WebPageKeepRecord(record)) {
      KitLog("the record's copy in the browser's storage could not be kept; "
             "the stored file alone holds it");
    }
    bytes = record;
  }
  const int result = ReplaceFileOnDisk(name, bytes, size, error);
  if (result == 0 || error.replaced) WebPageSyncSaves();
  return result;
}
