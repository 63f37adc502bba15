/*
 * Reads up to size bytes from the beginning of a disk file, returning 0 when done, 1 when there is
 * no such file and -1 with a message on failure.
 */
#include <windows.h>

#include <string>

#include "kit_files.h"
#include "windows/wide_path.h"

int ReadFileStart(const char* name, unsigned char* bytes, std::size_t size,
                  std::size_t& got, FileError& error) {
  got = 0;
  HANDLE file = CreateFileW(WidePath(name).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A missing folder gives another code and so counts as an error.
    if (code == ERROR_FILE_NOT_FOUND) return 1;
    error.message = std::string("cannot open ") + name + ": " + SystemMessage(code);
    return -1;
  }
  // A pipe or a device in the file's place could make a read wait forever.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    // Looks like an empty file to the caller: status 0 with got still 0.
    return 0;
  }
  int status = 0;
  while (got < size) {
    DWORD read_now = 0;
    // ReadFile takes a 32-bit count, so each request stops at 1 GiB: 2.5 GiB needs at least three.
    const DWORD wanted = static_cast<DWORD>(size - got < 0x40000000u ? size - got : 0x40000000u);
    if (!ReadFile(file, bytes + got, wanted, &read_now, nullptr)) {
      error.message = std::string("cannot read ") + name + ": " + SystemMessage(GetLastError());
      status = -1;
      break;
    }
    // End of file: fewer bytes than size is still success.
    if (read_now == 0) break;
    got += read_now;
  }
  CloseHandle(file);
  return status;
}
