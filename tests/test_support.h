// Shared by the tests: scratch folders and small files.
#pragma once

#include <string>

// Makes a fresh empty folder under the system's temp folder and changes the
// working directory into it; the destructor goes back and removes it.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string path;
  std::string previous;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The repository's picture folder, copied into the working directory.
void CopyGamePictures();
