// Finding the game's files on a POSIX system. Platform-internal.
#pragma once

#include "core/file_places.h"

// Looks at the working directory, the executable's folder and the
// environment, chooses the places, makes the per-user folder (0700) when it
// is used, and puts the places in force. With no pictures anywhere, one
// line naming where it looked goes to stderr, prefixed by program. Touches
// no log: the caller logs the returned facts once the log is open.
FileFacts SettleFilePlaces(const char* program);
