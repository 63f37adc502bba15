// The one-copy rule as an advisory file lock.
//
// Why flock on a file in a directory private to the user:
// - The lock belongs to the open file description, so it ends with the
//   process however that ends (a crash or SIGKILL included): nothing stale is
//   ever left to clean up, and the file itself is never deleted, since
//   unlinking lock files is what makes such schemes racy.
// - flock(LOCK_EX | LOCK_NB) tests and takes the lock in one step: two copies
//   started together cannot both win.
// - A lock in a shared directory such as /tmp could be pre-created, swapped
//   for a symlink or held by another user. The directory used here is one
//   that only this user can change ($XDG_RUNTIME_DIR when it is absolute,
//   ours and neither group- nor world-writable, else ~/.cache/pelora made
//   0700), opened with O_NOFOLLOW and checked with fstat on the open
//   descriptor; the file is opened relative to that descriptor with
//   O_NOFOLLOW, never truncated, and checked to be our own regular file.
// - A Linux abstract socket name would also die with the process, but any
//   user could squat it and keep every copy of ours from starting.
// When no safe place exists the check is skipped (and logged): the worst
// outcome then is two copies, never a file touched outside our directory.
//
// A refused copy asks the running one to come to the front through a FIFO
// beside the lock, in the same private directory: the holder makes it and
// reads it without blocking; the refused copy opens it without blocking or
// following a symlink, writes one byte to it only if it is our own FIFO,
// and goes. Nothing read from it means more than "another copy started".
#include "core/single_instance.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/one_copy_name.h"
#include "kit_log.h"

namespace {

// The lock file's name, safe as one path element.
std::string LockFileName(const char* identity) {
  return "pelora-kit-" + OneCopyName(identity) + ".lock";
}

// The FIFO beside the lock.
std::string PokeFifoName(const char* identity) {
  return "pelora-kit-" + OneCopyName(identity) + ".poke";
}

bool IsOwnFifo(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode) && info.st_uid == geteuid();
}

// The holder's end of the FIFO, made if missing; -1 (logged) when it cannot
// be had. Anything else of that name in our private directory is a leftover
// of ours (the lock is ours) and is replaced.
int OpenPokeFifo(int dir_fd, const std::string& name) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (mkfifoat(dir_fd, name.c_str(), 0600) != 0 && errno != EEXIST) break;
    const int fd = openat(dir_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && IsOwnFifo(fd)) return fd;
    if (fd >= 0) close(fd);
    if (unlinkat(dir_fd, name.c_str(), 0) != 0) break;
  }
  KitLog("one-copy lock: no FIFO %s for a second copy's call: %s", name.c_str(),
         std::strerror(errno));
  return -1;
}

