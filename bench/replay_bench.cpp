// pelora-replay's own cost per frame: formatting rows, the whole frame loop
// with rows going out, a recorded game's frames with the game's pictures
// back to back and at the display's pace (the native side of
// tests/web/measure.mjs), and writing a shot.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game.h"
#include "headless.h"
#include "codecs/png_write.h"
#include "kit_lifetime.h"
#include "replay_rows.h"
#include "replay_script.h"

namespace {

// Runs in a temporary working directory, since the kit writes Log.txt there.
struct TempWorkingDir {
  TempWorkingDir() {
    previous = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pelora-bench-XXXXXX")
            .string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    std::filesystem::current_path(path);
  }
  ~TempWorkingDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path previous;
  std::filesystem::path path;
};

Game MidFlightGame() {
  Game game;
  game.throw_state.phase = Phase::Flying;
  game.throw_state.fruit_x = -1234.5678901234567;
  game.throw_state.fruit_y = 123.45678901234567;
  game.throw_state.vel_x = -61.234567890123456;
  game.throw_state.vel_y = -12.3456789;
  game.throw_state.power = 34;
  game.throw_state.catch_rating = 1.2;
  game.throw_state.catch_y = 330;
  game.throw_state.arm_angle = -25.92;
  game.throw_state.aim_angle = -0.78539816339744828;
  game.throw_state.windup_frames = -1;
  game.throw_state.camera_x = -1594.5678901234567;
  game.throw_state.camera_y = -76.543210987654326;
  game.record.best_x = -1234.56787f;
  return game;
}

// The row through to_chars, as the tool writes it.
void BM_FormatRow(benchmark::State& state) {
  const Game game = MidFlightGame();
  char row[kReplayRowMax];
  int frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatReplayRow(++frame, game, row));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatRow);

// The same row through snprintf: the reference the tool's rows must match,
// and what the to_chars path was chosen over.
void BM_FormatRowWithPrintf(benchmark::State& state) {
  const Game game = MidFlightGame();
  const ThrowState& s = game.throw_state;
  char row[kReplayRowMax];
  int frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(
        row, sizeof row,
        "%d\t%s\t%.17g\t%.17g\t%.17g\t%.17g\t%d\t%.17g\t%.17g\t%.17g\t%.17g\t"
        "%d\t%.17g\t%.17g\t%.17g\t%d\t%.9g\t%d\n",
        ++frame, PhaseName(s.phase), s.fruit_x, s.fruit_y, s.vel_x, s.vel_y,
        s.power, s.catch_rating, s.catch_y, s.arm_angle, s.aim_angle,
        s.windup_frames, s.camera_x, s.camera_y, s.landing_x,
        s.crushed != 0 ? 1 : 0, static_cast<double>(game.record.best_x),
        game.input.left_press_frames));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatRowWithPrintf);

// The tool's whole loop, rows to /dev/null: items per second is frames per
// second of pelora-replay without shots.
void BM_ReplayFrames(benchmark::State& state) {
  TempWorkingDir dir;
  const int frames = static_cast<int>(state.range(0));
  std::FILE* out = std::fopen("/dev/null", "w");
  if (out == nullptr) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
  std::vector<ScriptFrame> script;
  for (int i = 0; i < frames; ++i) {
    script.push_back(ScriptFrame{i % 640, i % 480, (i / 7) % 2, false});
  }
  GameWatcher rows;
  rows.started = [](const Game&, void* file) {
    WriteReplayHeader(static_cast<std::FILE*>(file));
  };
  rows.frame_done = [](const Game& game, void* file) {
    WriteReplayRow(static_cast<std::FILE*>(file), HeadlessFrameNumber(), game);
  };
  rows.context = out;
  for (auto _ : state) {
    HeadlessSetScript(script, "");
    if (RunGame(&rows) == -1) {
      state.SkipWithError("the kit did not start");
      break;
    }
  }
  std::fclose(out);
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_ReplayFrames)->Arg(10000)->Unit(benchmark::kMillisecond);

