/*
 * Gathers the mouse position and button readings of each frame and turns them into one script
 * line, for a file, a listener or both. Opening and beginning are separate steps:
 * OpenMouseRecording leaves existing content alone, BeginMouseRecording empties the file and
 * writes the header, and DropMouseRecording backs out in between. After that, position and button
 * reports fill the shared recorder until KitRecordFrameEnd sends the frame out. A failed write
 * closes the file, while a listener goes on receiving frames.
 */
#include "core/mouse_recorder.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/script_line.h"
#include "kit_log.h"
#include "kit_record.h"

static_assert(kMaxButtonReadings == 3, "RecordedFrame holds three readings");

namespace {

using Clock = std::chrono::steady_clock;
// Below a second, so that a frame that runs late still flushes in time.
constexpr auto kFlushEvery = std::chrono::milliseconds(500);

struct Recorder {
  std::FILE* file = nullptr;  // recording
  std::FILE* pending = nullptr;  // opened, not begun
  bool pending_created = false;
  std::string path;
  // The position carries over, so a frame without a position report repeats the last one.
  ScriptFrame frame;
  int readings[kMaxButtonReadings] = {};
  int reading_count = 0;
  // Not cleared by a new recording, so the message appears once per run of the program.
  bool extra_reading_logged = false;
  Clock::time_point last_flush;
  long long frames = 0;
  // Handed to setvbuf, so it must outlive the open file; as part of the global recorder it does.
  char buffer[1 << 14];
  void (*listener)(const RecordedFrame& frame, void* context) = nullptr;
  void* listener_context = nullptr;
};
Recorder recorder;

bool Taking() { return recorder.file != nullptr || recorder.listener != nullptr; }

// A write that failed ends the recording; the game plays on.
void Fail(const char* what) {
  // Logged before fclose, which could overwrite errno. The file must be open here.
  KitLog("recording to %s stopped: cannot %s: %s (%lld frames recorded)",
         recorder.path.c_str(), what, std::strerror(errno), recorder.frames);
  std::fclose(recorder.file);
  recorder.file = nullptr;
}

}  // namespace

int OpenMouseRecording(const char* path) {
  if (recorder.file != nullptr) KitRecordStop();
  DropMouseRecording();
  // "r+b" leaves the content; only a missing file is made, and then it is
  // ours to remove if the game does not start.
  std::FILE* file = std::fopen(path, "r+b");
  bool created = false;
  if (file == nullptr && errno == ENOENT) {
    file = std::fopen(path, "wb");
    created = file != nullptr;
  } else if (file == nullptr && errno == EACCES) {
    file = std::fopen(path, "ab");  // writable but not readable
  }
  if (file == nullptr) return -1;
  recorder.pending = file;
  recorder.pending_created = created;
  recorder.path = path;
  return 0;
}

int BeginMouseRecording(const char* header) {
  if (recorder.pending == nullptr) {
    errno = EBADF;
    return -1;
  }
  // Reopened by name to empty it: this copy runs, the file is its own.
  std::FILE* file = std::freopen(recorder.path.c_str(), "wb", recorder.pending);
  // freopen closes the old stream even when it fails, so pending must not be used or closed again.
  recorder.pending = nullptr;
  if (file == nullptr) return -1;
  // Our own buffer: a frame's line costs a copy, the disk sees it at the
  // next flush.
  std::setvbuf(file, recorder.buffer, _IOFBF, sizeof recorder.buffer);
  // Flushing the header at once makes an unwritable disk show here and not frames later. errno is
  // saved because fclose may change it.
  if (std::fputs(header, file) < 0 || std::fflush(file) != 0) {
    const int error = errno;
    std::fclose(file);
    errno = error;
    return -1;
  }
  recorder.file = file;
  recorder.frame = ScriptFrame{};
  recorder.reading_count = 0;
  recorder.frames = 0;
  recorder.last_flush = Clock::now();
  return 0;
}

