// printf-style formatting behind DrawTextFormatted. Platform-internal.
#pragma once

#include <cstdarg>
#include <cstddef>

// Like vsnprintf, except for "%f" and "%F" of a double: a value exactly
// halfway between two steps of the precision rounds away from zero
// ("%.2f" of 10000.125 is "10000.13"), the decimal point is always ".", NaN
// is written "nan" (no sign) and infinities "inf" / "-inf" ("NAN", "INF"
// for %F). "%n", positional arguments, unknown conversions and widths or
// precisions beyond 100000 (written or from '*', either sign) are refused.
// Returns the length of the whole result, of which size - 1 bytes at most
// are kept, terminated; -1 for a refused format.
int FormatTextV(char* out, std::size_t size, const char* format,
                va_list args);
int FormatText(char* out, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
