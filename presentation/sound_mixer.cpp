#include "sound_mixer.h"

namespace {

constexpr int kMs = kSoundRate / 1000;  // samples per millisecond
constexpr int kUnity = 32768;           // gains are in 1/32768

// The phase step of a tone of hz / 16 hertz.
std::uint32_t Step16(int hz16) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(hz16) << 32) /
                                    (static_cast<std::uint64_t>(kSoundRate) * 16));
}
std::uint32_t Step(int hz) { return Step16(hz * 16); }

// A sine made of two parabolas: -32768..32768, integers only, so no maths
// library's rounding reaches the samples. Its overtones are 30 dB down.
int Sine(std::uint32_t phase) {
  const int t = static_cast<int>((phase >> 16) & 0x7FFF);  // within the half
  const int value = static_cast<int>((static_cast<std::int64_t>(t) * (32768 - t)) >> 13);
  return (phase & 0x80000000u) != 0 ? -value : value;
}

// Noise from a seeded xorshift: -32768..32767.
int Noise(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<int>(state >> 16) - 32768;
}

// A one-pole low-pass: k from 0 (shut) to 65536 (open).
int LowPass(std::int32_t& memory, int input, int k) {
  memory += static_cast<std::int32_t>((static_cast<std::int64_t>(input - memory) * k) >> 16);
  return memory;
}

int Scale(int value, int gain) {
  return static_cast<int>((static_cast<std::int64_t>(value) * gain) >> 15);
}

// Falls from 32768 to 0 over length samples, faster at first: a pluck.
int Decay(int age, int length) {
  if (age >= length) return 0;
  const int left = static_cast<int>(static_cast<std::int64_t>(length - age) * kUnity / length);
  return static_cast<int>((static_cast<std::int64_t>(left) * left) >> 15);
}

// Rises over attack samples, then decays to silence at length.
int Envelope(int age, int attack, int length) {
  if (age < attack) return static_cast<int>(static_cast<std::int64_t>(age) * kUnity / attack);
  return Decay(age - attack, length - attack);
}

// A straight glide from a to b over length samples.
int Glide(int a, int b, int age, int length) {
  if (age >= length) return b;
  return a + static_cast<int>(static_cast<std::int64_t>(b - a) * age / length);
}

int Length(Sound sound) {
  switch (sound) {
    case Sound::Fall: return 300 * kMs;
    case Sound::CatchGood: return 220 * kMs;
    case Sound::CatchPlain: return 180 * kMs;
    case Sound::CatchBad: return 200 * kMs;
    case Sound::Crush: return 400 * kMs;
    case Sound::Throw: return 320 * kMs;
    case Sound::Landing: return 350 * kMs;
    case Sound::Record: return 760 * kMs;
    case Sound::Charge:
    case Sound::WindUp:
    case Sound::Flight: return 0;
  }
  return 0;
}

// The fanfare's notes: an arpeggio up to the octave, the last one held.
constexpr int kFanfareHz[4] = {523, 659, 784, 1047};
constexpr int kFanfareNote = 110 * kMs;

int PlayFanfare(Voice& v) {
  const int note = v.age / kFanfareNote < 3 ? v.age / kFanfareNote : 3;
  const int start = note * kFanfareNote;
  const int length = note < 3 ? kFanfareNote : Length(Sound::Record) - start;
  const int age = v.age - start;
  v.phase[0] += Step(kFanfareHz[note]);
  v.phase[1] += Step(kFanfareHz[note] * 3);
  // A little of the third harmonic for a brassy edge.
  const int tone = Sine(v.phase[0]) + Sine(v.phase[1]) / 4;
  return Scale(tone, Scale(7000, Envelope(age, 4 * kMs, length)));
}

