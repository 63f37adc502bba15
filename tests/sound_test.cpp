// The game's sound: which sounds a frame's step starts, what the mixer makes
// of them, and the WAV pelora-replay writes of a recorded game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game.h"
#include "headless.h"
#include "sound_events.h"
#include "sound_mixer.h"
#include "test_support.h"
#include "throw_numbers.h"

namespace {

const std::string kData = PELORA_SOURCE_DIR "/tests/data/";

struct Heard {
  std::vector<SoundLogEntry> log;
  std::vector<std::int16_t> samples;
};

// The recorded game in this process: the mixer's log and every sample.
Heard PlayRecordedGame() {
  Heard heard;
  HeadlessSetScript(ParseOk(ReadFileBytes(kData + "recorded_game.script")), "");
  GameWatcher watcher;
  // The watcher holds a bare pointer to this local, which is sound because RunGame is over before
  // heard is returned.
  watcher.context = &heard;
  watcher.frame_done = [](const Game& game, void* context) {
    Heard& h = *static_cast<Heard*>(context);
    // The log is copied whole after each frame, so the last copy holds the full game; the samples
    // are appended instead, since game.sound.samples has one frame at a time.
    h.log = game.sound.log;
    h.samples.insert(h.samples.end(), game.sound.samples,
                     game.sound.samples + kFrameSamples);
  };
  // EXPECT, not ASSERT: gtest's ASSERT macros return without a value and so do not compile in a
  // function that returns Heard.
  EXPECT_EQ(RunGame(&watcher), 0);
  return heard;
}

// Decodes 16-bit little-endian samples after a 44-byte header. Fewer than 44 bytes give an empty
// result, and an odd last byte is dropped.
std::vector<std::int16_t> WavSamples(const std::string& bytes) {
  std::vector<std::int16_t> samples;
  if (bytes.size() < 44) return samples;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    // Through unsigned char, or a byte of 0x80 and up could be sign-extended and spoil the other
    // half. Bytes 0x18 0xFC make 0xFC18, 64536, which as int16 is -1000.
    const auto low = static_cast<unsigned char>(bytes[i]);
    const auto high = static_cast<unsigned char>(bytes[i + 1]);
    samples.push_back(static_cast<std::int16_t>(low | (high << 8)));
  }
  return samples;
}

// Frames count from 1, as in the sound log: frame 4 starts at sample 3 * kFrameSamples. The caller
// must pass a frame of at least 1 that lies wholly inside samples, for the index is not checked.
int FramePeak(const std::vector<std::int16_t>& samples, int frame) {
  int peak = 0;
  for (int i = 0; i < kFrameSamples; ++i) {
    // Widened to int before the sign is turned, so -32768 gives 32768 rather than overflowing.
    const int value = samples[static_cast<size_t>((frame - 1) * kFrameSamples + i)];
    peak = std::max(peak, value < 0 ? -value : value);
  }
  return peak;
}

// The recorded game's events, frame by frame as its rows show them: a BAD
// catch and a throw, a plain catch crushed, a GOOD catch thrown at no power,
// a GOOD catch at full power that sets the record. The uncaught fruit wraps
// in between without a sound.
struct Expected {
  int frame;
  const char* name;
  bool one_shot;  // a sound of its own in that frame, not one carried on
};
// Compared as one sequence, so the order within a frame counts too: at 790 the landing comes
// before the record. A lasting sound has one row, at its start: the charge of frame 90 is not
// repeated before the windup of 101.
const Expected kRecordedGameSounds[] = {
    {4, "fall", true},        {90, "catch-bad", true},    {90, "charge", false},
    {101, "windup", false},   {182, "throw", true},       {182, "flight", false},
    {197, "landing", true},   {243, "fall", true},        {274, "catch-plain", true},
    {274, "charge", false},   {300, "crush", true},       {304, "fall", true},
    {337, "catch-good", true}, {337, "charge", false},    {338, "windup", false},
    {419, "throw", true},     {419, "flight", false},     {431, "landing", true},
    {438, "fall", true},      {471, "catch-good", true},  {471, "charge", false},
    {497, "windup", false},   {578, "throw", true},       {578, "flight", false},
    {790, "landing", true},   {790, "record", true},
};

