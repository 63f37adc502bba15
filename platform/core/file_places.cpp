/*
 * Settles where pictures are read from and where savedata.dat and Log.txt go, then answers path
 * lookups from that decision. SettleFilePlaces gathers the facts, has ChooseFilePlaces pick, makes
 * the user folder and stores the result in current, whose folders PicturePath and UserFilePath put
 * before relative names. That has to happen before the log is opened, because KitLogOpen asks
 * UserFilePath for its path; LogFilePlaces then reports the outcome.
 */
#include "core/file_places.h"

#include <cstdio>

#include "kit_files.h"
#include "kit_log.h"

std::string UserDataFolder(const std::string& data_home, const std::string& home) {
  // A relative XDG_DATA_HOME is invalid and ignored, as the base directory
  // rules ask.
  if (!data_home.empty() && data_home[0] == '/') return data_home + "/pelora";
  if (!home.empty() && home[0] == '/') return home + "/.local/share/pelora";
  return "";
}

FilePlaces ChooseFilePlaces(const FileFacts& facts, UserFiles user_files) {
  FilePlaces places;
  if (facts.working_dir_has_pictures) return places;
  // An empty user folder takes the branch below, so with kWorkingDirectory and installed pictures
  // the result is still kInstalled, with picture_root set and user_folder left empty.
  const std::string user =
      user_files == UserFiles::kWorkingDirectory ? std::string() : facts.user_data;
  if (!facts.installed_pictures || user.empty()) {
    // Not installed (a build tree) or no home: the old behaviour, with the
    // pictures missing unless installed ones can still be read.
    places.file_case = FileCase::kNoPictures;
    if (facts.installed_pictures) {
      places.file_case = FileCase::kInstalled;
      places.picture_root = facts.installed_data;
    }
    return places;
  }
  places.file_case = FileCase::kInstalled;
  places.picture_root = facts.installed_data;
  places.user_folder = user;
  return places;
}

bool IsAbsolutePath(std::string_view path) {
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\') return true;
  const char drive = path[0];
  // The size test comes first, so a one-letter name such as "C" is not read past its end.
  return path.size() >= 2 && path[1] == ':' &&
         ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'));
}

std::string PathIn(const std::string& folder, const char* name) {
  if (folder.empty() || IsAbsolutePath(name)) return name;
  // A separator is added only where the folder lacks one: "/" with "a" gives "/a", while "/d" with
  // "a" gives "/d/a".
  if (folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + "/" + name;
}

namespace {
FilePlaces current;
}  // namespace

void SetFilePlaces(const FilePlaces& places) { current = places; }

const FilePlaces& CurrentFilePlaces() { return current; }

std::string PicturePath(const char* path) { return PathIn(current.picture_root, path); }

std::string UserFilePath(const char* name) { return PathIn(current.user_folder, name); }

void LogFilePlaces(const FileFacts& facts) {
  switch (current.file_case) {
    case FileCase::kWorkingDirectory:
      KitLog("files: picture/ found in the working directory %s; savedata.dat "
             "and Log.txt there", facts.working_dir.c_str());
      break;
    case FileCase::kInstalled:
      // user_folder is empty here when there was no per-user folder to use or it could not be
      // made, so the working directory is named instead.
      KitLog("files: no picture/ in the working directory %s; pictures from %s/picture; "
             "savedata.dat and Log.txt in %s", facts.working_dir.c_str(),
             current.picture_root.c_str(),
             current.user_folder.empty() ? facts.working_dir.c_str()
                                         : current.user_folder.c_str());
      break;
    case FileCase::kNoPictures:
      KitLog("files: no pictures in %s/picture%s%s; savedata.dat and Log.txt in "
             "the working directory", facts.working_dir.c_str(),
             facts.installed_data.empty() ? "" : " nor in ",
             facts.installed_data.empty() ? ""
                                          : (facts.installed_data + "/picture").c_str());
      break;
  }
}

FileFacts SettleFilePlaces(const char* program, UserFiles user_files) {
  const FileFacts facts = ReadFileFacts();
  FilePlaces places = ChooseFilePlaces(facts, user_files);
  if (!places.user_folder.empty()) {
    const std::string reason = MakeUserFolder(places.user_folder);
    if (!reason.empty()) {
      std::fprintf(stderr, "%s: cannot make %s (%s): savedata.dat and Log.txt go "
                   "to the working directory\n", program, places.user_folder.c_str(),
                   reason.c_str());
      // Only the user folder is dropped; the case and picture_root stay, so installed pictures are
      // still found while UserFilePath gives back bare names.
      places.user_folder.clear();
    }
  }
  SetFilePlaces(places);
  return facts;
}

void SayWherePicturesWereSought(const char* program, const FileFacts& facts) {
  // Reads the places in force, so it has to follow SettleFilePlaces; the default case,
  // kWorkingDirectory, prints nothing.
  if (CurrentFilePlaces().file_case != FileCase::kNoPictures) return;
  const std::string picture = std::string(1, facts.separator) + "picture";
  std::fprintf(stderr, "%s: no pictures found in %s%s%s%s\n", program,
               facts.working_dir.c_str(), picture.c_str(),
               facts.installed_data.empty() ? "" : " or ",
               facts.installed_data.empty() ? "" : (facts.installed_data + picture).c_str());
}
