// pelora --record FILE: a recording starts with comment lines that let a
// replay set itself up from the file alone, then the kit writes a script
// line per frame. pelora-replay reads the same header back.
#pragma once

#include <string>
#include <string_view>

// The game's version, as --version and the recording header give it.
const char* GameVersion();

// Before the kit starts: opens path for the recording without emptying it,
// so that a copy that the kit refuses leaves it as it was. 0, or 2 after a
// one-line message on standard error.
int PrepareRecording(const char* path);
// The recording's comment lines: version, date, and savedata.dat as the
// game finds it now. Once the kit has started, its file places are
// settled, so these are the bytes the game loads.
std::string RecordingHeader();
// Once the kit has started, before the first frame: empties the file
// prepared at path and writes the header. A failure is said on standard
// error and in the log, and the game plays on unrecorded.
void BeginRecording(const char* path);

// How the savedata.dat line of a recording's header starts.
inline constexpr std::string_view kSavedataLinePrefix = "# savedata.dat: ";

// The savedata.dat line of a recording's header: "# savedata.dat: " then
// the 12 bytes in hex, or "none" when there was no file.
std::string SavedataHeaderLine(const unsigned char* bytes, bool exists);

// Finds the savedata.dat line among the comment lines before the first
// frame. true with exists and bytes (12) filled in; false with the reason.
bool FindSavedataInHeader(std::string_view script, bool* exists,
                          unsigned char* bytes, std::string* error);
