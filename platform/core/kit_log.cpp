#include "kit_log.h"

#include <cstdarg>
#include <cstdio>

namespace {
std::FILE* log_file = nullptr;
void (*log_mirror)(const char* line) = nullptr;
}

void KitLogOpen() {
  KitLogClose();
  std::remove("Log.txt");
  // "w" also empties a Log.txt that could not be removed.
  log_file = std::fopen("Log.txt", "w");
}

void KitLog(const char* format, ...) {
  if (log_file == nullptr && log_mirror == nullptr) return;
  va_list args;
  va_start(args, format);
  if (log_mirror != nullptr) {
    char line[1024];  // a longer line is cut in the mirror only
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    log_mirror(line);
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
  if (log_file == nullptr) return;
  std::fclose(log_file);
  log_file = nullptr;
}
