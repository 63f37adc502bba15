// pelora-replay [--shots DIR] SCRIPT: the game's own start-up, frames and
// shutdown, driven by a script of mouse readings, with one row of state per
// frame on standard output. Status 2 for a bad command line or script, before
// anything is started or written.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "game.h"
#include "headless.h"
#include "replay_rows.h"
#include "replay_script.h"

namespace {

constexpr int kStatusBadInput = 2;
constexpr int kStatusOutputFailed = 1;

struct ReplayOptions {
  const char* script_path = nullptr;
  std::string shot_dir;  // empty: no shots
};

int UsageError(const char* problem, const char* detail) {
  std::fprintf(stderr, "pelora-replay: %s%s\n", problem, detail);
  std::fputs(
      "usage: pelora-replay [--shots DIR] SCRIPT  (SCRIPT - reads "
      "standard input)\n",
      stderr);
  return kStatusBadInput;
}

// 0, or the status of a usage error already reported.
int ParseArguments(int argc, char** argv, ReplayOptions* options) {
  bool options_ended = false;
  bool shots_given = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!options_ended && std::strcmp(arg, "--shots") == 0) {
      if (i + 1 == argc || argv[i + 1][0] == '\0') {
        return UsageError("--shots needs a folder", "");
      }
      if (shots_given) return UsageError("--shots given twice", "");
      shots_given = true;
      options->shot_dir = argv[++i];
    } else if (!options_ended && std::strcmp(arg, "--") == 0) {
      options_ended = true;
    } else if (!options_ended && arg[0] == '-' && arg[1] != '\0') {
      return UsageError("unknown option ", arg);
    } else if (options->script_path != nullptr) {
      return UsageError("extra argument ", arg);
    } else {
      options->script_path = arg;
    }
  }
  if (options->script_path == nullptr) return UsageError("no SCRIPT given", "");
  return 0;
}

bool MakeShotFolder(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (!error && std::filesystem::is_directory(dir, error)) return true;
  std::fprintf(stderr, "pelora-replay: cannot make the shot folder %s: %s\n",
               dir.c_str(),
               error ? error.message().c_str() : "not a directory");
  return false;
}

void WriteHeader(const Game&, void*) { WriteReplayHeader(stdout); }
void WriteRow(const Game& game, void*) {
  WriteReplayRow(stdout, HeadlessFrameNumber(), game);
}

// The game's own run, with a row after every frame.
int RunReplay(std::vector<ScriptFrame> frames, std::string shot_dir) {
  HeadlessSetScript(std::move(frames), std::move(shot_dir));
  GameWatcher rows;
  rows.started = WriteHeader;
  rows.frame_done = WriteRow;
  if (RunGame(&rows) == -1) return -1;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::perror("pelora-replay: writing standard output");
    return kStatusOutputFailed;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Rows go out in large blocks, even to a terminal.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);

  ReplayOptions options;
  if (const int status = ParseArguments(argc, argv, &options); status != 0) {
    return status;
  }
  const bool from_stdin = std::strcmp(options.script_path, "-") == 0;
  const char* script_name = from_stdin ? "standard input" : options.script_path;
  std::string text;
  std::string read_error;
  if (!ReadScriptText(options.script_path, &text, &read_error)) {
    std::fprintf(stderr, "pelora-replay: cannot read %s: %s\n", script_name,
                 read_error.c_str());
    return kStatusBadInput;
  }
  std::vector<ScriptFrame> frames;
  ScriptError script_error;
  if (!ParseScript(text, &frames, &script_error)) {
    std::fprintf(stderr, "pelora-replay: %s, line %zu: %s\n", script_name,
                 script_error.line, script_error.message.c_str());
    return kStatusBadInput;
  }
  if (!options.shot_dir.empty() && !MakeShotFolder(options.shot_dir)) {
    return kStatusBadInput;
  }
  return RunReplay(std::move(frames), std::move(options.shot_dir));
}
