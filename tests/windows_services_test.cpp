// The Windows forms of the kit's services: the one-copy mutex, the safe
// save and what it leaves when cut short, and where the files live. Built
// for Windows only.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/file_places.h"
#include "kit_files.h"
#include "test_support.h"
#include "core/single_instance.h"

namespace fs = std::filesystem;

namespace {

// A mutex belongs to a thread and is re-entrant for it, so a second copy is
// played by another thread: what it gets when it asks.
OneCopyResult AcquireElsewhere(const char* identity) {
  OneCopyResult result = OneCopyResult::kUnavailable;
  std::thread other([&] {
    OneCopyLock lock = AcquireOneCopyLock(identity, nullptr, nullptr);
    result = lock.result;
    ReleaseOneCopyLock(lock);
  });
  other.join();
  return result;
}

TEST(OneCopyMutex, ASecondCopyIsRefusedUntilTheFirstReleases) {
  OneCopyLock first = AcquireOneCopyLock("Pelora test", nullptr, nullptr);
  ASSERT_EQ(first.result, OneCopyResult::kAcquired) << first.path;
  EXPECT_EQ(AcquireElsewhere("Pelora test"), OneCopyResult::kHeld);
  EXPECT_EQ(AcquireElsewhere("Pelora test 2"), OneCopyResult::kAcquired);
  ReleaseOneCopyLock(first);
  EXPECT_EQ(AcquireElsewhere("Pelora test"), OneCopyResult::kAcquired);
}

TEST(OneCopyMutex, AHolderThatEndsWithoutReleasingLeavesItFree) {
  std::thread holder([] {
    OneCopyLock lock = AcquireOneCopyLock("Pelora abandoned", nullptr, nullptr);
    ASSERT_EQ(lock.result, OneCopyResult::kAcquired);
    // Ends owning it, as a killed process would.
  });
  holder.join();
  OneCopyLock next = AcquireOneCopyLock("Pelora abandoned", nullptr, nullptr);
  EXPECT_EQ(next.result, OneCopyResult::kAcquired);
  ReleaseOneCopyLock(next);
}

// The window class is named after the caption, as the desktop backend
// names its window's class.
TEST(OneCopyMutex, ARefusedCopyRestoresTheRunningCopysWindow) {
  const wchar_t* name = L"Pelora front test";
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = name;
  ASSERT_NE(RegisterClassW(&window_class), 0);
  HWND window = CreateWindowW(name, name, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                              nullptr, window_class.hInstance, nullptr);
  if (window == nullptr) {
    UnregisterClassW(name, window_class.hInstance);
    GTEST_SKIP() << "no window can be made here (Wine without a display)";
  }
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));
  OneCopyLock first = AcquireOneCopyLock("Pelora front test", nullptr, nullptr);
  ASSERT_EQ(first.result, OneCopyResult::kAcquired) << first.path;
  EXPECT_EQ(AcquireElsewhere("Pelora front test"), OneCopyResult::kHeld);
  // The restore is posted: it happens as this thread handles its messages.
  for (int i = 0; i < 200 && IsIconic(window); ++i) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }
  EXPECT_FALSE(IsIconic(window)) << "still minimised";
  ReleaseOneCopyLock(first);
  DestroyWindow(window);
  UnregisterClassW(name, window_class.hInstance);
}

TEST(OneCopyMutex, CaptionsThatAreNotPlainNamesStillWork) {
  // A backslash would name a namespace; Shift-JIS bytes and a long caption
  // must still give one mutex per caption.
  const std::string long_caption(600, 'x');
  for (const char* caption : {"a\\b", "\x83\x79\x83\x8D\x81\x5B\x83\x89", long_caption.c_str()}) {
    OneCopyLock first = AcquireOneCopyLock(caption, nullptr, nullptr);
    ASSERT_EQ(first.result, OneCopyResult::kAcquired) << caption;
    EXPECT_EQ(AcquireElsewhere(caption), OneCopyResult::kHeld) << caption;
    ReleaseOneCopyLock(first);
  }
}

