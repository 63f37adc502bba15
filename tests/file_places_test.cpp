// Where the game's files are, from what the system tells.
#include "core/file_places.h"

#include <gtest/gtest.h>

namespace {

TEST(FilePlaces, TheCaseAndTheFoldersFollowFromTheFacts) {
  struct Case {
    const char* name;
    FileFacts facts;
    FileCase file_case;
    const char* picture_root;
    const char* user_folder;
    UserFiles user_files = UserFiles::kPerUserWhenInstalled;
  };
  const std::string data = "/opt/game/bin/../share/pelora";
  const Case cases[] = {
      {"picture/ here wins over an install", {true, "/w", data, true, "/x", "/h"},
       FileCase::kWorkingDirectory, "", ""},
      {"installed, XDG_DATA_HOME set", {false, "/w", data, true, "/x", "/h"},
       FileCase::kInstalled, data.c_str(), "/x/pelora"},
      {"installed, XDG_DATA_HOME unset", {false, "/w", data, true, "", "/h"},
       FileCase::kInstalled, data.c_str(), "/h/.local/share/pelora"},
      {"installed, relative XDG_DATA_HOME ignored", {false, "/w", data, true, "rel", "/h"},
       FileCase::kInstalled, data.c_str(), "/h/.local/share/pelora"},
      {"installed, no home at all", {false, "/w", data, true, "", ""},
       FileCase::kInstalled, data.c_str(), ""},
      {"not installed: a build tree", {false, "/w", data, false, "/x", "/h"},
       FileCase::kNoPictures, "", ""},
      {"executable's folder unknown", {false, "/w", "", false, "/x", "/h"},
       FileCase::kNoPictures, "", ""},
      // pelora-replay: the installed pictures, but never the player's files.
      {"replay, installed", {false, "/w", data, true, "/x", "/h"},
       FileCase::kInstalled, data.c_str(), "", UserFiles::kWorkingDirectory},
      {"replay, picture/ here", {true, "/w", data, true, "/x", "/h"},
       FileCase::kWorkingDirectory, "", "", UserFiles::kWorkingDirectory},
      {"replay, no pictures anywhere", {false, "/w", data, false, "/x", "/h"},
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

TEST(FilePlaces, PathsInTheWorkingDirectoryReadAsGiven) {
  EXPECT_EQ(PathIn("", "savedata.dat"), "savedata.dat");
  EXPECT_EQ(PathIn("/h/p", "savedata.dat"), "/h/p/savedata.dat");
  EXPECT_EQ(PathIn("/h/p/", "Log.txt"), "/h/p/Log.txt");
  EXPECT_EQ(PathIn("/share", "/abs/picture.png"), "/abs/picture.png");
}

}  // namespace
