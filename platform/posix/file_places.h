// Finding the game's files on a POSIX system. Platform-internal.
#pragma once

#include "core/file_places.h"

// Looks at the working directory, the executable's folder and the
// environment, chooses the places, makes the per-user folder (0700) when it
// is used, and puts the places in force. Touches no log: the caller logs
// the returned facts once the log is open.
FileFacts SettleFilePlaces(const char* program,
                           UserFiles user_files = UserFiles::kPerUserWhenInstalled);
// With no pictures anywhere, one line to stderr naming where they were
// sought, prefixed by program. Called once the kit has started.
void SayWherePicturesWereSought(const char* program, const FileFacts& facts);
