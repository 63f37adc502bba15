// The live output's queue (fades, padding, dropping) and the remembered mute.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/sound_queue.h"
#include "core/sound_settings.h"

namespace {

std::vector<std::int16_t> Pull(SoundQueue& queue, int count) {
  std::vector<std::int16_t> out(static_cast<size_t>(count));
  PullSound(queue, out.data(), count);
  return out;
}

void PushSteady(SoundQueue& queue, std::int16_t value, int count) {
  const std::vector<std::int16_t> samples(static_cast<size_t>(count), value);
  PushSound(queue, samples.data(), count);
}

// Once faded in, the samples come out as they went in.
TEST(SoundQueue, FadesInThenPassesSamplesUnchanged) {
  SoundQueue queue = MakeSoundQueue(4000);
  std::vector<std::int16_t> in(1600);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::int16_t>(i * 13 - 9000);
  PushSound(queue, in.data(), 1600);
  const std::vector<std::int16_t> out = Pull(queue, 1600);
  for (size_t i = 0; i < kSoundFadeSamples; ++i) {
    EXPECT_LE(std::abs(out[i]), std::abs(in[i])) << i;
  }
  for (size_t i = kSoundFadeSamples; i < out.size(); ++i) ASSERT_EQ(out[i], in[i]) << i;
}

// A pause, a run dry and a mute each take the sound to silence within 5 ms,
// never by a jump larger than a fade's step.
TEST(SoundQueue, PauseRunningDryAndMuteFadeOutWithin5Ms) {
  enum class Stop { Pause, RunDry, Mute };
  for (const Stop stop : {Stop::Pause, Stop::RunDry, Stop::Mute}) {
    SCOPED_TRACE(static_cast<int>(stop));
    SoundQueue queue = MakeSoundQueue(4000);
    PushSteady(queue, 20000, 800);
    Pull(queue, 700);  // faded in, 100 left
    if (stop == Stop::Pause) queue.paused = true;
    if (stop == Stop::RunDry) Pull(queue, 100);
    if (stop == Stop::Mute) {
      queue.muted = true;
      PushSteady(queue, 20000, 800);
    }
    const std::vector<std::int16_t> out = Pull(queue, 400);
    int previous = 20000;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_LE(std::abs(out[i] - previous), 20000 / kSoundFadeSamples + 100) << i;
      previous = out[i];
      if (i >= kSoundFadeSamples) {
        ASSERT_EQ(out[i], 0) << i;
      }
    }
  }
}

// After a pause the sound starts again with the frames after it, not with
// what was waiting when it began.
TEST(SoundQueue, ThePauseForgetsWhatWaitedAndTheNextFrameResumes) {
  SoundQueue queue = MakeSoundQueue(4000);
  PushSteady(queue, 1000, 1600);
  Pull(queue, 400);
  queue.paused = true;
  Pull(queue, 400);
  EXPECT_EQ(queue.count, 0);
  PushSteady(queue, -3000, 800);
  const std::vector<std::int16_t> out = Pull(queue, 800);
  EXPECT_EQ(out.back(), -3000);
  for (const std::int16_t sample : out) ASSERT_LE(sample, 0);
}

// Frames that come faster than the device takes them: the oldest go, so the
// sound never lags by more than the queue holds.
TEST(SoundQueue, TooManySamplesDropTheOldest) {
  SoundQueue queue = MakeSoundQueue(1000);
  std::vector<std::int16_t> in(2400);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::int16_t>(i);
  PushSound(queue, in.data(), 2400);
  EXPECT_EQ(queue.dropped, 1400);
  const std::vector<std::int16_t> out = Pull(queue, 1000);
  EXPECT_EQ(out.back(), 2399);
  EXPECT_EQ(out[500], 1900);
}

TEST(SoundSettings, ReadsTheMuteLine) {
  struct Case {
    const char* text;
    bool ok, muted;
  } cases[] = {
      {"mute=1\n", true, true},
      {"mute=0\n", true, false},
      {"mute=1", true, true},
      {"volume=3\r\nmute=1\r\n", true, true},
      {"mute=yes\n", false, false},
      {"mute=\n", false, false},
      {"", false, false},
      {"\x00\xff\x12", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bool muted = false;
    std::string reason;
    EXPECT_EQ(ReadMuteSetting(c.text, &muted, &reason), c.ok);
    if (c.ok) {
      EXPECT_EQ(muted, c.muted);
    } else {
      EXPECT_FALSE(reason.empty());
    }
  }
  for (const bool muted : {false, true}) {
    bool back = !muted;
    std::string reason;
    EXPECT_TRUE(ReadMuteSetting(WriteMuteSetting(muted), &back, &reason));
    EXPECT_EQ(back, muted);
  }
}

}  // namespace
