// The POSIX file replace under another name, for web_files.cpp to wrap.
#define ReplaceFile ReplaceFileOnDisk
#include "posix/replace_file.cpp"
