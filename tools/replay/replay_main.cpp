// pelora-replay [--shots DIR] [--audio FILE.wav] [--save-from-header [--force]]
// SCRIPT: the game's own start-up, frames and shutdown, driven by a script
// of mouse readings, with one row of state per frame on standard output. Status 2 for
// a bad command line or script, before anything is started or written.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "game.h"
#include "headless.h"
#include "kit_files.h"
#include "recording.h"
#include "replay_audio.h"
#include "replay_rows.h"
#include "replay_script.h"

namespace {

constexpr int kStatusBadInput = 2;
constexpr int kStatusOutputFailed = 1;

// Negative, so that it cannot be taken for 0 or for a usage error's 2; main turns it into the exit
// status.
constexpr int kStatusDone = -1;  // --help or --version answered: exit 0

constexpr char kUsage[] =
    "usage: pelora-replay [--shots DIR] [--audio FILE.wav] "
    "[--save-from-header [--force]] SCRIPT\n";

constexpr char kHelp[] =
    "Runs the game without a window on the mouse readings in SCRIPT (- reads\n"
    "standard input) and prints one tab-separated row of the game's state per\n"
    "frame. It keeps savedata.dat and Log.txt in the current folder, always:\n"
    "it reads savedata.dat there, rewrites it at every landing and writes\n"
    "Log.txt, so run it in a scratch folder; a player's own record elsewhere\n"
    "is never touched. The pictures come from picture/ in the current folder,\n"
    "else from the installed game's.\n"
    "\n"
    "Each SCRIPT line is one frame:  X Y BUTTONS[/B2[/B3]] [shot]\n"
    "  X Y      the cursor in window pixels, decimal integers (may be "
    "negative)\n"
    "  BUTTONS  the buttons down, 0 to 31: 1 left, 2 right, 4 middle, 8 and "
    "16\n"
    "           the side buttons, added up\n"
    "  /B2/B3   the frame's second and third button readings, where they "
    "differ\n"
    "           (the game reads the buttons three times a frame)\n"
    "  shot     with --shots, save the frame's picture as "
    "DIR/frame-NNNNN.png\n"
    "Blank lines and lines starting with # are skipped; a # word after a "
    "frame\n"
    "starts a comment. pelora --record FILE writes such a script.\n"
    "\n"
    "  --shots DIR          folder for the shots, made if missing\n"
    "  --audio FILE.wav     write the game's sound of the replayed frames to\n"
    "                       FILE.wav (16-bit PCM, 48 kHz, mono)\n"
    "  --save-from-header   first write savedata.dat in the current folder as\n"
    "                       the recording's header gives it (refused if\n"
    "                       savedata.dat exists there)\n"
    "  --force              with --save-from-header: replace savedata.dat\n"
    "  --help, --version    print this or the version and exit\n";

// The two pointers point into argv rather than owning a copy, and null means the argument was not
// given.
struct ReplayOptions {
  const char* script_path = nullptr;
  std::string shot_dir;  // empty: no shots
  const char* audio_path = nullptr;  // --audio FILE.wav
  bool save_from_header = false;
  bool force = false;
};

// Hands back the status, so that ParseArguments can report a problem and leave in one statement.
int UsageError(const char* problem, const char* detail) {
  std::fprintf(stderr, "pelora-replay: %s%s\n", problem, detail);
  std::fputs(kUsage, stderr);
  std::fputs("(pelora-replay --help explains the script)\n", stderr);
  return kStatusBadInput;
}

// 0, kStatusDone, or the status of a usage error already reported.
int ParseArguments(int argc, char** argv, ReplayOptions* options) {
  // Set by --, after which every word counts as the script's path: "-- --help" replays a file
  // named --help.
  bool options_ended = false;
  bool shots_given = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!options_ended && std::strcmp(arg, "--help") == 0) {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return kStatusDone;
    } else if (!options_ended && std::strcmp(arg, "--version") == 0) {
      std::printf("pelora-replay %s\n", GameVersion());
      return kStatusDone;
    } else if (!options_ended && std::strcmp(arg, "--save-from-header") == 0) {
      options->save_from_header = true;
    } else if (!options_ended && std::strcmp(arg, "--force") == 0) {
      options->force = true;
    } else if (!options_ended && std::strcmp(arg, "--shots") == 0) {
      // The count is tested first, so argv[i + 1] is a real argument when its first character is
      // read. An empty folder name is refused because an empty shot_dir stands for no shots.
      if (i + 1 == argc || argv[i + 1][0] == '\0') {
        return UsageError("--shots needs a folder", "");
      }
      if (shots_given) return UsageError("--shots given twice", "");
      shots_given = true;
      options->shot_dir = argv[++i];
    } else if (!options_ended && std::strcmp(arg, "--audio") == 0) {
      if (i + 1 == argc || argv[i + 1][0] == '\0') {
        return UsageError("--audio needs a FILE.wav", "");
      }
      if (options->audio_path != nullptr) return UsageError("--audio given twice", "");
      // The increment steps over the value, so the loop does not take the file name for the
      // script.
      options->audio_path = argv[++i];
    } else if (!options_ended && std::strcmp(arg, "--") == 0) {
      options_ended = true;
    } else if (!options_ended && arg[0] == '-' && arg[1] != '\0') {
      // A lone - does not come here, as it has no second character; it falls through to become the
      // script path, meaning standard input.
      return UsageError("unknown option ", arg);
    } else if (options->script_path != nullptr) {
      return UsageError("extra argument ", arg);
    } else {
      options->script_path = arg;
    }
  }
  if (options->script_path == nullptr) return UsageError("no SCRIPT given", "");
  // Tested after the loop, so that --force may come before or after --save-from-header.
  if (options->force && !options->save_from_header) {
    return UsageError("--force only goes with --save-from-header", "");
  }
  return 0;
}

