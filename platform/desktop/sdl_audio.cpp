#include "desktop/sdl_audio.h"

#include <SDL.h>

#include "core/sound_settings.h"
#include "kit_log.h"
#include "kit_sound.h"

namespace {

// 512 samples (about 11 ms) a device buffer and at most 2000 samples
// (about 42 ms, two frames and a half, for the two steps a refresh may run)
// queued: an event is heard within about 50 ms.
constexpr int kDeviceSamples = 512;
constexpr int kQueueSamples = 2000;

SdlKit* playing = nullptr;  // the kit whose samples QueueSound takes

void FillDevice(void* user, Uint8* stream, int bytes) {
  SoundQueue& queue = *static_cast<SoundQueue*>(user);
  PullSound(queue, reinterpret_cast<std::int16_t*>(stream), bytes / 2);
}

}  // namespace

void SdlOpenAudio(SdlKit& kit) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    KitLog("no sound: %s", SDL_GetError());
    return;
  }
  kit.sound_queue = MakeSoundQueue(kQueueSamples);
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = kKitSoundRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kDeviceSamples;
  want.callback = FillDevice;
  want.userdata = &kit.sound_queue;
  SDL_AudioSpec got;
  // SDL converts to whatever the device takes, so the callback always
  // fills 48 kHz mono.
  kit.audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (kit.audio_device == 0) {
    const char* driver = SDL_GetCurrentAudioDriver();
    KitLog("no sound: no audio device (driver %s): %s",
           driver != nullptr ? driver : "none", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  kit.audio_up = true;
  playing = &kit;
  KitLog("sound through the %s audio driver: %d Hz, %d samples a buffer",
         SDL_GetCurrentAudioDriver(), got.freq, got.samples);
  SDL_PauseAudioDevice(kit.audio_device, 0);
}

void SdlCloseAudio(SdlKit& kit) {
  if (kit.audio_device != 0) SDL_CloseAudioDevice(kit.audio_device);
  if (kit.audio_up || kit.audio_device != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  kit.audio_device = 0;
  kit.audio_up = false;
  playing = nullptr;
}

void SdlPauseAudio(SdlKit& kit) {
  if (!kit.audio_up) return;
  SDL_LockAudioDevice(kit.audio_device);
  kit.sound_queue.paused = true;
  SDL_UnlockAudioDevice(kit.audio_device);
}

int QueueSound(const std::int16_t* samples, int count) {
  if (playing == nullptr || !playing->audio_up) return 0;
  SDL_LockAudioDevice(playing->audio_device);
  playing->sound_queue.muted = SoundIsMuted();
  PushSound(playing->sound_queue, samples, count);
  SDL_UnlockAudioDevice(playing->audio_device);
  return 0;
}

void NoteSoundStarted(const char*) {}
