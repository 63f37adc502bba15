/*
 * Converts text between UTF-8 and UTF-16 and turns system error codes into readable messages. Each
 * conversion calls Windows twice, first for the size and then to fill a string of that size. A
 * failed conversion comes back as an empty string.
 */
#include "windows/wide_path.h"

#include <windows.h>

namespace {

std::wstring Widen(const char* text, UINT code_page, DWORD flags) {
  const int length = MultiByteToWideChar(code_page, flags, text, -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(code_page, flags, text, -1, wide.data(), length);
  // The input length of -1 makes the count include the terminator, so "abc" gives 4 and is cut to
  // 3.
  wide.resize(static_cast<std::size_t>(length - 1));
  return wide;
}

}  // namespace

std::wstring WidePath(const char* path) {
  if (path[0] == '\0') return std::wstring();
  // Strict decoding fails on a malformed byte, and the empty result then selects the fallback.
  std::wstring wide = Widen(path, CP_UTF8, MB_ERR_INVALID_CHARS);
  return wide.empty() ? Widen(path, CP_ACP, 0) : wide;
}

std::string Utf8Of(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0,
                                         nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), length, nullptr,
                      nullptr);
  utf8.resize(static_cast<std::size_t>(length - 1));
  return utf8;
}

std::string SystemMessage(unsigned long code) {
  wchar_t* text = nullptr;
  // The system allocates the buffer and writes its address through the cast pointer, so it has to
  // be released with LocalFree.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length > 0 && text != nullptr) {
    std::wstring wide(text, length);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' ||
                             wide.back() == L' ' || wide.back() == L'.')) {
      wide.pop_back();
    }
    message = Utf8Of(wide);
  }
  if (text != nullptr) LocalFree(text);
  if (message.empty()) message = "error " + std::to_string(code);
  return message;
}
