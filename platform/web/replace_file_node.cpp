// The plain POSIX file replace, for node on the real file system.
#include "posix/replace_file.cpp"
