// The one-copy rule's name for a window caption, shared by the lock file
// (posix/) and the named mutex (windows/). Platform-internal.
#pragma once

#include <string>

// The identity with bytes other than letters, digits and ._- as %XX (no
// path separator or namespace can slip in), and a hash instead of the tail
// beyond 200 bytes.
std::string OneCopyName(const char* identity);
