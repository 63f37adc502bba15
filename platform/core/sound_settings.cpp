/*
 * Keeps the mute flag in memory and carries it between runs through a replaceable store, by
 * default a small text file. LoadSoundSettings sets the flag from the store and the start option;
 * a toggle flips it and hands it back to the store at once. A failed recall counts as not muted,
 * and a failed file write is only logged.
 */
#include "core/sound_settings.h"

#include <cstddef>

#include "kit_files.h"
#include "kit_log.h"
#include "kit_sound.h"

namespace {
constexpr char kSettingsFile[] = "settings.txt";
bool start_muted = false;  // --mute: this run only
bool muted = false;

bool RecallFromFile(bool* remembered) {
  unsigned char bytes[256];
  std::size_t got = 0;
  FileError error;
  const std::string path = UserFilePath(kSettingsFile);
  const int status = ReadFileStart(path.c_str(), bytes, sizeof bytes, got, error);
  // Gives up without a log line, unlike the negative status below.
  if (status > 0) return false;
  if (status < 0) {
    KitLog("cannot read %s: %s; the sound is on", path.c_str(), error.message.c_str());
    return false;
  }
  std::string reason;
  if (!ReadMuteSetting(std::string(reinterpret_cast<const char*>(bytes), got), remembered,
                       &reason)) {
    KitLog("%s: %s; the sound is on", path.c_str(), reason.c_str());
    return false;
  }
  return true;
}

void RememberInFile(bool value) {
  const std::string text = WriteMuteSetting(value);
  const std::string path = UserFilePath(kSettingsFile);
  FileError error;
  if (ReplaceWholeFile(path.c_str(), reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), error) != 0 && !error.replaced) {
    KitLog("cannot remember the mute in %s: %s", path.c_str(), error.message.c_str());
  }
}

MuteStore store{RecallFromFile, RememberInFile};
}  // namespace

void UseMuteStore(MuteStore chosen) { store = chosen; }

bool ReadMuteSetting(const std::string& text, bool* result, std::string* reason) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "mute=1" || line == "mute=0") {
      *result = line == "mute=1";
      return true;
    }
    // The first line starting with mute= decides: a bad value such as mute=2 ends the search even
    // if a valid line follows.
    if (line.rfind("mute=", 0) == 0) {
      *reason = "mute is neither 0 nor 1: \"" + line.substr(5) + "\"";
      return false;
    }
    start = end + 1;
  }
  *reason = "no mute line";
  return false;
}

std::string WriteMuteSetting(bool value) { return value ? "mute=1\n" : "mute=0\n"; }

void LoadSoundSettings() {
  bool remembered = false;
  // recall may have written to remembered before failing, so it is set back.
  if (!store.recall(&remembered)) remembered = false;
  muted = start_muted || remembered;
  KitLog("sound %s%s", muted ? "muted" : "on",
         start_muted ? " (--mute, for this run)" : "");
}

bool SoundIsMuted() { return muted; }

// Overwrites the current flag too, so a call after LoadSoundSettings discards the recalled choice.
int SetSoundStartMuted(int value) {
  start_muted = value != 0;
  muted = start_muted;
  return 0;
}

int SoundMuted() { return muted ? 1 : 0; }

// Stores the new state even in a run started muted: the first toggle there saves false.
int ToggleSoundMuted() {
  muted = !muted;
  store.remember(muted);
  KitLog("sound %s", muted ? "muted" : "on");
  return muted ? 1 : 0;
}
