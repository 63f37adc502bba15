// The kit's safe replace where the file on disk is all there is to it.
#include "posix/replace_file.h"

int ReplaceWholeFile(const char* name, const unsigned char* bytes, std::size_t size,
                     FileError& error) {
  return ReplaceFileOnDisk(name, bytes, size, error);
}
