/*
 * These tests drive SaveHighScore and LoadHighScore through real files and compare raw bytes,
 * because the record may hold NaN patterns that float comparison cannot match. Each test first
 * makes a ScratchDir, and the relative names used after it, such as savedata.dat and Log.txt,
 * belong to that folder. Expected contents are built from 32-bit patterns written low byte first.
 * Saves that must fail or be killed run in a forked child, so that lowered limits, signal settings
 * and dropped capabilities end with it, while the files it leaves are examined by the parent.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "high_score.h"
#include "kit_log.h"
#include "test_support.h"

namespace {

// Taking ints lets a test write bytes above 127, such as 0x90, without a narrowing error in the
// braces; the cast then keeps the low eight bits.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// A 32-bit pattern as the file holds it, low byte first.
std::string Le(std::uint32_t bits) {
  // Le(0xC6179000) gives 00 90 17 C6. The top byte needs no mask, since shifting an unsigned
  // 32-bit value right by 24 leaves at most 255.
  return Bytes({static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                static_cast<int>((bits >> 16) & 0xFF), static_cast<int>(bits >> 24)});
}

// Copies the bits unchanged, so NaN payloads and the sign of -0 can be compared exactly, which ==
// on floats cannot do.
std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// -9700.0, the start value of every element.
const std::string kStart = Bytes({0x00, 0x90, 0x17, 0xC6});
// Must stay below kStart: globals in one source file are initialised in the order of their
// definitions.
const std::string kStartFile = kStart + kStart + kStart;

// Builds the file image field by field in file order, so the expectation depends on neither the
// host's byte order nor the struct's padding.
std::string ImageOf(const HighScoreRecord& record) {
  return Le(Bits(record.reserved_first)) + Le(Bits(record.best_x)) +
         Le(Bits(record.reserved_last));
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened looks the same as an empty one, so a test expecting names fails
  // while one expecting none would pass.
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order. Sorting allows a direct comparison, but expected lists must be
  // sorted too; capitals come first, so Log.txt precedes savedata.dat.
  std::sort(names.begin(), names.end());
  return names;
}

int FileMode(const std::string& path) {
  struct stat info;
  // stat follows symlinks, so a link reports its target's mode. The mask drops the file type bits,
  // and -1 stands for a path that cannot be examined.
  return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// Runs body in a child process; true when it came back normally, as the
// game must after a failed save.
bool RunInChild(const std::function<void()>& body) {
  // The child gets a copy of the process: limits, signal handling and capabilities changed in body
  // do not reach the test runner, but changes to files do.
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    body();
    // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
    // which would otherwise print pending test output twice.
    _exit(0);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // Death by a signal fails WIFEXITED, and a set-up step that gave up with _exit(2) fails the
  // status check, so both count as not having come back.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Takes away root's power to ignore permission bits, so that read-only is
// read-only in CI too; changes nothing for an ordinary user.
void DropPermissionOverride() {
  // Process id 0 means the caller. Version 3 of this interface spreads the capability bits over
  // two 32-bit words, hence the array of two below.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  // Giving up ends the whole process, so this function belongs inside RunInChild, where status 2
  // turns into false.
  if (syscall(SYS_capget, &header, data) != 0) _exit(2);
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    // The number picks the word and the bit: CAP_FOWNER is 3, so it is bit 8 of data[0]. Clearing
    // it in all three sets takes it away for good in this process.
    const std::uint32_t bit = 1u << (cap % 32);
    data[cap / 32].effective &= ~bit;
    data[cap / 32].permitted &= ~bit;
    data[cap / 32].inheritable &= ~bit;
  }
  if (syscall(SYS_capset, &header, data) != 0) _exit(2);
}

int CountLines(const std::string& text) {
  // Counts line ends, so a last line without its newline is not counted.
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST(HighScoreSave, WritesTwelveLittleEndianBytesAndReadsThemBack) {
  struct Case {
    const char* name;
    std::optional<std::string> existing;
    HighScoreRecord record;
    std::string expected;
  };
  // A default record holds the start value in all three elements, which is why {} is expected to
  // give kStartFile. In the second case -10000.0f is the pattern 0xC61C4000, stored as 00 40 1C
  // C6.
  const Case cases[] = {
      {"first save in an empty folder", std::nullopt, {}, kStartFile},
      {"record at -10000", kStartFile, {-9700.0f, -10000.0f, -9700.0f},
       kStart + Bytes({0x00, 0x40, 0x1C, 0xC6}) + kStart},
      {"longer file cut to 12 bytes", kStartFile + Bytes({0xAB}), {}, kStartFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // The log is created in the current folder, so it is opened after ScratchDir and shows up in
    // the folder listing below.
    KitLogOpen();
    if (c.existing) WriteFileBytes("savedata.dat", *c.existing);
    SaveHighScore(c.record);
    EXPECT_EQ(ReadFileBytes("savedata.dat"), c.expected);
    EXPECT_EQ(FolderEntries("."), (std::vector<std::string>{"Log.txt", "savedata.dat"}));
    // Zeros differ from every expected element, so a load that changed nothing would be noticed.
    HighScoreRecord loaded{0.0f, 0.0f, 0.0f};
    LoadHighScore(loaded);
    EXPECT_EQ(ImageOf(loaded), c.expected);
    KitLogClose();
    EXPECT_EQ(ReadFileBytes("Log.txt"), "") << "a good save logs nothing";
  }
}

TEST(HighScoreLoad, FileReplacesOnlyTheLeadingBytesItHolds) {
  const std::string twelve = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::string expected;
  };
  // With 6 bytes the file's 5 and 6 replace the low half of best_x and the start value's 17 C6
  // stays above them, giving the pattern 0xC6170605. That is a finite number, so it is kept.
  const Case cases[] = {
      {"no file", std::nullopt, kStartFile},
      {"0 bytes", "", kStartFile},
      {"4 bytes", Le(Bits(1.5f)), Le(Bits(1.5f)) + kStart + kStart},
      {"6 bytes, best_x half replaced", twelve.substr(0, 6),
       twelve.substr(0, 6) + Bytes({0x17, 0xC6}) + kStart},
      {"12 bytes", twelve, twelve},
      {"13 bytes", twelve + Bytes({0xEE}), twelve},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    if (c.file) WriteFileBytes("savedata.dat", *c.file);
    // None of these is a start value: a load that finds no file must still reset the record
    // instead of leaving it as it was.
    HighScoreRecord record{1.0f, 2.0f, 3.0f};
    LoadHighScore(record);
    EXPECT_EQ(ImageOf(record), c.expected);
  }
}

// The reserved elements carry any bit pattern; best_x only a finite number,
// however large: a NaN could never be beaten and an infinity shows as "inf".
TEST(HighScoreRoundTrip, KeepsEveryBitPatternButANonFiniteBest) {
  struct Case {
    const char* name;
    std::uint32_t bits;
    bool finite;
  };
  const Case cases[] = {
      {"signalling NaN", 0x7F800001u, false},
      {"quiet NaN with payload", 0x7FC12345u, false},
      {"negative NaN", 0xFFFFFFFFu, false},
      {"+infinity", 0x7F800000u, false},
      {"-infinity", 0xFF800000u, false},
      {"-0", 0x80000000u, true},
      {"smallest denormal", 0x00000001u, true},
      {"right of the thrower", Bits(450.0f), true},
      {"largest finite", 0x7F7FFFFFu, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    KitLogOpen();
    // The same pattern goes into all three elements, so one file shows both that the reserved ones
    // pass through and how best_x is treated.
    const std::string file = Le(c.bits) + Le(c.bits) + Le(c.bits);
    WriteFileBytes("savedata.dat", file);
    HighScoreRecord record;
    LoadHighScore(record);
    KitLogClose();
    // A non-finite best falls back to the start value -9700.0f, and only that replacement is
    // logged, with one line.
    const std::uint32_t best = c.finite ? c.bits : Bits(-9700.0f);
    EXPECT_EQ(Bits(record.reserved_first), c.bits);
    EXPECT_EQ(Bits(record.best_x), best);
    EXPECT_EQ(Bits(record.reserved_last), c.bits);
    const std::string log = ReadFileBytes("Log.txt");
    EXPECT_EQ(CountLines(log), c.finite ? 0 : 1) << log;
    SaveHighScore(record);
    // The save writes the replaced best, so the file is repaired while the reserved patterns go
    // back unchanged.
    EXPECT_EQ(ReadFileBytes("savedata.dat"), Le(c.bits) + Le(best) + Le(c.bits));
  }
}

// A save cut short between making its new file and renaming it leaves
// savedata.dat.pelora-unfinished-XXXXXX; the next start removes those, and
// only those: a player's own copies beside the record stay.
TEST(HighScoreLoad, RemovesTheNewFilesOfInterruptedSavesAndNothingElse) {
  ScratchDir dir;
  KitLogOpen();
  WriteFileBytes("savedata.dat", kStartFile);
  // Both endings have six letters or digits, the form the clean-up accepts. These two files are
  // the ones that must go.
  for (const char* name : {"savedata.dat.pelora-unfinished-Ab3xY9",
                           "savedata.dat.pelora-unfinished-000000"}) {
    WriteFileBytes(name, "torn");
  }
  std::vector<std::string> kept_files = {
      "savedata.dat.backup",  // a player's copies
      "savedata.dat.old123",
      "savedata.dat.bak",
      "savedata.dat.Ab3xY9",  // the old form: cannot be told from a player's
      "savedata.dat.pelora-unfinished-Ab3xY",    // five letters
      "savedata.dat.pelora-unfinished-Ab3xY9z",  // seven
      "savedata.dat.pelora-unfinished-Ab-xY9",   // not a letter or digit
      "savedata.dat.pelora-unfinishedAb3xY9",
      "savedata.datpelora-unfinished-Ab3xY9",
      "other.dat.pelora-unfinished-Ab3xY9",
  };
  for (const std::string& name : kept_files) WriteFileBytes(name, "keep");
  if (geteuid() == 0) {  // only root can give a file away
    // The name fits the pattern exactly, so only the foreign owner can be the reason for keeping
    // this file.
    WriteFileBytes("savedata.dat.pelora-unfinished-Other1", "someone else's");
    ASSERT_EQ(chown("savedata.dat.pelora-unfinished-Other1", 12345, 12345), 0);
    kept_files.push_back("savedata.dat.pelora-unfinished-Other1");
  }
  // The folder and the link below also have valid six-character endings. They must stay because
  // they are not regular files.
  ASSERT_EQ(mkdir("savedata.dat.pelora-unfinished-Folder", 0755), 0);
  ASSERT_EQ(symlink("savedata.dat", "savedata.dat.pelora-unfinished-Link00"), 0);
  HighScoreRecord record;
  LoadHighScore(record);
  KitLogClose();
  // The expected listing names everything but the two torn files, so it catches both a leftover
  // and a file removed by mistake.
  std::vector<std::string> expected = kept_files;
  for (const char* name : {"Log.txt", "savedata.dat", "savedata.dat.pelora-unfinished-Folder",
                           "savedata.dat.pelora-unfinished-Link00"}) {
    expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderEntries("."), expected);
  for (const std::string& name : kept_files) {
    // This file was written with other text and checked by name in the listing, so the content
    // check passes over it.
    if (name.find("Other1") != std::string::npos) continue;
    EXPECT_EQ(ReadFileBytes(name), "keep") << name;
  }
  const std::string log = ReadFileBytes("Log.txt");
  EXPECT_EQ(CountLines(log), 1) << log;
  // Both removals share one line that carries their count, instead of a line for each file.
  EXPECT_NE(log.find("removed 2"), std::string::npos) << log;
}

// The save's own new file is one the clean-up knows: a save killed before
// its rename is cleared away at the next start.
TEST(HighScoreLoad, RemovesWhatASaveKilledBeforeItsRenameLeft) {
  ScratchDir dir;
  const std::string old = Le(Bits(1.0f)) + Le(Bits(-12000.0f)) + Le(Bits(2.0f));
  WriteFileBytes("savedata.dat", old);
  WriteFileBytes("savedata.dat.backup", "mine");
  const bool went_on = RunInChild([] {
    // No byte can be written: the save stops with its new file made.
    signal(SIGXFSZ, SIG_DFL);
    // Zero for both the soft and the hard limit makes the first written byte raise SIGXFSZ, whose
    // default action kills the child before any rename.
    rlimit limit{0, 0};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    SaveHighScore({-9700.0f, -20000.0f, -9700.0f});
  });
  EXPECT_FALSE(went_on) << "killed by SIGXFSZ at its first write";
  std::vector<std::string> left = FolderEntries(".");
  // Proves that the killed save did leave its new file. Without this the clean-up check below
  // could pass with nothing to clean.
  ASSERT_EQ(left.size(), 3u) << "the record, the backup and the new file";
  HighScoreRecord record;
  LoadHighScore(record);
  EXPECT_EQ(FolderEntries("."), (std::vector<std::string>{"savedata.dat", "savedata.dat.backup"}));
  EXPECT_EQ(ReadFileBytes("savedata.dat"), old);
  EXPECT_EQ(ReadFileBytes("savedata.dat.backup"), "mine");
}

TEST(HighScoreRoundTrip, CarriesTheReservedElements) {
  ScratchDir dir;
  const std::string first = Le(Bits(12.5f));
  // A quiet NaN with a payload: it survives only if load and save copy the bits, and the final
  // comparison is on bytes for the same reason.
  const std::string last = Le(0x7FC00ABCu);
  WriteFileBytes("savedata.dat", first + kStart + last);
  HighScoreRecord record;
  LoadHighScore(record);
  record.best_x = -12345.5f;
  SaveHighScore(record);
  EXPECT_EQ(ReadFileBytes("savedata.dat"), first + Le(Bits(-12345.5f)) + last);
}

TEST(HighScoreSave, FailedWriteLeavesTheOldFileByteForByte) {
  struct Case {
    const char* name;
    rlim_t size_limit;
  };
  // The record takes 12 bytes, so a limit of 6 lets half of it through before the error. A save
  // that trusted a short write would put a torn file in place.
  const Case cases[] = {
      {"no byte can be written", 0},
      {"short write, then failure", 6},
  };
  const std::string old = Le(Bits(7.0f)) + Le(Bits(-15000.0f)) + Le(Bits(8.0f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFileBytes("savedata.dat", old);
    ASSERT_EQ(chmod("savedata.dat", 0640), 0);
    const bool went_on = RunInChild([&] {
      // Writes past the limit fail with EFBIG instead of killing the child.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      if (getrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
      // Only the soft limit is lowered and the hard one stays as read. With SIGXFSZ ignored, the
      // save sees an error code it has to handle.
      limit.rlim_cur = c.size_limit;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
      SaveHighScore({-9700.0f, -20000.0f, -9700.0f});
    });
    EXPECT_TRUE(went_on);
    EXPECT_EQ(ReadFileBytes("savedata.dat"), old);
    EXPECT_EQ(FileMode("savedata.dat"), 0640);
    // A save that fails but goes on must also remove its own new file; nothing is left for the
    // next start to clear.
    EXPECT_EQ(FolderEntries("."), std::vector<std::string>{"savedata.dat"});
  }
}

TEST(HighScoreSave, ReadOnlyFileOrFolderIsLeftAloneWithOneLogLine) {
  struct Case {
    const char* name;
    int file_mode;  // -1: no file
    int folder_mode;
  };
  // Replacing a file by rename needs write permission on the folder, not on the file. The first
  // case therefore checks that a 0444 file is respected even though the folder would allow the
  // rename.
  const Case cases[] = {
      {"read-only file", 0444, 0755},
      {"read-only folder holding the file", 0644, 0555},
      {"read-only folder without the file", -1, 0555},
  };
  const std::string old = Le(Bits(1.0f)) + Le(Bits(-11000.0f)) + Le(Bits(2.0f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // The log must exist before the folder loses its write permission, since no file can be
    // created in it afterwards. The child then writes through the log it inherited.
    KitLogOpen();
    std::vector<std::string> entries{"Log.txt"};
    if (c.file_mode >= 0) {
      WriteFileBytes("savedata.dat", old);
      ASSERT_EQ(chmod("savedata.dat", static_cast<mode_t>(c.file_mode)), 0);
      entries.push_back("savedata.dat");
    }
    ASSERT_EQ(chmod(".", static_cast<mode_t>(c.folder_mode)), 0);
    const bool went_on = RunInChild([] {
      DropPermissionOverride();
      SaveHighScore({-9700.0f, -30000.0f, -9700.0f});
    });
    // Entries can be created or removed in the folder again only after this, so it comes before
    // the checks that might end the test.
    ASSERT_EQ(chmod(".", 0755), 0);
    KitLogClose();
    EXPECT_TRUE(went_on);
    EXPECT_EQ(FolderEntries("."), entries);
    if (c.file_mode >= 0) {
      EXPECT_EQ(ReadFileBytes("savedata.dat"), old);
      EXPECT_EQ(FileMode("savedata.dat"), c.file_mode);
    }
    const std::string log = ReadFileBytes("Log.txt");
    EXPECT_EQ(CountLines(log), 1) << log;
    EXPECT_NE(log.find("savedata.dat"), std::string::npos) << log;
  }
}

TEST(HighScoreSave, SymlinkedFileStaysALinkAndItsTargetIsReplaced) {
  struct Case {
    const char* name;
    std::optional<std::string> target;
    bool absolute = false;  // the link names its target from /
    bool chained = false;   // savedata.dat -> store/link.dat -> best.dat
  };
  const Case cases[] = {
      {"link to a saved file", kStartFile},
      {"link to a file not written yet", std::nullopt},
      {"absolute link", kStartFile, true},
      {"link to a link beside the file", kStartFile, false, true},
  };
  const HighScoreRecord record{-9700.0f, -10000.0f, -9700.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ASSERT_EQ(mkdir("store", 0755), 0);
    if (c.target) WriteFileBytes("store/best.dat", *c.target);
    // A relative link is resolved from the folder that holds the link. This one sits in the
    // scratch folder, so its target carries the store/ prefix.
    std::string link = c.absolute ? dir.path + "/store/best.dat" : "store/best.dat";
    if (c.chained) {
      // This link lies inside store, so best.dat means store/best.dat. Resolving it from the
      // current folder would create a stray best.dat there, which the listing below would show.
      ASSERT_EQ(symlink("best.dat", "store/link.dat"), 0);
      link = "store/link.dat";
    }
    ASSERT_EQ(symlink(link.c_str(), "savedata.dat"), 0);
    // What an interrupted save of the linked file leaves goes at start-up.
    WriteFileBytes("store/best.dat.pelora-unfinished-Ab3xY9", "torn");
    HighScoreRecord loaded;
    LoadHighScore(loaded);
    SaveHighScore(record);
    // readlink adds no terminator. The zero-filled buffer, read one byte short of its size, always
    // ends in one.
    char read_back[256] = {};
    ASSERT_GT(readlink("savedata.dat", read_back, sizeof read_back - 1), 0) << "no longer a link";
    EXPECT_EQ(read_back, link);
    EXPECT_EQ(ReadFileBytes("store/best.dat"), ImageOf(record));
    EXPECT_EQ(FolderEntries("."), (std::vector<std::string>{"savedata.dat", "store"}));
    const std::vector<std::string> store =
        c.chained ? std::vector<std::string>{"best.dat", "link.dat"}
                  : std::vector<std::string>{"best.dat"};
    // The listing shows that the torn file beside the target was removed at load and that the save
    // left no new file of its own in store.
    EXPECT_EQ(FolderEntries("store"), store);
  }
}

TEST(HighScoreSave, NewFileGetsUsualModeAndReplacedFileKeepsItsOwn) {
  struct Case {
    const char* name;
    int existing_mode;  // -1: no file
    mode_t mask;
    int expected_mode;
  };
  // A new file gets 0666 less the umask: 022 gives 0644, 077 gives 0600. The existing 0664 file
  // would come out as 0644 if the umask were applied to it.
  const Case cases[] = {
      {"new file, umask 022", -1, 022, 0644},
      {"new file, umask 077", -1, 077, 0600},
      {"existing 0664 file", 0664, 022, 0664},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    if (c.existing_mode >= 0) {
      WriteFileBytes("savedata.dat", kStartFile);
      ASSERT_EQ(chmod("savedata.dat", static_cast<mode_t>(c.existing_mode)), 0);
    }
    // The umask belongs to the whole process, so the old one is put back straight after the save,
    // before a check can fail.
    const mode_t previous = umask(c.mask);
    SaveHighScore({});
    umask(previous);
    EXPECT_EQ(FileMode("savedata.dat"), c.expected_mode);
  }
}