void DropMouseRecording() {
  // BeginMouseRecording clears pending, so a recording already running is left untouched.
  if (recorder.pending == nullptr) return;
  std::fclose(recorder.pending);
  recorder.pending = nullptr;
  if (recorder.pending_created) std::remove(recorder.path.c_str());
}

int StartMouseRecording(const char* path, const char* header) {
  if (OpenMouseRecording(path) != 0) return -1;
  return BeginMouseRecording(header);
}

void KitRecordPosition(int x, int y) {
  recorder.frame.x = x;
  recorder.frame.y = y;
}

void ListenToRecordedFrames(void (*listener)(const RecordedFrame& frame, void* context),
                            void* context) {
  recorder.listener = listener;
  recorder.listener_context = context;
  // Drops the readings gathered so far in the current frame, for the file as well.
  recorder.reading_count = 0;
}

void KitRecordButtons(int buttons) {
  if (!Taking()) return;
  // Readings past the third are dropped, and logged only if they differ from it: 1, 0, 1, 1 passes
  // silently, 1, 0, 1, 0 is reported.
  if (recorder.reading_count < kMaxButtonReadings) {
    recorder.readings[recorder.reading_count++] = buttons;
  } else if (buttons != recorder.readings[kMaxButtonReadings - 1] &&
             !recorder.extra_reading_logged) {
    // The game never reads more often; the script could not say it.
    KitLog("recording: frame %lld read the buttons more than %d times; "
           "only the first %d are kept",
           recorder.frames + 1, kMaxButtonReadings, kMaxButtonReadings);
    recorder.extra_reading_logged = true;
  }
}

void KitRecordFrameEnd() {
  if (!Taking()) return;
  SetButtonReadings(recorder.frame, recorder.readings, recorder.reading_count);
  recorder.reading_count = 0;
  char line[kScriptLineMax];
  const std::size_t length = FormatScriptLine(recorder.frame, line);
  // The listener runs before the write, so it gets the frame even if the write fails. The line is
  // a local array, so its pointer is good only during the call.
  if (recorder.listener != nullptr) {
    RecordedFrame taken;
    taken.x = recorder.frame.x;
    taken.y = recorder.frame.y;
    // Read back from the frame, as slots of the raw array past the count still hold older frames'
    // values.
    for (int i = 0; i < kMaxButtonReadings; ++i) {
      taken.buttons[i] = ScriptFrameReading(recorder.frame, i);
    }
    taken.line = line;
    taken.line_length = length;
    recorder.listener(taken, recorder.listener_context);
  }
  if (recorder.file == nullptr) return;
  if (std::fwrite(line, 1, length, recorder.file) != length) {
    Fail("write");
    return;
  }
  // Counts lines stdio has accepted; the latest may still wait in the buffer for a flush.
  ++recorder.frames;
  const Clock::time_point now = Clock::now();
  if (now - recorder.last_flush >= kFlushEvery) {
    recorder.last_flush = now;
    if (std::fflush(recorder.file) != 0) Fail("write");
  }
}

void KitRecordFlush() {
  if (recorder.file == nullptr) return;
  recorder.last_flush = Clock::now();
  if (std::fflush(recorder.file) != 0) Fail("write");
}

void KitRecordStop() {
  if (recorder.file == nullptr) return;
  // Flushed apart from fclose, so that a failed last write is reported by Fail.
  if (std::fflush(recorder.file) != 0) {
    Fail("write");
    return;
  }
  if (std::fclose(recorder.file) != 0) {
    // fclose gives up the stream even on failure, so it must not be closed again.
    recorder.file = nullptr;
    KitLog("recording to %s: cannot close it: %s", recorder.path.c_str(),
           std::strerror(errno));
    return;
  }
  recorder.file = nullptr;
  KitLog("recording to %s complete: %lld frames", recorder.path.c_str(),
         recorder.frames);
}