// One sample of a one-shot voice; false once it has ended.
int PlayVoice(Voice& v, std::uint32_t& noise) {
  const int length = Length(v.sound);
  int out = 0;
  switch (v.sound) {
    case Sound::Fall: {
      // A falling whistle.
      v.phase[0] += Step(Glide(1100, 550, v.age, length));
      out = Scale(Sine(v.phase[0]), Scale(5500, Envelope(v.age, 8 * kMs, length)));
      break;
    }
    case Sound::CatchGood:
    case Sound::CatchPlain: {
      // Two bright partials; a fifth apart for GOOD, a plainer pair else.
      const bool good = v.sound == Sound::CatchGood;
      v.phase[0] += Step(good ? 1047 : 784);
      v.phase[1] += Step(good ? 1568 : 1175);
      const int tone = Sine(v.phase[0]) + Sine(v.phase[1]) / 2;
      out = Scale(tone, Scale(good ? 6500 : 5500, Envelope(v.age, 2 * kMs, length)));
      break;
    }
    case Sound::CatchBad: {
      // A dull low knock with a muffled rustle.
      v.phase[0] += Step(Glide(260, 180, v.age, length));
      const int rustle = LowPass(v.low, Noise(noise), 2500);
      out = Scale(Sine(v.phase[0]) + rustle, Scale(8000, Envelope(v.age, 3 * kMs, length)));
      break;
    }
    case Sound::Crush: {
      // A squelch: muffled noise over a sinking low tone.
      v.phase[0] += Step(Glide(180, 50, v.age, length));
      const int squelch = LowPass(v.low, Noise(noise), 5000) * 2;
      out = Scale(Sine(v.phase[0]) + squelch, Scale(8000, Envelope(v.age, 5 * kMs, length)));
      break;
    }
    case Sound::Throw: {
      // A whoosh of band-limited noise and a thump, both by the strength.
      const int hiss = LowPass(v.low, Noise(noise), 9000) * 2;
      v.phase[0] += Step(Glide(110, 60, v.age, length));
      const int thump = Scale(Sine(v.phase[0]), Decay(v.age, 90 * kMs));
      const int gain = 5000 + v.strength * 8;
      out = Scale(hiss + thump, Scale(gain, Envelope(v.age, 8 * kMs, length)));
      break;
    }
    case Sound::Landing: {
      // A thud: a low tone sinking under a short burst of earth.
      v.phase[0] += Step(Glide(130, 45, v.age, length));
      const int earth = Scale(LowPass(v.low, Noise(noise), 6000), Decay(v.age, 120 * kMs));
      out = Scale(Sine(v.phase[0]) + earth, Scale(9500, Envelope(v.age, 2 * kMs, length)));
      break;
    }
    case Sound::Record: out = PlayFanfare(v); break;
    case Sound::Charge:
    case Sound::WindUp:
    case Sound::Flight: break;
  }
  v.age += 1;
  if (v.age >= length) v.active = false;
  return out;
}

// The gain of a lasting voice glides by this much per sample: on in about
// 5 ms, off in about 10 ms.
constexpr int kGainUp = kUnity / (5 * kMs);
constexpr int kGainDown = kUnity / (10 * kMs);

// Moves the gain one sample toward on or off; false when silent and off.
bool GlideGain(LastingVoice& v) {
  if (v.on) {
    v.gain = v.gain + kGainUp < kUnity ? v.gain + kGainUp : kUnity;
  } else {
    v.gain = v.gain - kGainDown > 0 ? v.gain - kGainDown : 0;
  }
  return v.gain > 0;
}

// The charge: a tone that rises with the power, a touch of vibrato.
int PlayCharge(LastingVoice& v, int power) {
  if (!GlideGain(v)) return 0;
  const int target = static_cast<int>(Step(220 + power * 12));
  v.pitch += (target - v.pitch) / 256;  // glides between the frames' steps
  v.phase[1] += Step(6);
  const int wobble = Sine(v.phase[1]) / 64;  // about 1.5 %
  v.phase[0] += static_cast<std::uint32_t>(v.pitch + Scale(v.pitch, wobble));
  const int tone = Sine(v.phase[0]) + Sine(v.phase[0] * 2) / 3;
  v.age += 1;
  return Scale(tone, Scale(4200, v.gain));
}

