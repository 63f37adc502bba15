// Reading the start of a small file, and replacing a small file whole, so
// that a failure at any point leaves either the old content or the new one
// on disk, never a torn mix. Names are UTF-8.
#pragma once

#include <cstddef>
#include <string>

// What went wrong, for the caller's one log line.
struct FileError {
  std::string message;    // e.g. "cannot write savedata.dat.Xq3bZ9: File too large"
  bool replaced = false;  // the new content is in place; only the folder sync failed
};

// Writes bytes to a new file beside name, syncs it and renames it over name.
// An existing name that cannot be opened for writing is left alone; a
// symlink is followed and its target replaced. Returns 0, or -1 with error set.
int ReplaceFile(const char* name, const unsigned char* bytes, std::size_t size,
                FileError& error);

// Reads up to size bytes from the start of name into bytes, as raw bytes,
// and gives how many it read in got (bytes beyond stay as they were). Never
// waits on something that is not a plain file. Returns 0; 1 when there is
// no such file; -1 with error set when it cannot be opened or read.
int ReadFileStart(const char* name, unsigned char* bytes, std::size_t size,
                  std::size_t& got, FileError& error);
