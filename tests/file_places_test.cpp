// Where the game's files are, from what the system tells.
#include "core/file_places.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit_image.h"
#include "kit_log.h"
#include "test_support.h"

namespace {

// The rows fix an order of choice: pictures in the working directory win, then an install, else
// kNoPictures. Only an install fills picture_root, and user_folder is filled only when the install
// is used with the default UserFiles.
TEST(FilePlaces, TheCaseAndTheFoldersFollowFromTheFacts) {
  struct Case {
    const char* name;
    FileFacts facts;
    FileCase file_case;
    const char* picture_root;
    const char* user_folder;
    // Rows that leave this out get the per-user setting; the replay rows override it.
    UserFiles user_files = UserFiles::kPerUserWhenInstalled;
  };
  // Outlives the table, whose rows hold its c_str(). The ".." is expected back unresolved, as the
  // path is compared as text.
  const std::string data = "/opt/game/bin/../share/pelora";
  const Case cases[] = {
      {"picture/ here wins over an install", {true, "/w", data, true, "/x/pelora"},
       FileCase::kWorkingDirectory, "", ""},
      {"installed, a per-user folder", {false, "/w", data, true, "/x/pelora"},
       FileCase::kInstalled, data.c_str(), "/x/pelora"},
      {"installed, a Windows per-user folder",
       {false, "C:\\w", "C:\\Games\\Pelora", true, "C:\\Users\\p\\AppData\\Roaming\\pelora", '\\'},
       FileCase::kInstalled, "C:\\Games\\Pelora", "C:\\Users\\p\\AppData\\Roaming\\pelora"},
      {"installed, no home at all", {false, "/w", data, true, ""},
       FileCase::kInstalled, data.c_str(), ""},
      {"not installed: a build tree", {false, "/w", data, false, "/x/pelora"},
       FileCase::kNoPictures, "", ""},
      {"executable's folder unknown", {false, "/w", "", false, "/x/pelora"},
       FileCase::kNoPictures, "", ""},
      // pelora-replay: the installed pictures, but never the player's files.
      {"replay, installed", {false, "/w", data, true, "/x/pelora"},
       FileCase::kInstalled, data.c_str(), "", UserFiles::kWorkingDirectory},
      {"replay, picture/ here", {true, "/w", data, true, "/x/pelora"},
       FileCase::kWorkingDirectory, "", "", UserFiles::kWorkingDirectory},
      {"replay, no pictures anywhere", {false, "/w", data, false, "/x/pelora"},
       FileCase::kNoPictures, "", "", UserFiles::kWorkingDirectory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FilePlaces places = ChooseFilePlaces(c.facts, c.user_files);
    EXPECT_EQ(places.file_case, c.file_case);
    EXPECT_EQ(places.picture_root, c.picture_root);
    EXPECT_EQ(places.user_folder, c.user_folder);
  }
}

// An absolute data home gets "/pelora" added; otherwise an absolute home gets
// "/.local/share/pelora". With neither, the result is empty.
TEST(FilePlaces, ThePosixPerUserFolderFollowsTheBaseDirectoryRules) {
  struct Case {
    const char* data_home;
    const char* home;
    const char* folder;
  };
  const Case cases[] = {
      {"/x", "/h", "/x/pelora"},
      {"", "/h", "/h/.local/share/pelora"},
      {"rel", "/h", "/h/.local/share/pelora"},  // a relative XDG_DATA_HOME is ignored
      {"", "", ""},
      {"", "rel", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UserDataFolder(c.data_home, c.home), c.folder) << c.data_home << " " << c.home;
  }
}

// An empty folder adds nothing, not even a slash, which would turn the name into a path from the
// root. A folder already ending in a slash gets no second one, and an absolute name drops the
// folder.
TEST(FilePlaces, PathsInTheWorkingDirectoryReadAsGiven) {
  EXPECT_EQ(PathIn("", "savedata.dat"), "savedata.dat");
  EXPECT_EQ(PathIn("/h/p", "savedata.dat"), "/h/p/savedata.dat");
  EXPECT_EQ(PathIn("/h/p/", "Log.txt"), "/h/p/Log.txt");
  EXPECT_EQ(PathIn("/share", "/abs/picture.png"), "/abs/picture.png");
}

// A picture that cannot be found is named whole in Log.txt: a relative
// path joined to the working directory, an absolute one, of either
// system's form, as it is.
TEST(FilePlaces, TheLogNamesAMissingPictureByItsWholePath) {
  struct Case {
    const char* picture_root;
    std::string logged;  // "" : the working directory's
  };
  const Case cases[] = {
      {"", ""},
      {"/opt/pelora/share/pelora", "/opt/pelora/share/pelora/picture/pelora.png"},
      {"C:\\Program Files\\Pelora", "C:\\Program Files\\Pelora/picture/pelora.png"},
      {"d:/games/pelora", "d:/games/pelora/picture/pelora.png"},
      {"\\\\server\\share\\pelora", "\\\\server\\share\\pelora/picture/pelora.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture_root);
    ScratchDir dir;
    SetFilePlaces(FilePlaces{FileCase::kInstalled, c.picture_root, ""});
    KitLogOpen();
    EXPECT_EQ(LoadImageFile("picture/pelora.png", 0), -1);
    KitLogClose();
    // LoadImageFile takes no places argument and uses what was set last, so the default is put
    // back for the tests that follow.
    SetFilePlaces(FilePlaces{});
    // Worked out at run time while the row's ScratchDir is alive, because the working directory
    // can't be written in the table.
    const std::string logged =
        c.logged.empty() ? std::filesystem::current_path().string() + "/picture/pelora.png"
                         : c.logged;
    // Compares the whole file, so a second logged line would fail too. The part after the root is
    // joined with "/" even where the root uses backslashes.
    EXPECT_EQ(ReadFileBytes("Log.txt"), "画像ファイル " + logged + " がありません\n");
  }
}

// A leading slash or backslash makes a path absolute, and so does a letter with a colon, even
// alone as in "Z:". A digit before the colon does not, nor does a letter without one.
TEST(FilePlaces, AbsolutePathsOfEitherSystem) {
  struct Case {
    const char* path;
    bool absolute;
  };
  const Case cases[] = {
      {"/usr/share", true},        {"C:\\Games", true},  {"c:/games", true},
      {"Z:", true},                {"\\\\server\\share", true}, {"\\top", true},
      {"picture/pelora.png", false}, {"", false},         {"1:\\x", false},
      {"savedata.dat", false},     {"C", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << c.path;
  // A closing backslash counts as a separator too, so no slash is put after "C:\".
  EXPECT_EQ(PathIn("C:\\", "picture/x.png"), "C:\\picture/x.png");
  // Either system's absolute form overrides the folder, whatever form the folder has.
  EXPECT_EQ(PathIn("/h/p", "C:\\abs.png"), "C:\\abs.png");
}

}  // namespace
