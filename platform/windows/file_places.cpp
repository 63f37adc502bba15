// Finding the game's files on Windows. Unpacked and started from its own
// folder, the game reads picture/ and keeps savedata.dat and Log.txt in the
// working directory, as it always did. Started elsewhere (a shortcut with
// another start folder), it reads the pictures beside the .exe, which may be
// a folder the player cannot write, and keeps its files per user in
// %APPDATA%\pelora.
#include "core/file_places.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "windows/wide_path.h"

namespace {

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path.c_str()).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder of the running .exe, or "".
std::string ExecutableFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "";
    if (length < path.size()) break;
    path.resize(path.size() * 2);  // cut short: a longer path
  }
  std::wstring folder = path.data();
  const std::size_t slash = folder.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return "";
  folder.resize(slash);
  return Utf8Of(folder);
}

std::string WorkingFolder() {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return ".";
  std::wstring folder(length, L'\0');
  const DWORD written = GetCurrentDirectoryW(length, folder.data());
  if (written == 0 || written >= length) return ".";
  folder.resize(written);
  return Utf8Of(folder);
}

// %APPDATA%\pelora, or "" when the system names no such folder.
std::string RoamingUserFolder() {
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  if (length == 0) return "";
  std::wstring folder(length, L'\0');
  const DWORD written = GetEnvironmentVariableW(L"APPDATA", folder.data(), length);
  if (written == 0 || written >= length) return "";
  folder.resize(written);
  return Utf8Of(folder) + "\\pelora";
}

}  // namespace

FileFacts ReadFileFacts() {
  FileFacts facts;
  facts.working_dir = WorkingFolder();
  facts.working_dir_has_pictures = IsFolder("picture");
  // The zip puts picture/ beside the .exe.
  facts.installed_data = ExecutableFolder();
  facts.installed_pictures =
      !facts.installed_data.empty() && IsFolder(facts.installed_data + "\\picture");
  facts.user_data = RoamingUserFolder();
  facts.separator = '\\';
  return facts;
}

// The folder above, %APPDATA%, is the system's own and always there.
std::string MakeUserFolder(const std::string& folder) {
  if (CreateDirectoryW(WidePath(folder.c_str()).c_str(), nullptr)) return "";
  const DWORD code = GetLastError();
  if (code == ERROR_ALREADY_EXISTS && IsFolder(folder)) return "";
  return SystemMessage(code);
}
