// Paths between the kit's UTF-8 strings and Windows' wide-character calls.
// Platform-internal.
#pragma once

#include <string>

// The UTF-8 path as UTF-16; bytes that are not UTF-8 are read in the ANSI
// code page, as the narrow calls would have read them.
std::wstring WidePath(const char* path);
std::string Utf8Of(const std::wstring& text);
// The system's words for an error code, without the trailing line break.
std::string SystemMessage(unsigned long code);
