// Where the game's files are: the pictures, and the folder of savedata.dat
// and Log.txt. Decided once at start-up, in the same way on every system:
// each system only reads its facts and makes a folder (posix/, windows/);
// the choice itself is pure. Platform-internal.
#pragma once

#include <string>
#include <string_view>

// What the system tells about where the program runs.
struct FileFacts {
  bool working_dir_has_pictures = false;  // ./picture is a folder
  std::string working_dir;                // absolute, for the log
  std::string installed_data;  // the data folder beside the executable ("" unknown)
  bool installed_pictures = false;  // installed_data/picture is a folder
  // The system's per-user folder for the game ("" none): on POSIX from
  // $XDG_DATA_HOME or $HOME (UserDataFolder), on Windows %APPDATA%\pelora.
  std::string user_data;
  char separator = '/';  // between a folder and a name, as the system writes it
};

enum class FileCase {
  kWorkingDirectory,  // a folder with picture/: everything as it always was
  kInstalled,         // pictures installed, record and log per user
  kNoPictures,        // neither: the working directory, and a word on stderr
};

struct FilePlaces {
  FileCase file_case = FileCase::kWorkingDirectory;
  std::string picture_root;  // relative picture paths start here ("" = as given)
  std::string user_folder;   // savedata.dat and Log.txt ("" = working directory)
};

// Where savedata.dat and Log.txt go for a game installed and started away
// from picture/: the game keeps them per user; pelora-replay, which must
// never touch a player's own record, keeps them in the working directory.
enum class UserFiles { kPerUserWhenInstalled, kWorkingDirectory };

// The POSIX per-user data folder: $XDG_DATA_HOME/pelora when that is
// absolute, else $HOME/.local/share/pelora; "" when neither is usable.
std::string UserDataFolder(const std::string& data_home, const std::string& home);
FilePlaces ChooseFilePlaces(const FileFacts& facts,
                            UserFiles user_files = UserFiles::kPerUserWhenInstalled);
// Whether path names its file without the working directory: /x, and the
// Windows forms C:\x, C:x, \x and \\server\share\x.
bool IsAbsolutePath(std::string_view path);
// name inside folder ("" folder, or an absolute name: name itself, so paths
// in the working directory read as they always did).
std::string PathIn(const std::string& folder, const char* name);

// The places in force for this run; before SetFilePlaces, the working
// directory for everything.
void SetFilePlaces(const FilePlaces& places);
const FilePlaces& CurrentFilePlaces();
// Where a picture path given by the game is read from.
std::string PicturePath(const char* path);
// Writes which case applies and the folders used, once the log is open.
void LogFilePlaces(const FileFacts& facts);

// Reads the facts, chooses the places, makes the per-user folder when it is
// used (falling back to the working directory, said on stderr prefixed by
// program, when it cannot be made), and puts the places in force. Touches
// no log: the caller logs the returned facts once the log is open.
FileFacts SettleFilePlaces(const char* program,
                           UserFiles user_files = UserFiles::kPerUserWhenInstalled);
// With no pictures anywhere, one line to stderr naming where they were
// sought, prefixed by program. Called once the kit has started.
void SayWherePicturesWereSought(const char* program, const FileFacts& facts);

// Each system's own part (posix/, windows/).
// What the system tells about where the program runs.
FileFacts ReadFileFacts();
// Makes folder and the missing folders above it, private to the user where
// the system has such a thing. "" when it is there, else the reason.
std::string MakeUserFolder(const std::string& folder);
