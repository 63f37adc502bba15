// What pelora --record adds to a frame: the readings noted, the line
// formatted and buffered, and now and then a flush to the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/mouse_recorder.h"
#include "kit_record.h"

namespace {

struct TempFile {
  TempFile() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pelora-record-XXXXXX")
            .string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    path = pattern;
  }
  ~TempFile() { std::filesystem::remove(path); }
  std::string path;
};

// One frame as the rules read it: the position, then one button reading,
// or three while holding.
void RecordFrame(int i, bool holding) {
  KitRecordPosition(i % 640, i % 480);
  KitRecordButtons(i & 1);
  if (holding) {
    KitRecordButtons(0);
    KitRecordButtons(i & 4);
  }
  KitRecordFrameEnd();
}

// The frame as it usually is: the line goes to the buffer, the file is
// flushed every half second of frames.
void BM_RecordFrame(benchmark::State& state) {
  TempFile file;
  if (StartMouseRecording(file.path.c_str(), "# bench\n") != 0) std::abort();
  const bool holding = state.range(0) != 0;
  int i = 0;
  for (auto _ : state) RecordFrame(i++, holding);
  KitRecordStop();
}
BENCHMARK(BM_RecordFrame)->Arg(0)->Arg(1)->ArgName("three_readings");

// The worst frame: one that flushes its line to the file.
void BM_RecordFrameAndFlush(benchmark::State& state) {
  TempFile file;
  if (StartMouseRecording(file.path.c_str(), "# bench\n") != 0) std::abort();
  int i = 0;
  for (auto _ : state) {
    RecordFrame(i++, true);
    KitRecordFlush();
  }
  KitRecordStop();
}
BENCHMARK(BM_RecordFrameAndFlush);

}  // namespace
