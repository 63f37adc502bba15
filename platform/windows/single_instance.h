// One copy of the game at a time per user session and window caption, as a
// named mutex. Platform-internal; the Windows form of posix/single_instance.h.
#pragma once

enum class OneCopyResult {
  kAcquired,     // this copy holds the mutex until ReleaseOneCopyLock or exit
  kHeld,         // another live copy holds it
  kUnavailable,  // the mutex could not be made (reason logged)
};

struct OneCopyLock {
  OneCopyResult result = OneCopyResult::kUnavailable;
  void* mutex = nullptr;  // the mutex's handle while this copy owns it
  char path[1024] = "";   // its name, for the log
};

// Takes the mutex named after identity in the session's namespace. A copy
// refused (kHeld) brings the holder's window, of the class named identity,
// to the front, restored if it was minimised.
OneCopyLock AcquireOneCopyLock(const char* identity);
void ReleaseOneCopyLock(OneCopyLock& lock);
