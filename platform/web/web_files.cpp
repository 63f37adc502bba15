// The safe whole-file replace in a browser: the POSIX one on emscripten's
// file system (savedata.dat links into the stored folder), then that folder
// written back to the browser's storage, so a closed tab keeps the record.
#include "kit_files.h"

#include "web_page.h"

// posix/replace_file.cpp, built under this name for the page.
int ReplaceFileOnDisk(const char* name, const unsigned char* bytes, std::size_t size,
                      FileError& error);

int ReplaceFile(const char* name, const unsigned char* bytes, std::size_t size,
                FileError& error) {
  const int result = ReplaceFileOnDisk(name, bytes, size, error);
  if (result == 0 || error.replaced) WebPageSyncSaves();
  return result;
}
