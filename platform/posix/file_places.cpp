#include "posix/file_places.h"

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

// Makes folder and the missing folders above it, new ones 0700 as the base
// directory rules ask. 0, or -1 with errno set.
int MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    if (slash == std::string::npos) break;
  }
  if (!IsFolder(folder)) {
    errno = ENOTDIR;
    return -1;
  }
  return 0;
}

}  // namespace

FileFacts SettleFilePlaces(const char* program, UserFiles user_files) {
  FileFacts facts;
  facts.working_dir = WorkingFolder();
  facts.working_dir_has_pictures = IsFolder("picture");
  const std::string bin = ExecutableFolder();
  if (!bin.empty()) {
    // Relative to the executable, so that a moved install still works.
    facts.installed_data = bin + "/" PELORA_DATA_FROM_BIN;
    facts.installed_pictures = IsFolder(facts.installed_data + "/picture");
  }
  facts.data_home = Environment("XDG_DATA_HOME");
  facts.home = Environment("HOME");
  FilePlaces places = ChooseFilePlaces(facts, user_files);
  if (!places.user_folder.empty() && MakeFolders(places.user_folder) != 0) {
    std::fprintf(stderr, "%s: cannot make %s (%s): savedata.dat and Log.txt go "
                 "to the working directory\n", program, places.user_folder.c_str(),
                 std::strerror(errno));
    places.user_folder.clear();
  }
  SetFilePlaces(places);
  return facts;
}

void SayWherePicturesWereSought(const char* program, const FileFacts& facts) {
  if (CurrentFilePlaces().file_case != FileCase::kNoPictures) return;
  std::fprintf(stderr, "%s: no pictures found in %s/picture%s%s\n", program,
               facts.working_dir.c_str(), facts.installed_data.empty() ? "" : " or ",
               facts.installed_data.empty() ? "" : (facts.installed_data + "/picture").c_str());
}
