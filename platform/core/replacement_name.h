// The names of the new files a safe whole-file replace makes beside its
// target (target.XXXXXX), shared by posix/ and windows/. Platform-internal.
#pragma once

#include <cstdint>
#include <string>

// Six letters or digits drawn from seed, as mkstemp would.
std::string ReplacementSuffix(std::uint64_t seed);
// Whether a folder entry is stem followed by such a suffix.
bool IsReplacementName(const std::string& entry, const std::string& stem);
