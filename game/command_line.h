// pelora's command line: plain options, read before anything starts.
#pragma once

#include <cstdio>

struct GameOptions {
  int scale = 1;             // --scale N, 1 to 8
  bool full_screen = false;  // --fullscreen
  bool mute = false;         // --mute: this run silent, the remembered choice kept
  bool show_help = false;    // --help: usage to stdout, exit 0
  bool show_version = false; // --version: version to stdout, exit 0
  const char* record_path = nullptr;  // --record FILE: every frame's mouse readings
};

inline constexpr int kStatusUsage = 2;

// Reads argv into options. 0, or kStatusUsage after writing a one-line
// error and the usage to err.
int ParseCommandLine(int argc, const char* const* argv, GameOptions& options,
                     std::FILE* err);
// The usage text, as --help prints it.
void PrintUsage(std::FILE* out);
