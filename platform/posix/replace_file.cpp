// The safe whole-file replace on a POSIX file system.
#include "posix/replace_file.h"

#include "core/replacement_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kMaxLinkHops = 40;
constexpr int kMaxNameAttempts = 100;

// Records the failing call's errno with what was being done; always -1.
int Fail(FileError& error, const char* action, const std::string& path) {
  const int code = errno;
  error.message = std::string(action) + " " + path;
  if (code != 0) error.message += std::string(": ") + std::strerror(code);
  return -1;
}

// The folder part of path ("." for a bare name).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The name after the last slash.
std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps names in the working directory short in the log ("x", not "./x").
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder == ".") return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Follows path through symlinks to the file they lead to, which may not
// exist yet: a player's link to a save kept elsewhere stays a link.
int FollowLinks(std::string& path, FileError& error) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return 0;
      return Fail(error, "cannot look at", path);
    }
    if (!S_ISLNK(info.st_mode)) return 0;
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length < 0) return Fail(error, "cannot read the link", path);
    if (length == 0 || static_cast<std::size_t>(length) == sizeof target) {
      errno = ENAMETOOLONG;
      return Fail(error, "cannot follow the link", path);
    }
    const std::string link(target, static_cast<std::size_t>(length));
    path = link[0] == '/' ? link : JoinPath(FolderOf(path), link);
  }
  errno = ELOOP;
  return Fail(error, "cannot follow the links at", path);
}

// Refuses what the plain overwrite would have been refused (a read-only
// file, a folder, a device) without touching the file. Gives the existing
// file's permissions for the replacement, or -1 when there is no file.
int CheckExisting(const std::string& path, int& mode, FileError& error) {
  // O_NONBLOCK: a FIFO in the file's place must not freeze the game.
  const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return Fail(error, "cannot open for writing", path);
    mode = -1;
    return 0;
  }
  struct stat info;
  const int status = fstat(fd, &info);
  const int code = errno;
  close(fd);  // nothing was written through it, so nothing can be lost
  errno = code;
  if (status != 0) return Fail(error, "cannot look at", path);
  if (!S_ISREG(info.st_mode)) {
    errno = 0;
    return Fail(error, "not a regular file:", path);
  }
  mode = static_cast<int>(info.st_mode & 0777);
  return 0;
}

// A fresh file beside the target, created 0644 less umask like any new
// file; O_EXCL is what guarantees no clash.
int CreateBeside(const std::string& target, std::string& temp, FileError& error) {
  std::uint64_t seed =
      static_cast<std::uint64_t>(
          std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(getpid()) << 32);
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    temp = ReplacementName(target, seed);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return Fail(error, "cannot create the new file", temp);
    seed += 7777;
  }
  return Fail(error, "cannot create the new file", temp);
}

// Writes every byte, going on after short writes and interruptions.
int WriteAll(int fd, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return -1;
    if (written == 0) {
      errno = EIO;
      return -1;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Gives the new file its permissions and content and makes it durable;
// fd is closed whatever happens.
int FillAndClose(int fd, const std::string& temp, int mode,
                 const unsigned char* bytes, std::size_t size, FileError& error) {
  int status = 0;
  if (mode >= 0 && fchmod(fd, static_cast<mode_t>(mode)) != 0) {
    status = Fail(error, "cannot set the permissions of", temp);
  } else if (WriteAll(fd, bytes, size) != 0) {
    status = Fail(error, "cannot write", temp);
  } else if (fsync(fd) != 0) {
    status = Fail(error, "cannot sync", temp);
  }
  if (status != 0) {
    close(fd);  // the file is removed anyway
    return -1;
  }
  if (close(fd) != 0) return Fail(error, "cannot close", temp);
  return 0;
}

// Makes the rename itself survive a power cut.
int SyncFolder(const std::string& folder, FileError& error) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(error, "cannot open the folder", folder);
  if (fsync(fd) != 0) {
    Fail(error, "cannot sync the folder", folder);
    close(fd);
    return -1;
  }
  if (close(fd) != 0) return Fail(error, "cannot close the folder", folder);
  return 0;
}

}  // namespace

int ReplaceFileOnDisk(const char* name, const unsigned char* bytes, std::size_t size,
                      FileError& error) {
  std::string target = name;
  int mode = -1;
  if (FollowLinks(target, error) != 0) return -1;
  if (CheckExisting(target, mode, error) != 0) return -1;
  std::string temp;
  const int fd = CreateBeside(target, temp, error);
  if (fd < 0) return -1;
  int status = FillAndClose(fd, temp, mode, bytes, size, error);
  if (status == 0 && rename(temp.c_str(), target.c_str()) != 0) {
    status = Fail(error, "cannot rename into place", temp);
  }
  if (status != 0) {
    if (unlink(temp.c_str()) != 0) {
      error.message += std::string("; cannot remove it: ") + std::strerror(errno);
    }
    return -1;
  }
  if (SyncFolder(FolderOf(target), error) != 0) {
    error.replaced = true;
    return -1;
  }
  return 0;
}

int RemoveLeftoverReplacements(const char* name) {
  std::string target = name;
  FileError ignored;
  if (FollowLinks(target, ignored) != 0) return 0;
  const std::string base = BaseOf(target);
  DIR* folder = opendir(FolderOf(target).c_str());
  if (folder == nullptr) return 0;
  int removed = 0;
  const uid_t user = geteuid();
  while (const dirent* entry = readdir(folder)) {
    if (!IsReplacementName(entry->d_name, base)) continue;
    // Looked at without following a link, and removed by the same name.
    struct stat info;
    if (fstatat(dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != user) continue;
    if (unlinkat(dirfd(folder), entry->d_name, 0) == 0) ++removed;
  }
  closedir(folder);
  return removed;
}
