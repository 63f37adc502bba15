/*
 * Passes samples through a ring from PushSound to PullSound, under a gain that climbs while
 * samples flow and falls while they don't or the sound is muted. A pause ends at the next push.
 */
#include "core/sound_queue.h"

#include <cstddef>

namespace {
constexpr int kUnity = 32768;
// The added 1 makes up for the division: 240 steps of 136 reach only 32640, of 137 they pass
// 32768.
constexpr int kFadeStep = kUnity / kSoundFadeSamples + 1;
}  // namespace

SoundQueue MakeSoundQueue(int capacity) {
  SoundQueue queue;
  queue.ring.assign(static_cast<std::size_t>(capacity > 0 ? capacity : 1), 0);
  return queue;
}

void PushSound(SoundQueue& queue, const std::int16_t* samples, int count) {
  const int capacity = static_cast<int>(queue.ring.size());
  queue.paused = false;
  for (int i = 0; i < count; ++i) {
    if (queue.count == capacity) {  // too far behind: the oldest goes
      queue.read = (queue.read + 1) % capacity;
      queue.count -= 1;
      queue.dropped += 1;
    }
    queue.ring[static_cast<std::size_t>((queue.read + queue.count) % capacity)] = samples[i];
    queue.count += 1;
  }
}

void PullSound(SoundQueue& queue, std::int16_t* out, int count) {
  const int capacity = static_cast<int>(queue.ring.size());
  for (int i = 0; i < count; ++i) {
    const bool flowing = queue.count > 0 && !queue.paused;
    if (flowing) {
      queue.held = queue.ring[static_cast<std::size_t>(queue.read)];
      queue.read = (queue.read + 1) % capacity;
      queue.count -= 1;
    } else if (queue.gain > 0 && !queue.paused) {
      // Counts only the fade-out after running dry, not the silence that follows.
      queue.padded += 1;
    }
    // Muted samples are still taken from the ring, so unmuting resumes at the current sound.
    const bool audible = flowing && !queue.muted;
    if (audible) {
      queue.gain = queue.gain + kFadeStep < kUnity ? queue.gain + kFadeStep : kUnity;
    } else {
      queue.gain = queue.gain - kFadeStep > 0 ? queue.gain - kFadeStep : 0;
    }
    out[i] = static_cast<std::int16_t>((queue.held * queue.gain) / kUnity);
  }
  // A paused queue, once silent, forgets what waited: the return starts
  // with the frames after it.
  if (queue.paused && queue.gain == 0) {
    queue.read = 0;
    queue.count = 0;
  }
}
