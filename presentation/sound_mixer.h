// Our own synthesizer and mixer: 48 kHz mono, 800 samples for each 60 Hz
// frame. Integer arithmetic only, no clock and a seeded noise source, so
// that the same frames give the same samples bit for bit everywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "sound_events.h"

constexpr int kSoundRate = 48000;
constexpr int kFrameSamples = kSoundRate / 60;
// -3 dBFS: no sample goes past it.
constexpr int kSoundPeakLimit = 23197;

struct Voice {
  bool active = false;
  Sound sound = Sound::Fall;
  int age = 0;             // samples since it started
  int strength = 0;        // 0..1000 where the sound has one
  std::uint32_t phase[2] = {};
  std::int32_t low = 0;    // a one-pole low-pass of its noise
};

// A lasting sound: on while its phase lasts, its gain gliding so that
// switching it on or off never clicks.
struct LastingVoice {
  bool on = false;
  int gain = 0;            // 0..32768
  int age = 0;
  std::uint32_t phase[2] = {};
  std::int32_t low[2] = {};
  int pitch = 0;           // phase step, gliding to its target
};

struct SoundLogEntry {
  int frame = 0;  // from 1, the frame whose cues started it
  Sound sound = Sound::Fall;
};

constexpr int kMaxVoices = 8;

struct SoundMixer {
  Voice voices[kMaxVoices];
  LastingVoice charge;
  LastingVoice windup;
  LastingVoice flight;
  int charge_power = 0;
  int flight_speed = 0;
  std::uint32_t noise = 0x9E3779B9u;  // the noise source's seed
  int frame = 0;                      // frames mixed so far
  std::vector<SoundLogEntry> log;     // every sound started, in order
  std::int16_t samples[kFrameSamples] = {};  // the last frame mixed
};

// Mixes the next frame into mixer.samples, starting and stopping what the
// cues say.
void MixSoundFrame(SoundMixer& mixer, const SoundCues& cues);
