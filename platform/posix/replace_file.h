// The safe whole-file replace on a POSIX file system, as kit_files.h's
// ReplaceWholeFile describes it: ReplaceWholeFile itself where the file on
// disk is all there is (posix/replace_whole_file.cpp), and the browser's
// page, which stores its files afterwards, builds on it. Platform-internal.
#pragma once

#include "kit_files.h"

int ReplaceFileOnDisk(const char* name, const unsigned char* bytes, std::size_t size,
                      FileError& error);