TEST(Sound, EverySoundOfTheRecordedGameStartsInTheFrameThatCausedIt) {
  ScratchDir dir;
  CopyGamePictures();
  const Heard heard = PlayRecordedGame();
  std::vector<std::string> got;
  for (const SoundLogEntry& entry : heard.log) {
    // Joined to text such as "90 charge", so one vector comparison covers frame, sound, order and
    // count, and a failure prints readable rows.
    got.push_back(std::to_string(entry.frame) + " " + SoundName(entry.sound));
  }
  std::vector<std::string> expected;
  for (const Expected& e : kRecordedGameSounds) {
    expected.push_back(std::to_string(e.frame) + " " + e.name);
  }
  EXPECT_EQ(got, expected);
}

// The WAV of the replay holds the game's own samples, each event's energy
// in its frame, and nothing past -3 dBFS.
TEST(Sound, ReplayWavHasEachSoundInItsFrameAndNoClipping) {
  ScratchDir dir;
  CopyGamePictures();
  const Heard heard = PlayRecordedGame();
  // The replay has to start from the same state as the run above for the samples to match, so a
  // save left by that run is removed. The result is ignored because having no such file is fine as
  // well.
  std::remove("savedata.dat");
  const RunResult run = RunProgram(PELORA_BINARY_DIR "/pelora-replay",
                                   {"--audio", "game.wav", kData + "recorded_game.script"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string bytes = ReadFileBytes("game.wav");
  // Guards the header loop and the le32 reads below, which index bytes without a check of their
  // own.
  ASSERT_GE(bytes.size(), 44u);
  // Covers bytes 0 to 39; the data size at 40 depends on the length of the game and is checked
  // separately.
  const unsigned char header[] = {
      'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
      16, 0, 0, 0, 1, 0, 1, 0, 0x80, 0xBB, 0, 0, 0, 0x77, 1, 0,
      2, 0, 16, 0, 'd', 'a', 't', 'a'};
  for (size_t i = 0; i < sizeof header; ++i) {
    if (i >= 4 && i < 8) continue;  // the RIFF size, checked below
    EXPECT_EQ(static_cast<unsigned char>(bytes[i]), header[i]) << "header byte " << i;
  }
  // Reads four bytes, lowest first. The inner cast avoids sign extension, the outer one makes the
  // shift by 24 an unsigned one.
  const auto le32 = [&](size_t at) {
    std::uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
      value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
  };
  // The data size counts what follows the 44 header bytes, the RIFF size what follows its own
  // field at byte 8. A file of 1044 bytes would hold 1000 and 1036.
  EXPECT_EQ(le32(40), bytes.size() - 44);
  EXPECT_EQ(le32(4), bytes.size() - 8);

  const std::vector<std::int16_t> wav = WavSamples(bytes);
  // Fatal on a mismatch, because the peak checks below would then measure frames of some other
  // sound.
  ASSERT_EQ(wav, heard.samples);
  ASSERT_EQ(wav.size() % kFrameSamples, 0u);
  for (const Expected& e : kRecordedGameSounds) {
    // A lasting sound need not raise the peak: the windup at 101 takes over from a charge that was
    // already sounding.
    if (!e.one_shot) continue;
    // It adds to whatever sounded in the frame before.
    EXPECT_GT(FramePeak(wav, e.frame), FramePeak(wav, e.frame - 1))
        << e.name << " at frame " << e.frame;
  }
  // Lasting sounds are included here, but the peak is that of the whole mix: at frame 90 the catch
  // and the charge share it.
  for (const Expected& e : kRecordedGameSounds) {
    EXPECT_GT(FramePeak(wav, e.frame), 2000) << e.name << " at frame " << e.frame;
  }
  for (size_t i = 0; i < wav.size(); ++i) {
    ASSERT_LE(wav[i] < 0 ? -wav[i] : wav[i], kSoundPeakLimit) << "sample " << i;
  }
  // The player's mute is the live game's, never the replay's.
  EXPECT_FALSE(std::filesystem::exists("settings.txt"));
}

TEST(Sound, ReplayAudioRefusesAFileItCannotMake) {
  ScratchDir dir;
  // A script that exists, so the missing folder is what stops the run.
  WriteFileBytes("one-frame", "0 0 0\n");
  const RunResult run = RunProgram(PELORA_BINARY_DIR "/pelora-replay",
                                   {"--audio", "no-such-folder/x.wav", "one-frame"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot write no-such-folder/x.wav"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty()) << "nothing runs before the file is made";
}

// A state in the given phase; the rest as a fresh throw has it.
ThrowState InPhase(Phase phase) {
  ThrowState state;
  state.phase = phase;
  return state;
}

// Joins the names of the first start_count starts with spaces, in cue order, and gives "" for
// none. An expected "landing record" therefore checks number and order together.
std::string Started(const SoundCues& cues) {
  std::string names;
  for (int i = 0; i < cues.start_count; ++i) {
    names += std::string(names.empty() ? "" : " ") + SoundName(cues.starts[i]);
  }
  return names;
}

TEST(Sound, EachStepCuesTheSoundsOfItsChange) {
  struct Case {
    const char* what;
    ThrowState before, after;
    const char* starts;
    bool charge, windup, flight;
  };
  // Falling before and after with fruit_y jumping from near the bottom to kWrapTo: the jump must
  // not pass for a new fall.
  ThrowState wrapped = InPhase(Phase::Falling);
  wrapped.fruit_y = kWrapTo;
  ThrowState near_bottom = InPhase(Phase::Falling);
  near_bottom.fruit_y = kWrapBelow - 5.0;
  // The phase change is the same for all three catches; the rating alone picks which catch sound
  // is expected.
  const auto caught = [](double rating) {
    ThrowState s = InPhase(Phase::Holding);
    s.catch_rating = rating;
    return s;
  };
  // Result is reached from Holding by a crush and from Flying by a landing, and the two must sound
  // different.
  ThrowState crushed = InPhase(Phase::Result);
  crushed.crushed = 1;
  crushed.power = 52;
  ThrowState thrown = InPhase(Phase::Flying);
  thrown.vel_x = -60.0;
  // In these rows the lasting cues follow the phase after the step: charge for Holding, windup for
  // WindingUp, flight for Flying. One-shots need a change of phase, though a release changes it
  // without starting one.
  const Case cases[] = {
      {"first click", InPhase(Phase::Ready), InPhase(Phase::Falling), "fall", false, false, false},
      {"next throw", InPhase(Phase::Result), InPhase(Phase::Falling), "fall", false, false, false},
      {"a wrap", near_bottom, wrapped, "", false, false, false},
      {"falling on", InPhase(Phase::Falling), InPhase(Phase::Falling), "", false, false, false},
      {"GOOD", InPhase(Phase::Falling), caught(kGoodRating), "catch-good", true, false, false},
      {"plain", InPhase(Phase::Falling), caught(kPlainRating), "catch-plain", true, false, false},
      {"BAD", InPhase(Phase::Falling), caught(kBadRating), "catch-bad", true, false, false},
      {"holding", caught(kBadRating), caught(kBadRating), "", true, false, false},
      {"crushed", InPhase(Phase::Holding), crushed, "crush", false, false, false},
      {"released", InPhase(Phase::Holding), InPhase(Phase::WindingUp), "", false, true, false},
      {"winding", InPhase(Phase::WindingUp), InPhase(Phase::WindingUp), "", false, true, false},
      {"thrown", InPhase(Phase::WindingUp), thrown, "throw", false, false, true},
      {"flying", thrown, thrown, "", false, false, true},
      {"landed", thrown, InPhase(Phase::Result), "landing", false, false, false},
      {"waiting", InPhase(Phase::Result), InPhase(Phase::Result), "", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundMemory memory;
    const HighScoreRecord record;
    // The landed row has no throw step before it to fill this memory. Setting it equal to the
    // record keeps a fanfare out of that row.
    memory.best_x_at_throw = record.best_x;
    const SoundCues cues = CueSounds(c.before, c.after, record, memory);
    EXPECT_EQ(Started(cues), c.starts);
    EXPECT_EQ(cues.charge_on, c.charge);
    EXPECT_EQ(cues.windup_on, c.windup);
    EXPECT_EQ(cues.flight_on, c.flight);
  }
}

// The fanfare follows a landing only when the flight beat the record it
// started with, however early in the flight it did.
TEST(Sound, TheFanfareNeedsARecordBeatenInThatFlight) {
  // Distances grow towards negative x, so -9700.5 beats -9700. An equal best_x is no new record
  // and gets the plain landing.
  struct Case {
    float at_throw, at_landing;
    const char* starts;
  } cases[] = {
      {-9700.0f, -9700.0f, "landing"},
      {-9700.0f, -9700.5f, "landing record"},
      {-17688.0f, -17688.0f, "landing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at_landing);
    ThrowState flying = InPhase(Phase::Flying);
    SoundMemory memory;
    HighScoreRecord record;
    record.best_x = c.at_throw;
    // Called for its effect on memory, which takes the record as it stood at the throw; the cues
    // are not needed.
    CueSounds(InPhase(Phase::WindingUp), flying, record, memory);
    record.best_x = c.at_landing;
    // By the landing step record already holds the new best, so the fanfare can come only from
    // comparing it with what memory kept from the throw.
    CueSounds(flying, flying, record, memory);  // the record moves in flight
    EXPECT_EQ(Started(CueSounds(flying, InPhase(Phase::Result), record, memory)), c.starts);
  }
}

TEST(Sound, AFasterThrowIsAStrongerThrowAndLouderWind) {
  // Strength follows the length of the velocity: (-36, -48) is 60 long and gives 500, (-72, -96)
  // is 120 and gives 1000. The last row is far beyond that and must stay at 1000, although
  // squaring 3e300 overflows a double.
  struct Case {
    double vel_x, vel_y;
    int strength;  // 0..1000
  } cases[] = {{0.0, 0.0, 0}, {-36.0, -48.0, 500}, {-72.0, -96.0, 1000}, {-3e300, 0.0, 1000}};
  // Below zero so that a flight speed of 0 passes the first comparison. The speed must then rise
  // at every row, even the last, where the strength no longer does.
  int last_speed = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vel_x);
    ThrowState thrown = InPhase(Phase::Flying);
    thrown.vel_x = c.vel_x;
    thrown.vel_y = c.vel_y;
    SoundMemory memory;
    const SoundCues cues = CueSounds(InPhase(Phase::WindingUp), thrown, HighScoreRecord{}, memory);
    EXPECT_EQ(cues.throw_strength, c.strength);
    EXPECT_GT(cues.flight_speed, last_speed);
    last_speed = cues.flight_speed;
  }
}

// What a frame's samples sound like, roughly.
struct Measure {
  int peak = 0;
  std::int64_t energy = 0;  // sum of squares
  int crossings = 0;        // sign changes: the higher, the brighter
};

// Uses a new mixer per call, so no sound leaks between measurements. The first cues go to frame 0
// and the others to the rest, which lets a one-shot start once instead of again in every frame.
Measure MeasureFrames(const SoundCues& first, const SoundCues& then, int frames) {
  SoundMixer mixer;
  Measure m;
  int previous = 0;
  for (int f = 0; f < frames; ++f) {
    MixSoundFrame(mixer, f == 0 ? first : then);
    for (const std::int16_t sample : mixer.samples) {
      m.peak = std::max(m.peak, sample < 0 ? -sample : static_cast<int>(sample));
      // One square can reach 2^30, so two loud samples would already overflow a 32-bit sum.
      m.energy += static_cast<std::int64_t>(sample) * sample;
      // Zero counts as positive, so silence adds nothing: 5, 0, -3, 0 makes two crossings.
      // previous outlives the frame, so a change of sign at a frame's edge is counted too.
      if ((sample < 0) != (previous < 0)) m.crossings += 1;
      previous = sample;
    }
  }
  return m;
}

SoundCues Starting(Sound sound, int strength = 0) {
  SoundCues cues;
  cues.starts[0] = sound;
  cues.start_count = 1;
  cues.throw_strength = strength;
  return cues;
}

SoundCues Charging(int power) {
  SoundCues cues;
  cues.charge_on = true;
  cues.charge_power = power;
  return cues;
}

SoundCues Flying(int speed) {
  SoundCues cues;
  cues.flight_on = true;
  cues.flight_speed = speed;
  return cues;
}

// Each pair: the second sounds stronger, brighter or higher than the first.
TEST(Sound, TheMixerFollowsWhatTheCuesSay) {
  enum class By { Peak, Energy, Crossings };
  struct Case {
    const char* what;
    SoundCues first_a, then_a, first_b, then_b;
    By by;
  };
  const SoundCues none;
  // One-shots are followed by empty cues; charge and flight repeat their cue, since they sound for
  // as long as it is on.
  const Case cases[] = {
      {"GOOD brighter than BAD", Starting(Sound::CatchBad), none,
       Starting(Sound::CatchGood), none, By::Crossings},
      {"the charge rises with the power", Charging(0), Charging(0), Charging(50),
       Charging(50), By::Crossings},
      {"a faster throw is stronger", Starting(Sound::Throw, 0), none,
       Starting(Sound::Throw, 1000), none, By::Peak},
      {"faster flight, louder wind", Flying(16), Flying(16), Flying(100 * 16),
       Flying(100 * 16), By::Energy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Measure a = MeasureFrames(c.first_a, c.then_a, 10);
    const Measure b = MeasureFrames(c.first_b, c.then_b, 10);
    // With a silent first sound the thresholds below would be 0, and nearly anything in the second
    // would pass.
    ASSERT_GT(a.peak, 0) << "silent";
    switch (c.by) {
      // The margins ask for a clear difference: after a peak of 8000 the second must exceed 10000,
      // after 100 crossings it must exceed 150.
      case By::Peak: EXPECT_GT(b.peak, a.peak * 5 / 4); break;
      case By::Energy: EXPECT_GT(b.energy, a.energy * 2); break;
      case By::Crossings: EXPECT_GT(b.crossings, a.crossings * 3 / 2); break;
    }
  }
}

// Every sound ends: a lasting one soon after its cue stops, a one-shot by
// itself; then the mixer is silent.
TEST(Sound, EverySoundEndsInSilence) {
  SoundCues windup;
  windup.windup_on = true;
  const SoundCues none;
  const struct Case {
    const char* what;
    SoundCues first;
    int frames;  // frames after which it must be silent
  } cases[] = {
      {"charge", Charging(30), 2},          {"wind-up", windup, 2},
      {"flight", Flying(1000), 2},          {"fall", Starting(Sound::Fall), 60},
      {"crush", Starting(Sound::Crush), 60}, {"record", Starting(Sound::Record), 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundMixer mixer;
    MixSoundFrame(mixer, c.first);
    // These frames come after the one that started the sound. Only the last is checked, so with 2
    // the first may still carry a fade, while the second must be all zeros.
    for (int f = 0; f < c.frames; ++f) MixSoundFrame(mixer, none);
    for (const std::int16_t sample : mixer.samples) ASSERT_EQ(sample, 0);
  }
}

}  // namespace
