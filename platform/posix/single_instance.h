// One copy of the game at a time per user and window caption.
// Platform-internal.
#pragma once

enum class OneCopyResult {
  kAcquired,     // this copy holds the lock until ReleaseOneCopyLock or exit
  kHeld,         // another live copy holds it
  kUnavailable,  // no safe place for the lock (reason logged)
};

struct OneCopyLock {
  OneCopyResult result = OneCopyResult::kUnavailable;
  int fd = -1;  // open for as long as the lock is held
  int poke_fd = -1;  // the holder's end of the FIFO beside the lock; -1 none
  char path[1024] = "";
};

// Takes the lock named after identity in runtime_dir when that directory is
// private to this user, otherwise in home_dir/.cache/pelora (made 0700 when
// missing). Either directory may be null. The holder listens on a FIFO
// beside the lock; a copy refused (kHeld) pokes it, asking the holder to
// come to the front.
OneCopyLock AcquireOneCopyLock(const char* identity, const char* runtime_dir,
                               const char* home_dir);
// Whether another copy has been refused since the last call. Never blocks.
bool OneCopyPoked(OneCopyLock& lock);
void ReleaseOneCopyLock(OneCopyLock& lock);
