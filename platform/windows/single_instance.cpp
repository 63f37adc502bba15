// The one-copy rule as a named mutex in the session's namespace (Local\).
//
// Ownership, not mere existence, decides: a copy that dies without
// releasing it (killed, crashed) leaves the mutex abandoned, and the next
// wait takes it over, so nothing stale ever keeps the game from starting.
// CreateMutex and the zero-timeout wait are one step each: of two copies
// started together exactly one owns the mutex.
//
// A copy that is refused finds the running copy's window and brings it to
// the front, so the player sees why no new window opened: Windows lets the
// process the player just started hand the foreground on.
#include "core/single_instance.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/one_copy_name.h"
#include "kit_log.h"
#include "windows/wide_path.h"

namespace {

// The mutex's name in the session's namespace; no backslash can follow.
std::string MutexName(const char* identity) {
  return "Local\\pelora-kit-" + OneCopyName(identity);
}

// The running copy's window is of the class named after the caption
// (desktop_windows.cpp). The restore is posted, never waited for: a running
// copy that hangs cannot hold this one.
void BringHolderToFront(const char* identity) {
  HWND window = FindWindowW(WidePath(identity).c_str(), nullptr);
  if (window == nullptr) return;
  if (IsIconic(window)) ShowWindowAsync(window, SW_RESTORE);
  SetForegroundWindow(window);
}

}  // namespace

OneCopyLock AcquireOneCopyLock(const char* identity, const char* /*runtime_dir*/,
                               const char* /*home_dir*/) {
  OneCopyLock lock;
  const std::string name = MutexName(identity != nullptr ? identity : "");
  std::snprintf(lock.path, sizeof lock.path, "%s", name.c_str());
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) {
    KitLog("one-copy lock: cannot make the mutex %s (error %lu)", lock.path,
           GetLastError());
    return lock;
  }
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    if (waited == WAIT_ABANDONED) {
      KitLog("one-copy lock: taken over from a copy that ended without releasing it");
    }
    lock.result = OneCopyResult::kAcquired;
    lock.mutex = mutex;
    return lock;
  }
  CloseHandle(mutex);
  if (waited == WAIT_TIMEOUT) {
    lock.result = OneCopyResult::kHeld;
    BringHolderToFront(identity != nullptr ? identity : "");
  } else {
    KitLog("one-copy lock: cannot wait for %s (error %lu)", lock.path,
           GetLastError());
  }
  return lock;
}

bool OneCopyPoked(OneCopyLock& /*lock*/) { return false; }

void ReleaseOneCopyLock(OneCopyLock& lock) {
  if (lock.mutex != nullptr) {
    ReleaseMutex(lock.mutex);
    CloseHandle(lock.mutex);
  }
  lock.mutex = nullptr;
  lock.result = OneCopyResult::kUnavailable;
}