struct SafeSave : testing::Test {
  ScratchDir dir;
  const std::string bytes = std::string("\x00\x90\x17\xC6\x0A\x0D\x0A\x1A", 8);

  int Save(const std::string& name, FileError& error) {
    return ReplaceWholeFile(name.c_str(), reinterpret_cast<const unsigned char*>(bytes.data()),
                            bytes.size(), error);
  }
  // What the folder holds: no new file may be left beside the save.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SafeSave, WritesTheBytesExactlyOverNothingOrAnOlderFile) {
  for (const char* before : {"", "an older and longer content\r\n"}) {
    if (before[0] != '\0') WriteFileBytes("savedata.dat", before);
    FileError error;
    ASSERT_EQ(Save("savedata.dat", error), 0) << error.message;
    EXPECT_EQ(ReadFileBytes("savedata.dat"), bytes);
    EXPECT_EQ(Names(), std::vector<std::string>{"savedata.dat"});
    fs::remove("savedata.dat");
  }
}

TEST_F(SafeSave, LeavesAReadOnlyFileAlone) {
  WriteFileBytes("savedata.dat", "old");
  ASSERT_TRUE(SetFileAttributesW(L"savedata.dat", FILE_ATTRIBUTE_READONLY));
  FileError error;
  EXPECT_EQ(Save("savedata.dat", error), -1);
  EXPECT_NE(error.message.find("read-only"), std::string::npos) << error.message;
  SetFileAttributesW(L"savedata.dat", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFileBytes("savedata.dat"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"savedata.dat"});
}

TEST_F(SafeSave, RefusesAFolderInTheFilesPlace) {
  fs::create_directory("savedata.dat");
  FileError error;
  EXPECT_EQ(Save("savedata.dat", error), -1);
  EXPECT_TRUE(fs::is_directory("savedata.dat"));
  EXPECT_EQ(Names(), std::vector<std::string>{"savedata.dat"});
}

TEST_F(SafeSave, FindsAFolderWithAnyCharactersInItsName) {
  const char* folder = "\xE3\x83\x9A\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\xA9 \xC3\xA9";  // ペローラ é
  ASSERT_TRUE(CreateDirectoryW(L"\x30DA\x30ED\x30FC\x30E9 \x00E9", nullptr));
  FileError error;
  ASSERT_EQ(Save(std::string(folder) + "/savedata.dat", error), 0) << error.message;
  EXPECT_EQ(ReadFileBytes(std::string(folder) + "/savedata.dat"), bytes);
}

