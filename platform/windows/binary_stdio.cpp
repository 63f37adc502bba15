// Every program of ours writes the same bytes as on Linux: standard streams
// and files opened without "b" are binary, not text mode, which would turn
// each line feed of pelora-replay's rows or of Log.txt into CR LF. Compiled
// into each Windows executable, ahead of main.
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

namespace {

struct BinaryStdio {
  BinaryStdio() {
    _fmode = _O_BINARY;
    for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
  }
};

const BinaryStdio binary_stdio;

}  // namespace
