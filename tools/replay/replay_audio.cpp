/*
 * Writes 16-bit mono samples to a WAV file whose length is not known until the end. OpenWav puts
 * down a header for zero samples, AddWavSamples appends blocks and counts them, and CloseWav goes
 * back to the start and writes the header again with the final count. They share a WavWriter,
 * whose failed flag gathers write errors until CloseWav reports them.
 */
#include "replay_audio.h"

#include <cerrno>
#include <cstring>

#include "sound_mixer.h"

namespace {

constexpr std::uint32_t kHeaderBytes = 44;

// Shifting puts the low byte first whatever the host's byte order, as a WAV needs.
void Put32(unsigned char* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

void Put16(unsigned char* out, std::uint32_t value) {
  out[0] = static_cast<unsigned char>(value);
  out[1] = static_cast<unsigned char>(value >> 8);
}

// The RIFF header of a WAV holding samples 16-bit mono samples.
void MakeHeader(unsigned char* h, std::uint32_t samples) {
  const std::uint32_t data_bytes = samples * 2;
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 800 samples make 1600 data bytes and a size of
  // 44 - 8 + 1600 = 1636.
  Put32(h + 4, kHeaderBytes - 8 + data_bytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);                     // the format chunk's size
  Put16(h + 20, 1);                      // PCM
  Put16(h + 22, 1);                      // mono
  Put32(h + 24, kSoundRate);
  Put32(h + 28, kSoundRate * 2);         // bytes a second
  Put16(h + 32, 2);                      // bytes a sample
  Put16(h + 34, 16);                     // bits a sample
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, data_bytes);
}

}  // namespace

bool OpenWav(WavWriter& wav, const char* path, std::string* error) {
  wav = WavWriter{};
  wav.file = std::fopen(path, "wb");
  if (wav.file == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  unsigned char header[kHeaderBytes];
  MakeHeader(header, 0);
  if (std::fwrite(header, 1, sizeof header, wav.file) != sizeof header) wav.failed = true;
  return true;
}

void AddWavSamples(WavWriter& wav, const std::int16_t* samples, int count) {
  // A writer that was never opened drops the samples, so the replay can call this every frame
  // without --audio.
  if (wav.file == nullptr) return;
  unsigned char bytes[2 * kFrameSamples];
  while (count > 0) {
    const int part = count < kFrameSamples ? count : kFrameSamples;
    for (int i = 0; i < part; ++i) {
      Put16(bytes + 2 * i, static_cast<std::uint16_t>(samples[i]));
    }
    const size_t size = static_cast<size_t>(part) * 2;
    if (std::fwrite(bytes, 1, size, wav.file) != size) wav.failed = true;
    wav.samples += static_cast<std::uint32_t>(part);
    samples += part;
    count -= part;
  }
}

bool CloseWav(WavWriter& wav, std::string* error) {
  if (wav.file == nullptr) return true;
  unsigned char header[kHeaderBytes];
  MakeHeader(header, wav.samples);
  if (std::fseek(wav.file, 0, SEEK_SET) != 0 ||
      std::fwrite(header, 1, sizeof header, wav.file) != sizeof header) {
    wav.failed = true;
  }
  if (std::ferror(wav.file) != 0) wav.failed = true;
  if (std::fclose(wav.file) != 0) wav.failed = true;
  wav.file = nullptr;
  if (wav.failed) *error = std::strerror(errno);
  return !wav.failed;
}
