// Shared by the tests: scratch folders and small files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "replay_script.h"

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

// Standard streams of a child run live here, out of the way of tests that
// look at what the run left in the working directory.
inline constexpr char kCaptureDir[] = ".capture";

struct RunResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs a program to its end with stdin_text as its standard input.
RunResult RunProgram(const std::string& program,
                     const std::vector<std::string>& args,
                     const std::string& stdin_text = "");
std::vector<std::string> Lines(const std::string& text);

// `cmake --install` of this build into prefix, an absolute folder: the game
// as a player installs it. false after a test failure.
bool InstallBuildInto(const std::string& prefix);

// The frames of a script that must parse; a fault fails the test with its
// line and message.
std::vector<ScriptFrame> ParseOk(const std::string& text);

#ifndef _WIN32
// An environment variable set for one test, put back after it.
struct SetEnv {
  SetEnv(const char* variable, const std::string& value);
  ~SetEnv();
  SetEnv(const SetEnv&) = delete;
  SetEnv& operator=(const SetEnv&) = delete;
  const char* name;
  std::optional<std::string> previous;
};
#endif
