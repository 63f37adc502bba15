// pelora --record: the kit writes what the frame reads, frame by frame, and
// the recording replays to the same rows. Run here on the headless kit; the
// window test records a game played in the real window.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game.h"
#include "headless.h"
#include "kit_record.h"
#include "recording.h"
#include "core/single_instance.h"
#include "replay_rows.h"
#include "replay_script.h"
#include "test_support.h"

namespace {

const std::string kData = PELORA_SOURCE_DIR "/tests/data/";

// Runs the frames through the game; the rows it would print, and the
// recording's text when record_to is given.
std::string PlayFrames(const std::vector<ScriptFrame>& frames,
                const char* record_to = nullptr) {
  if (record_to != nullptr) {
    EXPECT_EQ(StartMouseRecording(record_to, "# test\n"), 0);
  }
  HeadlessSetScript(frames, "");
  std::string rows;
  GameWatcher watcher;
  watcher.context = &rows;
  watcher.frame_done = [](const Game& game, void* context) {
    char row[kReplayRowMax];
    static_cast<std::string*>(context)->append(
        row, FormatReplayRow(HeadlessFrameNumber(), game, row));
  };
  EXPECT_EQ(RunGame(&watcher), 0);
  return rows;
}

TEST(Recording, AWholeGameReplaysToTheSameRows) {
  ScratchDir dir;
  CopyGamePictures();
  // Catch, charge, a release seen only by the last reading, wind-up with
  // aiming, flight, landing, restart and crush, from the recorded game.
  const std::vector<ScriptFrame> played =
      ParseOk(ReadFileBytes(kData + "recorded_game.script"));
  const std::string rows = PlayFrames(played, "game.rec");
  const std::string saved = ReadFileBytes("savedata.dat");
  ASSERT_EQ(saved.size(), 12u) << "the game landed";

  const std::string recording = ReadFileBytes("game.rec");
  ASSERT_TRUE(recording.starts_with("# test\n"));
  const std::vector<ScriptFrame> recorded = ParseOk(recording);
  ASSERT_EQ(recorded.size(), played.size()) << "a line per frame";
  EXPECT_TRUE(recorded == played) << "its one-reading lines come back as they were";
  std::remove("savedata.dat");
  EXPECT_EQ(PlayFrames(recorded), rows);
  EXPECT_EQ(ReadFileBytes("savedata.dat"), saved);
}

// The frame reads the buttons three times, whatever the phase; the rules
// use the second and third only while holding.
TEST(Recording, KeepsTheFramesThreeReadings) {
  ScratchDir dir;
  // Start, fall to 340, catch, hold two frames, then release readings that
  // bounce: the left press's reading, the hold's reading and its second look.
  std::string script = "1 1 1/0/1\n";
  for (int i = 0; i < 32; ++i) script += "0 0 0\n";
  script +=
      "2 2 1\n"        // catch at 340
      "3 3 1/1/0\n"    // holding: charged by the second reading
      "4 4 1/0/1\n"    // released, then down again: nothing changes
      "5 5 0/0/4\n"    // up twice, down at the third look: still holding
      "6 6 0\n"        // up in both readings: the wind-up starts
      "7 7 0/4/4\n";   // winding up: the later readings go unused
  const std::vector<ScriptFrame> played = ParseOk(script);
  const std::string rows = PlayFrames(played, "game.rec");
  const std::string recording = ReadFileBytes("game.rec");
  EXPECT_EQ(PlayFrames(ParseOk(recording)), rows);
  const std::vector<std::string> lines = Lines(recording);
  ASSERT_EQ(lines.size(), 1 + played.size());
  EXPECT_EQ(lines[1], "1 1 1/0/1") << "unused outside Holding, still kept";
  EXPECT_EQ(lines[2], "0 0 0") << "readings that agree print short";
  EXPECT_EQ(lines[34], "2 2 1");
  EXPECT_EQ(lines[35], "3 3 1/1/0");
  EXPECT_EQ(lines[36], "4 4 1/0/1");
  EXPECT_EQ(lines[37], "5 5 0/0/4");
  EXPECT_EQ(lines[38], "6 6 0");
  EXPECT_EQ(lines[39], "7 7 0/4") << "a repeated last reading prints once";
}

TEST(Recording, HeaderGivesBackTheRecordAsItWasAtStartUp) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: no savedata.dat
    std::size_t size;
    std::string expected;  // the 12 bytes the game loads
  };
  const std::string start_values("\x00\x90\x17\xC6\x00\x90\x17\xC6\x00\x90\x17\xC6", 12);
  const Case cases[] = {
      {"a record", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\xFF", 12,
       std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\xFF", 12)},
      {"a short file", "\x11\x22", 2, "\x11\x22" + start_values.substr(2)},
      {"an empty file", "", 0, start_values},
      {"no file", nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    if (c.file != nullptr) WriteFileBytes("savedata.dat", std::string(c.file, c.size));
    const std::string header = RecordingHeader();
    EXPECT_NE(header.find("# version: "), std::string::npos) << header;
    EXPECT_NE(header.find("# date: 20"), std::string::npos) << header;
    EXPECT_TRUE(ParseOk(header).empty()) << c.name << ": comments only";
    bool exists = true;
    unsigned char bytes[12] = {};
    std::string error;
    ASSERT_TRUE(FindSavedataInHeader(header, &exists, bytes, &error))
        << c.name << ": " << error;
    EXPECT_EQ(exists, c.file != nullptr) << c.name;
    if (exists) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 12), c.expected)
          << c.name;
    }
  }
}