// The recorded game of the tests, drawn with the game's pictures: seconds
// per frame from the first frame's end to the last's, so the start-up (the
// pictures' decoding) is left out. The browser's step is set against this.
// Runs the recorded game through the headless kit once; false (and the
// benchmark told why) when it cannot, or when the watcher counted fewer than
// the two frames a time per frame needs.
bool RunRecordedGame(benchmark::State& state, GameWatcher* watcher, const int* frames) {
  std::vector<ScriptFrame> script;
  std::string savedata, error_text;
  ScriptError error;
  if (ReadScript(PELORA_SOURCE_DIR "/tests/data/recorded_game.script", &script, &savedata,
                 &error, &error_text) != ScriptRead::kOk ||
      script.size() < 2) {
    state.SkipWithError("cannot read tests/data/recorded_game.script");
    return false;
  }
  HeadlessSetScript(script, "");
  if (RunGame(watcher) == -1) {
    state.SkipWithError("the game did not run the script");
    return false;
  }
  if (*frames < 2) {
    state.SkipWithError("the game ran fewer than two frames");
    return false;
  }
  return true;
}

bool LinkPictures(benchmark::State& state) {
  std::error_code linked;
  std::filesystem::create_directory_symlink(PELORA_SOURCE_DIR "/picture", "picture", linked);
  if (linked) state.SkipWithError("cannot link the pictures");
  return !linked;
}

// The frames back to back: what a frame costs with its memory still in the
// caches from the frame before.
void BM_RecordedGameFrames(benchmark::State& state) {
  TempWorkingDir dir;
  if (!LinkPictures(state)) return;
  struct Times {
    std::chrono::steady_clock::time_point first, last;
    int frames = 0;
  } times;
  GameWatcher watcher;
  watcher.frame_done = [](const Game&, void* context) {
    Times& t = *static_cast<Times*>(context);
    t.last = std::chrono::steady_clock::now();
    if (t.frames++ == 0) t.first = t.last;
  };
  watcher.context = &times;
  for (auto _ : state) {
    times = Times{};
    if (!RunRecordedGame(state, &watcher, &times.frames)) break;
    state.SetIterationTime(std::chrono::duration<double>(times.last - times.first).count() /
                           (times.frames - 1));
  }
}
// A few whole games: each takes the start-up besides the time it reports.
BENCHMARK(BM_RecordedGameFrames)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);

// The frames at 60 a second, as the game runs them and as the browser runs
// its steps: each frame starts on the next tick and its own time is counted,
// not the wait. Between frames the caches cool and the core may sleep, which
// the frames back to back never see, so this is the native frame to set a
// browser step against.
void BM_RecordedGamePaced(benchmark::State& state) {
  TempWorkingDir dir;
  if (!LinkPictures(state)) return;
  using Clock = std::chrono::steady_clock;
  struct Times {
    Clock::time_point next_tick, began;
    Clock::duration busy{};
    int frames = 0;
  } times;
  GameWatcher watcher;
  watcher.frame_done = [](const Game&, void* context) {
    Times& t = *static_cast<Times*>(context);
    const Clock::time_point now = Clock::now();
    // The first frame also carries the start-up: not counted.
    if (t.frames++ > 0) {
      t.busy += now - t.began;
      t.next_tick += std::chrono::nanoseconds(16'666'667);
    } else {
      t.next_tick = now + std::chrono::nanoseconds(16'666'667);
    }
    if (t.next_tick < now) t.next_tick = now;  // a frame late: no catching up
    std::this_thread::sleep_until(t.next_tick);
    t.began = Clock::now();
  };
  watcher.context = &times;
  for (auto _ : state) {
    times = Times{};
    if (!RunRecordedGame(state, &watcher, &times.frames)) break;
    state.SetIterationTime(std::chrono::duration<double>(times.busy).count() /
                           (times.frames - 1));
  }
}
// One game of about 13 s at 60 frames a second.
BENCHMARK(BM_RecordedGamePaced)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// One shot of a full back buffer with varied content.
void BM_WriteShot(benchmark::State& state) {
  TempWorkingDir dir;
  std::vector<std::uint32_t> pixels(640 * 480);
  std::uint32_t noise = 12345;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    noise = noise * 1103515245u + 12345u;
    const auto x = static_cast<std::uint32_t>(i % 640);
    const auto y = static_cast<std::uint32_t>(i / 640);
    pixels[i] =
        0xFF000000u | (x / 3) << 16 | (y / 2) << 8 | ((noise >> 28) + 100);
  }
  const PixelTarget target{pixels.data(), 640, 480, 640};
  for (auto _ : state) {
    if (!WritePngFile("shot.png", target)) {
      state.SkipWithError("shot not written");
      break;
    }
  }
  state.counters["bytes"] =
      static_cast<double>(std::filesystem::file_size("shot.png"));
}
BENCHMARK(BM_WriteShot)->Unit(benchmark::kMillisecond);

}  // namespace