bool MakeShotFolder(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  // create_directories returns false for a folder that is already there, so its result is ignored
  // and the error code decides. The is_directory call reuses that code, which is why the message
  // below falls back to "not a directory" when it is clear.
  if (!error && std::filesystem::is_directory(dir, error)) return true;
  std::fprintf(stderr, "pelora-replay: cannot make the shot folder %s: %s\n",
               dir.c_str(),
               error ? error.message().c_str() : "not a directory");
  return false;
}

// savedata.dat as the recording's header gives it (its savedata.dat line,
// or "" when it has none); false after a message.
bool SaveFromHeader(const std::string& text, const char* script_name,
                    bool force) {
  bool exists = false;
  unsigned char bytes[12];
  std::string error;
  // On success, exists tells whether the recorded run had a savedata.dat, and only then are the 12
  // bytes used.
  if (!FindSavedataInHeader(text, &exists, bytes, &error)) {
    std::fprintf(stderr, "pelora-replay: %s: %s\n", script_name,
                 error.c_str());
    return false;
  }
  std::error_code status_error;
  // symlink_status looks at a link itself, not its target, so a savedata.dat that is a dangling
  // link still counts as present and needs --force.
  const bool present = std::filesystem::exists(
      std::filesystem::symlink_status("savedata.dat", status_error));
  if (present && !force) {
    std::fputs(
        "pelora-replay: savedata.dat exists here; not replacing it without "
        "--force\n",
        stderr);
    return false;
  }
  if (!exists) {
    // The recorded run started without one: so must the replay.
    std::error_code remove_error;
    // Removing a file that is not there is no error, so this also serves a folder that has no
    // savedata.dat.
    std::filesystem::remove("savedata.dat", remove_error);
    if (remove_error) {
      std::fprintf(stderr, "pelora-replay: cannot remove savedata.dat: %s\n",
                   remove_error.message().c_str());
      return false;
    }
    return true;
  }
  FileError file_error;
  // A nonzero return alone does not stop the replay: when file_error says the file was replaced
  // all the same, the new contents are in place and the run can go on.
  if (ReplaceWholeFile("savedata.dat", bytes, sizeof bytes, file_error) != 0 &&
      !file_error.replaced) {
    std::fprintf(stderr, "pelora-replay: %s\n", file_error.message.c_str());
    return false;
  }
  return true;
}

// Both functions have the watcher's callback form, so the context comes as void*. The header needs
// no context; WriteRow gets back the WavWriter that RunReplay stored there.
void WriteHeader(const Game&, void*) { WriteReplayHeader(stdout); }
void WriteRow(const Game& game, void* wav) {
  WriteReplayRow(stdout, HeadlessFrameNumber(), game);
  // Each row goes with exactly one frame's worth of samples, which keeps the sound as long as the
  // printed frames.
  AddWavSamples(*static_cast<WavWriter*>(wav), game.sound.samples, kFrameSamples);
}

