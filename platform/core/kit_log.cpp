#include "kit_log.h"

#include <cstdarg>
#include <cstdio>

namespace {
std::FILE* log_file = nullptr;
}

void KitLogOpen() {
  KitLogClose();
  std::remove("Log.txt");
  // "w" also empties a Log.txt that could not be removed; "b": line feeds
  // stay line feeds on Windows too.
  log_file = std::fopen("Log.txt", "wb");
}

void KitLog(const char* format, ...) {
  if (log_file == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(log_file, format, args);
  va_end(args);
  std::fputc('\n', log_file);
  // Flushed at once so that the log still tells the story after a crash.
  std::fflush(log_file);
}

void KitLogClose() {
  if (log_file == nullptr) return;
  std::fclose(log_file);
  log_file = nullptr;
}