// A player's link to a save kept elsewhere stays a link; the file it leads
// to gets the new content.
TEST_F(SafeSave, FollowsASymbolicLinkToItsTarget) {
  ASSERT_TRUE(CreateDirectoryW(L"store", nullptr));
  WriteFileBytes("store/best.dat", "old");
  if (!CreateSymbolicLinkW(L"savedata.dat", L"store\\best.dat",
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
      (GetFileAttributesW(L"savedata.dat") & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
      ReadFileBytes("savedata.dat") != "old") {
    GTEST_SKIP() << "no symbolic links here (Wine, or no right to make them)";
  }
  FileError error;
  ASSERT_EQ(Save("savedata.dat", error), 0) << error.message;
  const DWORD attributes = GetFileAttributesW(L"savedata.dat");
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "no longer a link";
  EXPECT_EQ(ReadFileBytes("store/best.dat"), bytes);
  EXPECT_EQ(Names(), (std::vector<std::string>{"savedata.dat", "store"}));
  // A link to nothing yet is left as it is.
  ASSERT_TRUE(DeleteFileW(L"store\\best.dat"));
  EXPECT_EQ(Save("savedata.dat", error), -1);
  EXPECT_NE(GetFileAttributesW(L"savedata.dat") & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
}

TEST_F(SafeSave, LeftoversOfAnInterruptedSaveGoAndNothingElse) {
  const char* folder = "\xE3\x83\x9A\xE3\x83\xAD";  // ペロ
  ASSERT_TRUE(CreateDirectoryW(L"\x30DA\x30ED", nullptr));
  // The same folder as the kit's UTF-8 and as std::filesystem's wide path.
  const std::pair<std::string, std::wstring> places[] = {
      {"", L""}, {std::string(folder) + "/", L"\x30DA\x30ED/"}};
  for (const auto& [prefix, wide_prefix] : places) {
    const std::string target = prefix + "savedata.dat";
    // New files as ReplaceWholeFile names them, left by a save cut short.
    WriteFileBytes(prefix + "savedata.dat.pelora-unfinished-Xq3bZ9", "torn");
    WriteFileBytes(prefix + "savedata.dat.pelora-unfinished-000000", "");
    // What a save never makes: a player's copies, the old form of the name
    // (indistinguishable from them), other lengths, other characters,
    // another name, a folder, a read-only file, and the record itself.
    const std::vector<std::string> kept = {
        "savedata.dat", "savedata.dat.backup", "savedata.dat.old123", "savedata.dat.bak",
        "savedata.dat.Xq3bZ9", "savedata.dat.pelora-unfinished-Xq3bZ",
        "savedata.dat.pelora-unfinished-Xq3bZ9a", "savedata.dat.pelora-unfinished-Xq3-Z9",
        "other.dat.pelora-unfinished-Xq3bZ9", "savedata.dat.pelora-unfinished-FOLDER",
        "savedata.dat.pelora-unfinished-rdonly"};
    for (const std::string& name : kept) {
      if (!name.ends_with("FOLDER")) WriteFileBytes(prefix + name, "keep");
    }
    fs::create_directory(wide_prefix + L"savedata.dat.pelora-unfinished-FOLDER");
    const std::wstring read_only = wide_prefix + L"savedata.dat.pelora-unfinished-rdonly";
    ASSERT_TRUE(SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY));

    EXPECT_EQ(RemoveLeftoverReplacements(target.c_str()), 2) << target;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(wide_prefix.empty() ? L"." : wide_prefix)) {
      if (entry.path().filename() == L"\x30DA\x30ED") continue;
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << target;
    SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  EXPECT_EQ(RemoveLeftoverReplacements("no such folder/savedata.dat"), 0);
}

struct FilePlacesOnWindows : testing::Test {
  ScratchDir dir;
  ~FilePlacesOnWindows() override { SetFilePlaces(FilePlaces{}); }
};

TEST_F(FilePlacesOnWindows, AFolderWithPicturesKeepsEverythingInIt) {
  fs::create_directory("picture");
  const FileFacts facts = SettleFilePlaces("test");
  EXPECT_TRUE(facts.working_dir_has_pictures);
  EXPECT_EQ(CurrentFilePlaces().file_case, FileCase::kWorkingDirectory);
  EXPECT_EQ(UserFilePath("savedata.dat"), "savedata.dat");
  EXPECT_EQ(PicturePath("picture/back++.png"), "picture/back++.png");
  // The folder as Windows names it, for the log: a drive, not a POSIX path.
  ASSERT_GE(facts.working_dir.size(), 3u);
  EXPECT_EQ(facts.working_dir.substr(1, 2), ":\\") << facts.working_dir;
}

TEST_F(FilePlacesOnWindows, NoPicturesAnywhereKeepsTheFilesInTheWorkingDirectory) {
  // The test program's folder holds no picture/ either.
  const FileFacts facts = SettleFilePlaces("test");
  ASSERT_FALSE(facts.installed_data.empty());
  EXPECT_FALSE(facts.installed_pictures) << facts.installed_data;
  EXPECT_EQ(CurrentFilePlaces().file_case, FileCase::kNoPictures);
  EXPECT_EQ(UserFilePath("savedata.dat"), "savedata.dat");
}

}  // namespace
