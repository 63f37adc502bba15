// The board's cost of checking a submission: reading and replaying a
// recording through the rules, for throws of the lengths players make.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "throw_maker.h"
#include "verify.h"

namespace {

// Throws of every catch height and hold, aimed all over: what a busy board
// is sent.
const std::vector<MadeThrow>& Throws() {
  static const std::vector<MadeThrow> throws = [] {
    std::vector<MadeThrow> made;
    for (std::uint64_t index = 0; index < 256; ++index) {
      made.push_back(MakeThrow(index * 7919));
    }
    return made;
  }();
  return throws;
}

void BM_VerifyRecording(benchmark::State& state) {
  const std::vector<MadeThrow>& throws = Throws();
  std::size_t next = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const MadeThrow& made = throws[next++ % throws.size()];
    const Verification verification = VerifyRecording(made.recording);
    if (verification.verdict != Verdict::kLanded ||
        verification.distance_text != made.distance) {
      state.SkipWithError("a made throw did not verify to its own distance");
      break;
    }
    frames += made.frames;
    benchmark::DoNotOptimize(verification.distance);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VerifyRecording);

// One of the longest: a GOOD catch at 340, held 25 frames, aimed up and left
// at (290, 0), about 45 degrees.
void BM_VerifyLongThrow(benchmark::State& state) {
  const MadeThrow made = MakeThrow(2 + 7 * 24 + 7 * 25 * 89890ULL);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VerifyRecording(made.recording).distance);
  }
  state.counters["frames"] = made.frames;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VerifyLongThrow);

void BM_MakeThrow(benchmark::State& state) {
  std::uint64_t index = 0;
  for (auto _ : state) benchmark::DoNotOptimize(MakeThrow(index++).frames);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakeThrow);

}  // namespace
