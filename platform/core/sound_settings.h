// The player's mute, remembered in settings.txt beside savedata.dat (never
// inside it). Platform-internal: the live backends load it at start-up and
// toggle it on the player's word; pelora-replay never touches it.
#pragma once

#include <string>

// The muted choice a settings text holds: "mute=1" or "mute=0" on a line of
// its own; other lines are left for later settings. false, and the reason,
// for a text that says neither.
bool ReadMuteSetting(const std::string& text, bool* muted, std::string* reason);
std::string WriteMuteSetting(bool muted);

// Where the choice is remembered: by default settings.txt; the browser
// keeps it in its own storage. recall: true with the choice, false for
// none (sound on).
struct MuteStore {
  bool (*recall)(bool* muted) = nullptr;
  void (*remember)(bool muted) = nullptr;
};
void UseMuteStore(MuteStore store);

// At start-up, once the file places are settled and the log is open: the
// remembered choice, unless SetSoundStartMuted asked for a muted run. A
// missing or unreadable file means sound on (said in the log).
void LoadSoundSettings();
// Whether the sound is muted now.
bool SoundIsMuted();
