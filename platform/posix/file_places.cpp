// Finding the game's files on a POSIX system: the working directory, the
// executable's folder (through Linux's /proc; elsewhere, such as in the
// browser build, none) and the base directory variables.
#include "core/file_places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder of the running executable, or "".
std::string ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  path[length] = '\0';
  char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return "";
  *slash = '\0';
  return path;
}

std::string WorkingFolder() {
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) return ".";
  std::string folder = cwd;
  std::free(cwd);
  return folder;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

FileFacts ReadFileFacts() {
  FileFacts facts;
  facts.working_dir = WorkingFolder();
  facts.working_dir_has_pictures = IsFolder("picture");
  const std::string bin = ExecutableFolder();
  if (!bin.empty()) {
    // Relative to the executable, so that a moved install still works.
    facts.installed_data = bin + "/" PELORA_DATA_FROM_BIN;
    facts.installed_pictures = IsFolder(facts.installed_data + "/picture");
  }
  facts.user_data = UserDataFolder(Environment("XDG_DATA_HOME"), Environment("HOME"));
  return facts;
}

// New folders 0700, as the base directory rules ask.
std::string MakeUserFolder(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
    if (slash == std::string::npos) break;
  }
  if (!IsFolder(folder)) return std::strerror(ENOTDIR);
  return "";
}
