// One copy of the game at a time per user and window caption. One form per
// system: a lock file on POSIX (posix/), a named mutex on Windows
// (windows/). Platform-internal.
#pragma once

enum class OneCopyResult {
  kAcquired,     // this copy holds the lock until ReleaseOneCopyLock or exit
  kHeld,         // another live copy holds it
  kUnavailable,  // no safe place for the lock, or no lock to be had (reason logged)
};

struct OneCopyLock {
  OneCopyResult result = OneCopyResult::kUnavailable;
  // POSIX: the lock file, open for as long as the lock is held, and the
  // holder's end of the FIFO beside it; -1 none.
  int fd = -1;
  int poke_fd = -1;
  void* mutex = nullptr;  // Windows: the mutex's handle while this copy owns it
  char path[1024] = "";   // the lock file's path or the mutex's name, for the log
};

// Takes the lock named after identity.
// POSIX: a lock file in runtime_dir when that directory is private to this
// user, otherwise in home_dir/.cache/pelora (made 0700 when missing); either
// directory may be null. The holder listens on a FIFO beside the lock; a
// copy refused (kHeld) pokes it, asking the holder to come to the front.
// Windows: a mutex in the session's namespace, where no directory is needed
// (runtime_dir and home_dir are not used). A copy refused brings the
// holder's window, of the class named identity, to the front itself,
// restored if it was minimised.
OneCopyLock AcquireOneCopyLock(const char* identity, const char* runtime_dir,
                               const char* home_dir);
// Whether another copy has been refused since the last call. Never blocks.
// Always false on Windows, where the refused copy raised the window itself.
bool OneCopyPoked(OneCopyLock& lock);
void ReleaseOneCopyLock(OneCopyLock& lock);
