// The game's own files: where they live, reading their start, and the safe
// whole-file replace persistence/ saves through. Names are UTF-8.
#pragma once

#include <cstddef>
#include <string>

// Where the game keeps its file name (savedata.dat): in the working
// directory, or in the per-user data folder when the game runs installed
// from elsewhere. Decided by StartKit; before it, the working directory.
std::string UserFilePath(const char* name);

// What went wrong, for the caller's one log line.
struct FileError {
  std::string message;    // e.g. "cannot write savedata.dat.pelora-unfinished-Xq3bZ9: File too large"
  bool replaced = false;  // the new content is in place; only the folder sync failed
};

// Writes bytes to a new file beside name, syncs it and renames it over name,
// so that a failure at any point leaves either the old content or the new
// one on disk, never a torn mix. An existing name that cannot be opened for
// writing is left alone; a symlink is followed and its target replaced, the
// link staying a link (on Windows, a link to a file not written yet is left
// alone, with the reason in error). Returns 0, or -1 with error set.
int ReplaceWholeFile(const char* name, const unsigned char* bytes, std::size_t size,
                     FileError& error);

// Reads up to size bytes from the start of name into bytes, as raw bytes,
// and gives how many it read in got (bytes beyond stay as they were). Never
// waits on something that is not a plain file. Returns 0; 1 when there is
// no such file; -1 with error set when it cannot be opened or read.
int ReadFileStart(const char* name, unsigned char* bytes, std::size_t size,
                  std::size_t& got, FileError& error);

// Removes what an interrupted ReplaceWholeFile of name can have left: regular
// files named name.pelora-unfinished-XXXXXX (six letters or digits, as
// ReplaceWholeFile makes them) in the folder the new file would go to, owned by
// this user. Anything else beside name, such as a player's own
// savedata.dat.backup, is left alone. Called at start-up, when no save of
// ours is under way. Returns how many went.
int RemoveLeftoverReplacements(const char* name);
