// The game's sound: the frames' samples, mixed by the game itself
// (presentation/sound_mixer.h), handed to the kit to be heard.
#pragma once

#include <cstdint>

constexpr int kKitSoundRate = 48000;  // mono, signed 16-bit

// Once a frame, after its step: that frame's samples. A live backend plays
// them a little later, padding or dropping against its device's clock; with
// no device it is silent. While the game is paused the sound fades out
// within 5 ms, and comes back with the next frame. The headless backend
// keeps nothing. Returns 0.
int QueueSound(const std::int16_t* samples, int count);

// Each sound the mixer starts, by name, as it starts: the page counts them
// (a headless browser may never let its sound be heard). Others ignore it.
void NoteSoundStarted(const char* name);

// Before StartKit (pelora --mute): 1 starts muted for this run only, without
// changing the remembered choice.
int SetSoundStartMuted(int muted);
// The player's mute (the M key, the page's button): toggles and remembers
// the choice in settings.txt beside savedata.dat. Returns the new state.
int ToggleSoundMuted();
int SoundMuted();
