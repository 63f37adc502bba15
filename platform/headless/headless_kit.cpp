// The headless backend: frames from a script, shots as PNG files.
#include "headless.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/kit_core.h"
#include "codecs/library_versions.h"
#include "core/file_places.h"
#include "core/mouse_recorder.h"
#include "codecs/png_write.h"
#include "kit_lifetime.h"
#include "kit_log.h"
#include "kit_mouse.h"
#include "kit_sound.h"

namespace {
std::vector<ScriptFrame> script;
std::string shot_dir;
size_t next_frame = 0;
ScriptFrame current;  // the frame in progress, or the mouse a test has set
int button_readings = 0;  // ReadMouseButtons calls in the current frame
int frame_number = 0;
bool end_logged = false;

// The program's own name, for its messages on stderr.
const char* ProgramName() {
#ifdef _WIN32
  // The C runtime's path of the .exe: its last part, without ".exe".
  static char name[260] = "";
  if (name[0] == '\0' && _pgmptr != nullptr) {
    const char* base = _pgmptr;
    for (const char* p = _pgmptr; *p != '\0'; ++p) {
      if (*p == '\\' || *p == '/') base = p + 1;
    }
    std::snprintf(name, sizeof name, "%s", base);
    char* dot = std::strrchr(name, '.');
    if (dot != nullptr) *dot = '\0';
  }
  return name;
#else
  return program_invocation_short_name;
#endif
}

// Writes the back buffer for the frame in progress; a failure is reported
// and the run goes on.
void WriteShot() {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%05d.png", frame_number);
  const std::string path = shot_dir + name;
  std::string error;
  if (WritePngFile(path.c_str(), KitBackBuffer(), &error)) {
    KitLog("shot %s written", path.c_str());
  } else {
    std::fprintf(stderr, "%s: cannot write shot %s: %s\n",
                 ProgramName(), path.c_str(), error.c_str());
  }
}
}  // namespace

void HeadlessSetScript(std::vector<ScriptFrame> frames, std::string dir) {
  script = std::move(frames);
  shot_dir = std::move(dir);
  next_frame = 0;
  current = ScriptFrame{};
  button_readings = 0;
  frame_number = 0;
  end_logged = false;
}

void HeadlessSetMouse(int x, int y, int buttons) {
  current.x = x;
  current.y = y;
  current.buttons = buttons;
  current.later_count = 0;
  button_readings = 0;
}

int HeadlessFrameNumber() { return frame_number; }

PixelTarget HeadlessBackBuffer() { return KitBackBuffer(); }

int StartKit() {
  if (KitCoreStarted()) return 0;
  // pelora-replay and the tests keep savedata.dat and Log.txt where they
  // run: a replay's landing must never overwrite a player's own record.
  const FileFacts facts = SettleFilePlaces(ProgramName(), UserFiles::kWorkingDirectory);
  KitLogOpen();
  LogVersions(KitCurrentSettings().caption, "");
  LogFilePlaces(facts);
  KitLog("headless kit starting: %zu scripted frames, shots %s", script.size(),
         shot_dir.empty() ? "off" : shot_dir.c_str());
  if (KitCoreStart() == -1) {
    std::fprintf(stderr, "%s: the kit could not start (see Log.txt)\n",
                 ProgramName());
    KitLogClose();
    return -1;
  }
  KitLog("headless kit ready");
  SayWherePicturesWereSought(ProgramName(), facts);
  return 0;
}

int SetCursorVisible(int) { return 0; }

int PumpMessages() {
  if (next_frame >= script.size()) {
    if (!end_logged) KitLog("script ended after %d frames", frame_number);
    end_logged = true;
    return -1;
  }
  current = script[next_frame++];
  button_readings = 0;
  frame_number = static_cast<int>(next_frame);
  return 0;
}

int PresentFrame() {
  KitRecordFrameEnd();
  if (!KitCoreStarted()) return -1;
  if (current.shot && !shot_dir.empty()) {
    WriteShot();
    current.shot = false;  // one shot per frame, however often it presents
  }
  return 0;
}

int EndKit() {
  if (KitCoreStarted()) {
    KitCoreEnd();
    KitLog("headless kit ended");
  }
  KitLogClose();
  return 0;
}

int ReadMousePosition(int* x, int* y) {
  if (x != nullptr) *x = current.x;
  if (y != nullptr) *y = current.y;
  KitRecordPosition(current.x, current.y);
  return 0;
}

int ReadMouseButtons() {
  const int buttons = ScriptFrameReading(current, button_readings++);
  KitRecordButtons(buttons);
  return buttons;
}

// pelora-replay takes the samples from the game itself (--audio).
int QueueSound(const std::int16_t*, int) { return 0; }
void NoteSoundStarted(const char*) {}
