// The names of the new files a safe whole-file replace makes beside its
// target, shared by posix/ and windows/. Platform-internal.
#pragma once

#include <cstdint>
#include <string>

// The new file's name for target: target + ".pelora-unfinished-" + six
// letters or digits drawn from seed. The marker is there so that a clean-up
// can never take a player's own copy (savedata.dat.backup, .old123) for ours.
std::string ReplacementName(const std::string& target, std::uint64_t seed);
// Whether a folder entry is such a name for the file called base.
bool IsReplacementName(const std::string& entry, const std::string& base);
