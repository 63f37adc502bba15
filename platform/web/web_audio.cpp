/*
 * Passes the kit's sound calls on to the page's Module.peloraAudio object. WebAudioStart connects
 * the mute setting to the page's store before starting the page's audio; QueueSound then sends
 * each block of samples with the mute state of that moment.
 */
#include "web_audio.h"

#include <emscripten/emscripten.h>

#include <cstdint>

#include "core/sound_settings.h"
#include "kit_sound.h"

// Module.peloraAudio is set up by pelora_audio.js before the program runs.
EM_JS(void, web_audio_start, (), { Module.peloraAudio.start(); });
// The pointer is a byte address, halved to index 16-bit HEAP16: address 1000 becomes element 500.
// The subarray is a view of wasm memory, not a copy.
EM_JS(void, web_audio_push, (const std::int16_t* samples, int count, int muted), {
  Module.peloraAudio.push(HEAP16.subarray(samples >> 1, (samples >> 1) + count), muted !== 0);
});
EM_JS(void, web_audio_started, (const char* name), {
  Module.peloraAudio.started(UTF8ToString(name));
});
EM_JS(int, web_audio_recall, (), { return Module.peloraAudio.recallMute(); });
EM_JS(void, web_audio_remember, (int muted), { Module.peloraAudio.rememberMute(muted !== 0); });

namespace {

// A negative value means nothing is remembered, and *muted stays as it was.
bool Recall(bool* muted) {
  const int stored = web_audio_recall();
  if (stored < 0) return false;
  *muted = stored != 0;
  return true;
}

void Remember(bool muted) { web_audio_remember(muted ? 1 : 0); }

}  // namespace

// For the page's M key and mute button; the new state.
extern "C" EMSCRIPTEN_KEEPALIVE int pelora_toggle_mute() { return ToggleSoundMuted(); }
extern "C" EMSCRIPTEN_KEEPALIVE int pelora_sound_muted() { return SoundMuted(); }

void WebAudioStart() {
  // Installed first, so that loading the settings can use it.
  UseMuteStore(MuteStore{Recall, Remember});
  LoadSoundSettings();
  web_audio_start();
}

int QueueSound(const std::int16_t* samples, int count) {
  web_audio_push(samples, count, SoundIsMuted() ? 1 : 0);
  return 0;
}

void NoteSoundStarted(const char* name) { web_audio_started(name); }