// The game's own run, with a row (and the sound, into wav when it is open)
// after every frame.
int RunReplay(std::vector<ScriptFrame> frames, std::string shot_dir, WavWriter& wav,
              const char* audio_path) {
  // The script is handed over before RunGame, which plays the frames from it. The watcher and wav
  // stay on the stack or with the caller for the whole run, so the pointers in rows remain good.
  HeadlessSetScript(std::move(frames), std::move(shot_dir));
  GameWatcher rows;
  rows.started = WriteHeader;
  rows.frame_done = WriteRow;
  rows.context = &wav;
  const int status = RunGame(&rows);
  std::string wav_error;
  // Closed before the run's status is looked at, so that the WAV gets its real lengths and its
  // file is released even when the run returns -1.
  const bool wav_done = CloseWav(wav, &wav_error);
  if (status == -1) return -1;
  // Rows may still sit in the buffer, so the flush is what shows a full disk for the last of them;
  // ferror catches a write that failed earlier in the run.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::perror("pelora-replay: writing standard output");
    return kStatusOutputFailed;
  }
  // Without --audio this is never entered, since CloseWav returns true for a writer with no file,
  // so audio_path is not null here.
  if (!wav_done) {
    std::fprintf(stderr, "pelora-replay: cannot write %s: %s\n", audio_path,
                 wav_error.c_str());
    return kStatusOutputFailed;
  }
  return 0;
}

}  // namespace

// Goes from checks that change nothing to steps that touch the disk: the arguments, the whole
// script, then savedata.dat, the shot folder, the WAV and last the game. A malformed last line
// therefore leaves the folder as it was. The buffer has to be set before anything is printed, as
// setvbuf must come before other use of the stream.
int main(int argc, char** argv) {
  // Rows go out in large blocks, even to a terminal.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);

  ReplayOptions options;
  if (const int status = ParseArguments(argc, argv, &options); status != 0) {
    if (status != kStatusDone) return status;
    // The help or version text is still in the buffer, so only the flush tells whether it could be
    // written.
    return std::fflush(stdout) == 0 ? 0 : kStatusOutputFailed;
  }
  const bool from_stdin = std::strcmp(options.script_path, "-") == 0;
  const char* script_name = from_stdin ? "standard input" : options.script_path;
  // Streamed: only the frames are kept, so a script of millions of blank
  // lines costs nothing; still checked whole before anything starts.
  std::vector<ScriptFrame> frames;
  // Holds just the header's savedata.dat line, which is all SaveFromHeader needs once the script's
  // text is gone.
  std::string savedata_line;
  ScriptError script_error;
  std::string read_error;
  switch (ReadScript(options.script_path, &frames, &savedata_line, &script_error,
                     &read_error)) {
    case ScriptRead::kOk:
      break;
    case ScriptRead::kUnreadable:
      std::fprintf(stderr, "pelora-replay: cannot read %s: %s\n", script_name,
                   read_error.c_str());
      return kStatusBadInput;
    case ScriptRead::kMalformed:
      std::fprintf(stderr, "pelora-replay: %s, line %zu: %s\n", script_name,
                   script_error.line, script_error.message.c_str());
      return kStatusBadInput;
  }
  // Has to come before the run, because the game reads savedata.dat from the current folder.
  if (options.save_from_header &&
      !SaveFromHeader(savedata_line, script_name, options.force)) {
    return kStatusBadInput;
  }
  if (!options.shot_dir.empty() && !MakeShotFolder(options.shot_dir)) {
    return kStatusBadInput;
  }
  // Stays without a file unless --audio is given, and the sound functions then do nothing with it.
  WavWriter wav;
  std::string wav_error;
  // Opened before the game starts, so a path that cannot be created is reported at once with
  // status 2 rather than after a long replay.
  if (options.audio_path != nullptr && !OpenWav(wav, options.audio_path, &wav_error)) {
    std::fprintf(stderr, "pelora-replay: cannot write %s: %s\n", options.audio_path,
                 wav_error.c_str());
    return kStatusBadInput;
  }
  return RunReplay(std::move(frames), std::move(options.shot_dir), wav,
                   options.audio_path);
}
