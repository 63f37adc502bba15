// The live output's queue between the frames and the audio device: the
// game pushes a frame's samples, the device pulls at its own clock. Fades
// out within 5 ms when the frames stop (a pause) or the sound is muted, and
// back in when they come again, so nothing clicks. Platform-internal; the
// caller locks it against the device's thread.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kSoundFadeSamples = 240;  // 5 ms at 48 kHz

struct SoundQueue {
  std::vector<std::int16_t> ring;  // capacity: the most ever kept
  int read = 0;
  int count = 0;
  int gain = 0;           // 0..32768, the fade
  bool muted = false;
  bool paused = false;    // set by the pause: fade now, drop what waits
  std::int16_t held = 0;  // the last sample out, held while fading
  int dropped = 0;        // samples dropped as too late (for the log)
  int padded = 0;         // samples made up while it ran dry
};

// A queue keeping at most capacity samples: older ones are dropped, so the
// sound never lags the picture by more than that.
SoundQueue MakeSoundQueue(int capacity);
void PushSound(SoundQueue& queue, const std::int16_t* samples, int count);
// Fills out with count samples for the device.
void PullSound(SoundQueue& queue, std::int16_t* out, int count);
