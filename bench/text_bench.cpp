// The cost of a frame's texts once the glyph caches are warm.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "headless.h"
#include "core/number_format.h"
#include "kit_lifetime.h"
#include "texts.h"

namespace {

// The kit writes Log.txt into the working directory: keep it out of the way.
void EnterScratchDir() {
  static bool entered = false;
  if (entered) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "pelora-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) std::filesystem::current_path(pattern);
  entered = true;
}

ThrowState FallingState() {
  ThrowState state;
  state.phase = Phase::Falling;
  state.fruit_y = 120.0;
  return state;
}

void BM_FallingFrameTexts(benchmark::State& bench) {
  EnterScratchDir();
  HeadlessSetScript({}, "");
  if (StartKit() != 0) {
    bench.SkipWithError("the kit did not start");
    return;
  }
  SceneAssets assets;
  assets.text_colour = MakeTextColour();
  assets.hud_font = MakeHudFont();
  ThrowState state = FallingState();
  HighScoreRecord record;
  DrawTexts(state, record, assets);  // fills the glyph caches
  for (auto _ : bench) {
    DrawTexts(state, record, assets);
    benchmark::ClobberMemory();
  }
  EndKit();
}
BENCHMARK(BM_FallingFrameTexts);

void BM_FormatDistance(benchmark::State& bench) {
  char out[64];
  double metres = 1534.5678;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(metres);
    benchmark::DoNotOptimize(FormatText(out, sizeof out, "score:%.2lfm", metres));
  }
}
BENCHMARK(BM_FormatDistance);

}  // namespace
