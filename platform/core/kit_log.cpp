#include "kit_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "kit_files.h"

namespace {
std::FILE* log_file = nullptr;
void (*log_mirror)(const char* line) = nullptr;
bool holding = false;
std::vector<std::string> held;
}  // namespace

void KitLogOpen() {
  KitLogClose();
  const std::string path = UserFilePath("Log.txt");
  std::remove(path.c_str());
  // "w" also empties a Log.txt that could not be removed; "b": line feeds
  // stay line feeds on Windows too.
  log_file = std::fopen(path.c_str(), "wb");
  if (log_file != nullptr) {
    for (const std::string& line : held) std::fprintf(log_file, "%s\n", line.c_str());
    std::fflush(log_file);
  }
  held.clear();
  holding = false;
}

void KitLogHold() {
  held.clear();
  holding = true;
}

void KitLog(const char* format, ...) {
  if (log_file == nullptr && !holding && log_mirror == nullptr) return;
  va_list args;
  va_start(args, format);
  if (log_mirror != nullptr || log_file == nullptr) {
    char line[1024];  // a longer line is cut in the mirror and while held
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    if (log_mirror != nullptr) log_mirror(line);
    if (log_file == nullptr && holding) held.emplace_back(line);
  }
  if (log_file != nullptr) {
    std::vfprintf(log_file, format, args);
    std::fputc('\n', log_file);
    // Flushed at once so that the log still tells the story after a crash.
    std::fflush(log_file);
  }
  va_end(args);
}

void KitLogMirrorToConsole(void (*mirror)(const char* line)) { log_mirror = mirror; }

void KitLogClose() {
  held.clear();
  holding = false;
  if (log_file == nullptr) return;
  std::fclose(log_file);
  log_file = nullptr;
}