// One byte into the holder's FIFO, if it is there and read. A holder that
// closed it meanwhile must not end this copy by SIGPIPE.
void PokeHolder(int dir_fd, const std::string& name) {
  const int fd = openat(dir_fd, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;  // ENXIO: nobody listens
  if (IsOwnFifo(fd)) {
    sigset_t pipe_signal, before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    const char poke = 1;
    if (write(fd, &poke, 1) < 0 && errno == EPIPE) {
      const timespec none{0, 0};
      sigtimedwait(&pipe_signal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  close(fd);
}

// Opens name (relative to parent_fd, or absolute) as a directory that only
// this user can change; -1 with the reason logged otherwise.
int OpenPrivateDir(int parent_fd, const char* name) {
  int fd = openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW |
                                       O_CLOEXEC);
  if (fd < 0) {
    KitLog("one-copy lock: cannot open directory %s: %s", name,
           std::strerror(errno));
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    KitLog("one-copy lock: cannot examine %s: %s", name, std::strerror(errno));
    close(fd);
    return -1;
  }
  if (info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    KitLog("one-copy lock: %s is not private to this user (owner %u, mode %o)",
           name, static_cast<unsigned>(info.st_uid),
           static_cast<unsigned>(info.st_mode & 07777));
    close(fd);
    return -1;
  }
  return fd;
}

// The directory for the lock: the runtime directory when it is private to
// us, else ~/.cache/pelora. Writes the directory's path to where.
int OpenLockDir(const char* runtime_dir, const char* home_dir,
                std::string& where) {
  if (runtime_dir != nullptr && runtime_dir[0] == '/') {
    int fd = OpenPrivateDir(AT_FDCWD, runtime_dir);
    if (fd >= 0) {
      where = runtime_dir;
      return fd;
    }
  } else {
    // Ordinary on many systems: information, not a fault.
    KitLog("one-copy lock: XDG_RUNTIME_DIR is not set (or not absolute), so "
           "the lock lives in the cache folder");
  }
  if (home_dir == nullptr || home_dir[0] != '/') {
    KitLog("one-copy lock: no absolute HOME");
    return -1;
  }
  // The home directory and ~/.cache may be symlinks of the user's own
  // making; only the last step, our own directory, must be private.
  int home_fd = open(home_dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home_fd < 0) {
    KitLog("one-copy lock: cannot open HOME %s: %s", home_dir,
           std::strerror(errno));
    return -1;
  }
  if (mkdirat(home_fd, ".cache", 0700) != 0 && errno != EEXIST) {
    KitLog("one-copy lock: cannot make %s/.cache: %s", home_dir,
           std::strerror(errno));
  }
  int cache_fd = openat(home_fd, ".cache", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  close(home_fd);
  if (cache_fd < 0) {
    KitLog("one-copy lock: cannot open %s/.cache: %s", home_dir,
           std::strerror(errno));
    return -1;
  }
  if (mkdirat(cache_fd, "pelora", 0700) != 0 && errno != EEXIST) {
    KitLog("one-copy lock: cannot make %s/.cache/pelora: %s", home_dir,
           std::strerror(errno));
  }
  int fd = OpenPrivateDir(cache_fd, "pelora");
  close(cache_fd);
  where = std::string(home_dir) + "/.cache/pelora";
  return fd;
}

}  // namespace

OneCopyLock AcquireOneCopyLock(const char* identity, const char* runtime_dir,
                               const char* home_dir) {
  OneCopyLock lock;
  std::string where;
  int dir_fd = OpenLockDir(runtime_dir, home_dir, where);
  if (dir_fd < 0) return lock;
  std::string name = LockFileName(identity != nullptr ? identity : "");
  std::snprintf(lock.path, sizeof lock.path, "%s/%s", where.c_str(),
                name.c_str());
  int fd = openat(dir_fd, name.c_str(),
                  O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    KitLog("one-copy lock: cannot open %s: %s", lock.path,
           std::strerror(errno));
    close(dir_fd);
    return lock;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != geteuid()) {
    KitLog("one-copy lock: %s is not a file of this user", lock.path);
    close(fd);
    close(dir_fd);
    return lock;
  }
  int status;
  do {
    status = flock(fd, LOCK_EX | LOCK_NB);
  } while (status != 0 && errno == EINTR);
  const int error = errno;
  const std::string poke_name = PokeFifoName(identity != nullptr ? identity : "");
  if (status == 0) {
    lock.result = OneCopyResult::kAcquired;
    lock.fd = fd;
    lock.poke_fd = OpenPokeFifo(dir_fd, poke_name);
    close(dir_fd);
    return lock;
  }
  close(fd);
  if (error == EWOULDBLOCK) {
    lock.result = OneCopyResult::kHeld;
    PokeHolder(dir_fd, poke_name);
  } else {
    KitLog("one-copy lock: cannot lock %s: %s", lock.path,
           std::strerror(error));
  }
  close(dir_fd);
  return lock;
}

bool OneCopyPoked(OneCopyLock& lock) {
  if (lock.poke_fd < 0) return false;
  bool poked = false;
  char pokes[64];
  while (read(lock.poke_fd, pokes, sizeof pokes) > 0) poked = true;
  return poked;
}

void ReleaseOneCopyLock(OneCopyLock& lock) {
  if (lock.poke_fd >= 0) close(lock.poke_fd);
  lock.poke_fd = -1;
  if (lock.fd >= 0) close(lock.fd);  // closing the descriptor drops the lock
  lock.fd = -1;
  lock.result = OneCopyResult::kUnavailable;
}
