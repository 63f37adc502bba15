// What the wasm tool chain's C++ library still lacks of C++20, given to
// every file of the browser build. Forced in, so the game's files stay as
// they are.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>
namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
           is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if !defined(__cpp_lib_to_chars)
// Floating-point to_chars with a precision is what printf prints for the
// same conversion, so printf stands in for it.
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <system_error>
namespace std {
inline to_chars_result to_chars(char* first, char* last, double value,
                                chars_format format, int precision) {
  const char* conversion = format == chars_format::fixed        ? "%.*f"
                           : format == chars_format::scientific ? "%.*e"
                                                                : "%.*g";
  const int length = std::snprintf(first, static_cast<std::size_t>(last - first),
                                   conversion, precision, value);
  if (length < 0 || length >= last - first) return {last, errc::value_too_large};
  return {first + length, errc{}};
}
}  // namespace std
#endif
