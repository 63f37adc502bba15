/*
 * Walks argv once, left to right, storing what it recognises in the caller's GameOptions and
 * stopping at the first argument it cannot use. That stop goes through UsageError, whose
 * kStatusUsage becomes the parser's own result; options read before it stay set. Help and version
 * only raise flags, so a bad argument after them still ends in an error.
 */
#include "command_line.h"

#include <cstring>

#include "kit_lifetime.h"

namespace {

int UsageError(std::FILE* err, const char* problem, const char* detail) {
  std::fprintf(err, "pelora: %s%s\n", problem, detail);
  PrintUsage(err);
  return kStatusUsage;
}

// N from 1 to kMaxWindowScale, digits only; -1 otherwise.
int ParseScale(const char* text) {
  // One character is enough only while kMaxWindowScale stays below 10. "3" gives '3' - '0' = 3,
  // while "", "10" and "+4" give -1 here.
  if (text[0] == '\0' || std::strlen(text) > 1) return -1;
  const int value = text[0] - '0';
  return value >= 1 && value <= kMaxWindowScale ? value : -1;
}

}  // namespace

void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: pelora [--scale N] [--fullscreen] [--mute] [--record FILE] [--help] [--version]\n"
      "  --scale N     show the 640 x 480 game N times larger (1 to 8)\n"
      "  --fullscreen  start full screen (F11 switches)\n"
      "  --mute        start without sound, this time only (M switches it)\n"
      "  --record FILE write every frame's mouse readings to FILE, a script\n"
      "                for pelora-replay\n"
      "  --help        print this and exit\n"
      "  --version     print the version and exit\n",
      out);
}

int ParseCommandLine(int argc, const char* const* argv, GameOptions& options,
                     std::FILE* err) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0) {
      options.show_help = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      options.show_version = true;
    } else if (std::strcmp(arg, "--fullscreen") == 0) {
      options.full_screen = true;
    } else if (std::strcmp(arg, "--mute") == 0) {
      options.mute = true;
    } else if (std::strcmp(arg, "--scale") == 0 ||
               std::strncmp(arg, "--scale=", 8) == 0) {
      // "--scale" has 7 characters, so arg[7] is its terminator or the '='. "--scale=4" leaves
      // "4"; "--scale=" leaves an empty text, which ParseScale turns down.
      const char* value = arg[7] == '=' ? arg + 8 : nullptr;
      if (value == nullptr) {
        if (i + 1 == argc) return UsageError(err, "--scale needs a number", "");
        // Stepping i here keeps the loop from reading the number as an argument of its own.
        value = argv[++i];
      }
      options.scale = ParseScale(value);
      if (options.scale < 0) {
        return UsageError(err, "--scale takes a whole number from 1 to 8, not ", value);
      }
    } else if (std::strcmp(arg, "--record") == 0) {
      if (i + 1 == argc || argv[i + 1][0] == '\0') {
        return UsageError(err, "--record needs a FILE", "");
      }
      // Keeps a pointer into argv, not a copy. A name starting with '-' is accepted as the file.
      options.record_path = argv[++i];
    } else if (arg[0] == '-') {
      return UsageError(err, "unknown option ", arg);
    } else {
      return UsageError(err, "unexpected argument ", arg);
    }
  }
  return 0;
}
