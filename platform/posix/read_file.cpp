#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "kit_files.h"

int ReadFileStart(const char* name, unsigned char* bytes, std::size_t size,
                  std::size_t& got, FileError& error) {
  got = 0;
  // O_NONBLOCK: a FIFO in the file's place reads as empty instead of
  // hanging the caller.
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return 1;
    error.message = std::string("cannot open ") + name + ": " + std::strerror(errno);
    return -1;
  }
  int status = 0;
  while (got < size) {
    const ssize_t read_now = read(fd, bytes + got, size - got);
    if (read_now < 0 && errno == EINTR) continue;
    if (read_now < 0) {
      error.message = std::string("cannot read ") + name + ": " + std::strerror(errno);
      status = -1;
      break;
    }
    if (read_now == 0) break;
    got += static_cast<std::size_t>(read_now);
  }
  close(fd);  // only read from, so its result tells nothing
  return status;
}
