// The safe whole-file replace with Windows' own calls: a new file beside the
// target, flushed to the disk, then moved over the target in one step.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kit_files.h"

#include "core/replacement_name.h"
#include "windows/wide_path.h"

namespace {

constexpr int kMaxNameAttempts = 100;

// Records the last error with what was being done; always -1.
int Fail(FileError& error, const char* action, const std::string& path,
         DWORD code = GetLastError()) {
  error.message = std::string(action) + " " + path;
  if (code != 0) error.message += ": " + SystemMessage(code);
  return -1;
}

// Refuses what a plain overwrite would have been refused, leaving the file
// untouched. The read-only attribute is checked by name rather than left to
// the move to refuse: Wine, unlike Windows, moves over a read-only file.
int CheckExisting(const std::wstring& target, const std::string& name,
                  FileError& error) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return 0;
    return Fail(error, "cannot look at", name, code);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Fail(error, "not a regular file:", name, 0);
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return Fail(error, "read-only, left alone:", name, 0);
  }
  // Opened and closed unwritten: a file another program holds shut, or one
  // we may not write, stays as it is.
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(error, "cannot open for writing", name);
  CloseHandle(file);
  return 0;
}

// The file that name leads to, in target: a symbolic link is followed, so
// that the link stays a link and its target gets the new content (moving
// the new file over the name would replace the link itself). Only a name
// that is a reparse point is resolved; any other keeps its own form for the
// messages. -1 with error set for a link whose target cannot be reached,
// such as one to a file not written yet: such a link is left alone.
int FollowLink(const char* name, std::string& target, FileError& error) {
  target = name;
  const std::wstring wide = WidePath(name);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return 0;
  }
  HANDLE file = CreateFileW(wide.c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(error, "cannot follow the link", name);
  constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, final_path.data(),
                                           static_cast<DWORD>(final_path.size()), kFlags);
  if (length >= final_path.size()) {  // the size needed, terminator included
    final_path.resize(length);
    length = GetFinalPathNameByHandleW(file, final_path.data(),
                                       static_cast<DWORD>(final_path.size()), kFlags);
  }
  const DWORD code = GetLastError();
  CloseHandle(file);
  if (length == 0 || length >= final_path.size()) {
    return Fail(error, "cannot follow the link", name, code);
  }
  final_path.resize(length);
  // The \\?\ form the call gives, as a player writes it where that fits.
  if (final_path.size() < MAX_PATH + 4) {
    if (final_path.starts_with(L"\\\\?\\UNC\\")) {
      final_path = L"\\\\" + final_path.substr(8);
    } else if (final_path.starts_with(L"\\\\?\\")) {
      final_path = final_path.substr(4);
    }
  }
  target = Utf8Of(final_path);
  return 0;
}

// A fresh file beside the target; CREATE_NEW is what guarantees no clash.
HANDLE CreateBeside(const std::string& name, std::string& temp, FileError& error) {
  std::uint64_t seed = GetTickCount64() ^
                       (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32);
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    temp = ReplacementName(name, seed);
    HANDLE file = CreateFileW(WidePath(temp.c_str()).c_str(), GENERIC_WRITE, 0,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      Fail(error, "cannot create the new file", temp, code);
      return INVALID_HANDLE_VALUE;
    }
    seed += 7777;
  }
  Fail(error, "cannot create the new file", temp);
  return INVALID_HANDLE_VALUE;
}

// Writes every byte, flushes them to the disk and closes the file whatever
// happens.
int FillAndClose(HANDLE file, const std::string& temp, const unsigned char* bytes,
                 std::size_t size, FileError& error) {
  int status = 0;
  while (status == 0 && size > 0) {
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file, bytes, chunk, &written, nullptr) || written == 0) {
      status = Fail(error, "cannot write", temp);
    }
    bytes += written;
    size -= written;
  }
  if (status == 0 && !FlushFileBuffers(file)) status = Fail(error, "cannot flush", temp);
  if (!CloseHandle(file) && status == 0) status = Fail(error, "cannot close", temp);
  return status;
}

}  // namespace

int ReplaceWholeFile(const char* name, const unsigned char* bytes, std::size_t size,
                     FileError& error) {
  std::string resolved;
  if (FollowLink(name, resolved, error) != 0) return -1;
  const std::wstring target = WidePath(resolved.c_str());
  if (CheckExisting(target, resolved, error) != 0) return -1;
  std::string temp;
  HANDLE file = CreateBeside(resolved, temp, error);
  if (file == INVALID_HANDLE_VALUE) return -1;
  const std::wstring wide_temp = WidePath(temp.c_str());
  int status = FillAndClose(file, temp, bytes, size, error);
  // WRITE_THROUGH: the call returns once the move itself is on the disk.
  if (status == 0 && !MoveFileExW(wide_temp.c_str(), target.c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    status = Fail(error, "cannot move into place", temp);
  }
  if (status != 0 && !DeleteFileW(wide_temp.c_str())) {
    error.message += "; cannot remove it: " + SystemMessage(GetLastError());
  }
  return status;
}

int RemoveLeftoverReplacements(const char* name) {
  // Beside the file a link leads to, where a save of it makes its new file.
  std::string path;
  FileError ignored;
  if (FollowLink(name, path, ignored) != 0) return 0;
  const std::size_t slash = path.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(WidePath((folder + "\\*").c_str()).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int removed = 0;
  do {
    // A folder, a link or a read-only file of that name was not made by us:
    // our new files are plain ones.
    constexpr DWORD kNotOurs =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
    if ((entry.dwFileAttributes & kNotOurs) != 0) continue;
    const std::string entry_name = Utf8Of(entry.cFileName);
    if (!IsReplacementName(entry_name, base)) continue;
    const std::string leftover = folder + "\\" + entry_name;
    if (DeleteFileW(WidePath(leftover.c_str()).c_str())) ++removed;
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return removed;
}
