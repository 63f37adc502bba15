// Finding the default face on Windows: the Gothic face every Japanese
// Windows has, in the system's fonts folder; else the face shipped beside
// the .exe. No font service is asked: these few files are all the game
// needs, and looking in fixed places gives the same face on every machine.
#include "core/font_face.h"

#include <windows.h>

#include <string>
#include <vector>

#include "kit_log.h"
#include "windows/wide_path.h"

namespace {

struct Candidate {
  std::wstring path;
  int index;
  const char* family;
  bool fixed_pitch;
};

// The folder of the running .exe, with its trailing backslash.
std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                            static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// The system's fonts folder, with its trailing backslash.
std::wstring FontsFolder() {
  wchar_t windows[MAX_PATH];
  const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  return std::wstring(windows, length) + L"\\Fonts\\";
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// In order of preference. The collection's first face is the fixed-pitch
// Gothic. ipag.ttf is the original of the shipped face, taken first when
// the player puts it there, as the font's licence asks to allow.
std::vector<Candidate> Candidates() {
  const std::wstring fonts = FontsFolder();
  const std::wstring beside = ProgramFolder();
  std::vector<Candidate> list;
  if (!fonts.empty()) list.push_back({fonts + L"msgothic.ttc", 0, "MS Gothic", true});
  if (!beside.empty()) {
    list.push_back({beside + L"ipag.ttf", 0, "IPAGothic", true});
    list.push_back({beside + L"pelora-gothic.ttf", 0, "Pelora Gothic", true});
  }
  return list;
}

}  // namespace

// The faces looked for are the ones known to hold every character the texts
// use (the shipped one is cut down to exactly those), so characters is not
// checked against them.
bool FindTextFace(const char* family, const char* /*characters*/, FaceFile* face) {
  if (family != nullptr && family[0] != '\0') {
    KitLog("font: no font service on Windows; \"%s\" is looked for as the default face",
           family);
  }
  for (const Candidate& candidate : Candidates()) {
    if (!IsFile(candidate.path)) continue;
    face->path = Utf8Of(candidate.path);
    face->index = candidate.index;
    face->family = candidate.family;
    face->has_characters = true;
    face->fixed_pitch = candidate.fixed_pitch;
    KitLog("font: face \"%s\" (%s, index %d)", face->family.c_str(),
           face->path.c_str(), face->index);
    return true;
  }
  KitLog("font: no Japanese Gothic in the fonts folder and none beside the program");
  return false;
}
