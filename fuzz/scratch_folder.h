// A fresh working folder for a fuzz target that reads and writes files by
// name, removed at exit. In memory where the system has /dev/shm: on ext4,
// rewriting a file flushes it at close, which slows a target a hundredfold.
// The target moves into it only while it runs an input, so that relative
// corpus and artifact paths given to libFuzzer keep working.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

struct ScratchState {
  std::string folder;
  int home = -1;  // the folder the process started in
};

inline ScratchState& Scratch() {
  static ScratchState state;
  return state;
}

// Makes the folder; ends the process if it cannot.
inline void MakeScratchFolder(const char* name) {
  struct stat info;
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  if (stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) &&
      access("/dev/shm", W_OK) == 0) {
    base = "/dev/shm";
  }
  std::string pattern = base + "/" + name + "-XXXXXX";
  Scratch().home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Scratch().home < 0 || mkdtemp(pattern.data()) == nullptr) {
    std::perror("scratch folder");
    std::exit(1);
  }
  Scratch().folder = pattern;
}

inline void EnterScratchFolder() {
  if (chdir(Scratch().folder.c_str()) != 0) {
    std::perror("scratch folder");
    std::abort();
  }
}

inline void LeaveScratchFolder() {
  if (fchdir(Scratch().home) != 0) {
    std::perror("starting folder");
    std::abort();
  }
}

// Removes the folder once the target has removed what it wrote there.
inline void RemoveScratchFolder() {
  if (!Scratch().folder.empty()) rmdir(Scratch().folder.c_str());
}
