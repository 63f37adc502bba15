// The versions a bug report needs. Platform-internal.
#pragma once

// Writes the log's first line: the game's version, then the versions of
// the libraries in use, the backend's own (backend_libraries, may be "")
// first, then libpng's and FreeType's as loaded at run time.
void LogVersions(const char* caption, const char* backend_libraries);
