// pelora-replay --audio FILE.wav: the mixed sound of the replayed frames as
// a 16-bit PCM WAV, 48 kHz mono.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct WavWriter {
  std::FILE* file = nullptr;
  std::uint32_t samples = 0;  // written so far
  bool failed = false;
};

// Creates path and writes a header for an empty sound; false with the
// reason in error.
bool OpenWav(WavWriter& wav, const char* path, std::string* error);
void AddWavSamples(WavWriter& wav, const std::int16_t* samples, int count);
// Puts the lengths in the header and closes the file; false with the reason.
bool CloseWav(WavWriter& wav, std::string* error);