// The wind-up: a whir rising as the arm turns, and a tick each 6 frames.
int PlayWindUp(LastingVoice& v, std::uint32_t& noise) {
  if (!GlideGain(v)) return 0;
  v.phase[0] += Step(Glide(120, 360, v.age, 81 * kFrameSamples));
  const int whir = Sine(v.phase[0]) + Sine(v.phase[0] * 3) / 3;
  const int tick_age = v.age % (6 * kFrameSamples);
  const int tick = Scale(LowPass(v.low[0], Noise(noise), 30000), Decay(tick_age, 4 * kMs));
  v.age += 1;
  return Scale(Scale(whir, 3600) + Scale(tick, 7000), v.gain);
}

// The flight: wind, louder and brighter the faster the fruit goes.
int PlayFlight(LastingVoice& v, std::uint32_t& noise, int speed) {
  if (!GlideGain(v)) return 0;
  const int brightness = 1200 + (speed < 2000 ? speed : 2000) * 4;
  const int level = 1800 + (speed < 2000 ? speed : 2000) * 2;
  // Two low-passes in a row for a soft, rounded rush.
  const int once = LowPass(v.low[0], Noise(noise), brightness);
  const int wind = LowPass(v.low[1], once, brightness) * 3;
  v.age += 1;
  return Scale(Scale(wind, level), v.gain);
}

void StartVoice(SoundMixer& mixer, Sound sound, int strength) {
  Voice* chosen = &mixer.voices[0];
  for (Voice& v : mixer.voices) {
    if (!v.active) {
      chosen = &v;
      break;
    }
    if (v.age > chosen->age) chosen = &v;  // all busy: the oldest gives way
  }
  *chosen = Voice{};
  chosen->active = true;
  chosen->sound = sound;
  chosen->strength = strength;
}

void Switch(SoundMixer& mixer, LastingVoice& voice, bool on, Sound sound) {
  if (on && !voice.on) {
    voice.age = 0;
    mixer.log.push_back({mixer.frame, sound});
  }
  voice.on = on;
}

}  // namespace

void MixSoundFrame(SoundMixer& mixer, const SoundCues& cues) {
  mixer.frame += 1;
  for (int i = 0; i < cues.start_count; ++i) {
    StartVoice(mixer, cues.starts[i], cues.starts[i] == Sound::Throw ? cues.throw_strength : 0);
    mixer.log.push_back({mixer.frame, cues.starts[i]});
  }
  if (cues.charge_on && !mixer.charge.on) mixer.charge.pitch = static_cast<int>(Step(220 + cues.charge_power * 12));
  Switch(mixer, mixer.charge, cues.charge_on, Sound::Charge);
  Switch(mixer, mixer.windup, cues.windup_on, Sound::WindUp);
  Switch(mixer, mixer.flight, cues.flight_on, Sound::Flight);
  if (cues.charge_on) mixer.charge_power = cues.charge_power;
  if (cues.flight_on) mixer.flight_speed = cues.flight_speed;

  for (std::int16_t& sample : mixer.samples) {
    int sum = 0;
    for (Voice& v : mixer.voices) {
      if (v.active) sum += PlayVoice(v, mixer.noise);
    }
    sum += PlayCharge(mixer.charge, mixer.charge_power);
    sum += PlayWindUp(mixer.windup, mixer.noise);
    sum += PlayFlight(mixer.flight, mixer.noise, mixer.flight_speed);
    // The levels keep well inside the limit; this only guards it.
    if (sum > kSoundPeakLimit) sum = kSoundPeakLimit;
    if (sum < -kSoundPeakLimit) sum = -kSoundPeakLimit;
    sample = static_cast<std::int16_t>(sum);
  }
}