TEST(Recording, AHeaderWithoutItsSavedataLineIsRefused) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"no header", "0 0 0\n"},
      {"after the first frame", "0 0 0\n# savedata.dat: none\n"},
      {"eleven bytes", "# savedata.dat: 00 01 02 03 04 05 06 07 08 09 0a\n"},
      {"not hex", "# savedata.dat: 00 01 02 03 04 05 06 07 08 09 0a zz\n"},
      {"no spaces", "# savedata.dat: 000102030405060708090a0b\n"},
  };
  for (const Case& c : cases) {
    bool exists = false;
    unsigned char bytes[12];
    std::string error;
    EXPECT_FALSE(FindSavedataInHeader(c.text, &exists, bytes, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(Recording, AFileThatCannotBeWrittenIsRefusedAtOnce) {
  ScratchDir dir;
  errno = 0;
  EXPECT_EQ(OpenMouseRecording("no-such-folder/game.rec"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(StartMouseRecording("/dev/full", "# h\n"), -1) << "the header";
  EXPECT_EQ(errno, ENOSPC);
}

// The game itself: before any window, so even without a display.
TEST(Recording, TheGameRefusesAnUnwritableFileWithStatusTwo) {
  for (const char* file : {"no-such-folder/game.rec", "."}) {
    ScratchDir dir;
    const RunResult run = RunProgram(PELORA_BINARY_DIR "/pelora", {"--record", file});
    EXPECT_EQ(run.status, 2) << file;
    EXPECT_TRUE(run.err.starts_with("pelora: ")) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_FALSE(std::ifstream("Log.txt").good()) << "the kit never started";
  }
  // No FILE at all is a bad command line: the error, then the usage.
  ScratchDir dir;
  const RunResult run = RunProgram(PELORA_BINARY_DIR "/pelora", {"--record"});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("pelora: --record needs a FILE\nusage: ")) << run.err;
  EXPECT_FALSE(std::ifstream("Log.txt").good()) << "the kit never started";
}

// A second copy started while the first runs (and records) is refused by
// the one-copy lock; the first copy's recording must come through whole,
// and a FILE the refused copy would have made is not left behind.
TEST(Recording, ARefusedSecondCopyLeavesTheFirstCopysRecordingWhole) {
  ScratchDir dir;
#ifdef _WIN32
  OneCopyLock first = AcquireOneCopyLock("Pelora", nullptr, nullptr);
#else
  // A lock folder of the test's own, away from any other copy of the game.
  const std::string runtime = dir.path + "/run";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  const SetEnv runtime_env("XDG_RUNTIME_DIR", runtime);
  OneCopyLock first = AcquireOneCopyLock("Pelora", runtime.c_str(), nullptr);
#endif
  ASSERT_EQ(first.result, OneCopyResult::kAcquired) << first.path;
  const std::string recording = "# the first copy's recording\n300 200 1\n300 200 0\n";
  WriteFileBytes("game.rec", recording);
  RunResult run = RunProgram(PELORA_BINARY_DIR "/pelora", {"--record", "game.rec"});
  EXPECT_EQ(run.status, 255) << run.err;
  EXPECT_EQ(ReadFileBytes("game.rec"), recording);
  run = RunProgram(PELORA_BINARY_DIR "/pelora", {"--record", "new.rec"});
  EXPECT_EQ(run.status, 255) << run.err;
  EXPECT_FALSE(std::ifstream("new.rec").good()) << "made by a copy that never ran";
  ReleaseOneCopyLock(first);
}

#ifndef _WIN32
// Installed and started away from picture/, the game loads the per-user
// savedata.dat: the header must give those bytes, or the recording replays
// from another record. The real window, so only with a display.
TEST(Recording, AnInstalledGameRecordsTheRecordItLoads) {
  if (std::getenv("DISPLAY") == nullptr) {
    GTEST_SKIP() << "no X display (DISPLAY unset): run under xvfb-run";
  }
  ScratchDir dir;
  ASSERT_TRUE(InstallBuildInto(dir.path + "/prefix"));
  const std::string data_home = dir.path + "/data";
  const std::string runtime = dir.path + "/run";
  const std::string elsewhere = dir.path + "/elsewhere";
  for (const std::string& folder : {data_home, data_home + "/pelora", runtime, elsewhere}) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
  }
  const std::string record("\x00\x90\x17\xC6\x98\x31\x8A\xC6\x00\x90\x17\xC6", 12);
  WriteFileBytes(data_home + "/pelora/savedata.dat", record);
  const SetEnv data_env("XDG_DATA_HOME", data_home);
  const SetEnv runtime_env("XDG_RUNTIME_DIR", runtime);
  const std::string game = dir.path + "/prefix/" PELORA_INSTALL_BINDIR "/pelora";
  const std::string recording = elsewhere + "/game.rec";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(elsewhere.c_str()) != 0) _exit(127);
    execl(game.c_str(), game.c_str(), "--record", "game.rec", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The header is complete once its savedata.dat line has its newline.
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    text = ReadFileBytes(recording);
    const std::size_t line = text.find("# savedata.dat: ");
    if (line != std::string::npos && text.find('\n', line) != std::string::npos) break;
    if (waitpid(pid, nullptr, WNOHANG) == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  bool exists = false;
  unsigned char bytes[12] = {};
  std::string error;
  ASSERT_TRUE(FindSavedataInHeader(text, &exists, bytes, &error)) << error << "\n" << text;
  EXPECT_TRUE(exists) << text;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 12), record) << text;
  EXPECT_FALSE(std::ifstream(elsewhere + "/savedata.dat").good());
}

#endif

}  // namespace
