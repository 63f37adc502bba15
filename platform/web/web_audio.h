// The page's sound: the mixer's samples streamed into Web Audio by
// pelora_audio.js, and the mute kept in the browser's storage.
// Platform-internal.
#pragma once

// At start-up: the remembered mute, and the page's listeners (the first
// press makes the audio context, M and the mute button toggle).
void WebAudioStart();
