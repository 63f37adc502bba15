// pelora-replay run as a child process, as the tools that drive it run it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "codecs/png_decode.h"
#include "png_header.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs pelora-replay as a child process and judges it by what a caller can see: exit status,
// standard output, standard error and the files left behind. A test makes a ScratchDir, writes its
// script there by a relative name, and starts the tool through RunReplay, or by other means where
// it needs an address-space limit or an installed copy. Rows go to standard output and messages to
// standard error; a refusal exits with 2 and prints no row. Entries compares a folder's names as a
// set, so a stray file fails a test too.
const char kHeader[] =
    "frame\tphase\tfruit_x\tfruit_y\tvel_x\tvel_y\tpower\tcatch_rating\t"
    "catch_y\tarm_angle\taim_angle\twindup_frames\tcamera_x\tcamera_y\t"
    "landing_x\tcrushed\tbest_x\tleft_press_frames";
// The row of a frame in Ready with no button ever down: the start values.
const char kStartValues[] =
    "Ready\t300\t10\t0\t10\t0\t1\t0\t0\t0\t80\t0\t0\t0\t0\t-9700\t0";

RunResult RunReplay(const std::vector<std::string>& args,
                    const std::string& stdin_text = "") {
  return RunProgram(PELORA_BINARY_DIR "/pelora-replay", args, stdin_text);
}

// What the run left in the working directory, apart from the captures.
std::set<std::string> Entries(const std::string& folder = ".") {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != kCaptureDir) names.insert(name);
  }
  return names;
}

TEST(Replay, MalformedScriptStartsNothing) {
  struct Case {
    const char* name;
    const char* script;
    const char* line;  // as the message must name it
  };
  // 4294967296 is 2 to the 32nd and would turn into 0 if cut to 32 bits, so it must be refused,
  // not wrapped. In the last case a blank line, a comment, a frame and another blank line come
  // first, which makes the bad line number 5.
  const Case cases[] = {
      {"non-integer", "0 0 0\nzero 0 0\n", "line 2"},
      {"missing field", "0 0\n", "line 1"},
      {"extra field", "0 0 0 shot 1\n", "line 1"},
      {"bad fourth word", "0 0 0 snap\n", "line 1"},
      {"overflow", "0 0 0\n0 0 0\n0 4294967296 0\n", "line 3"},
      {"after blank and comment lines", "\n# x y b\n0 0 0\n\n0 0 1.0\n",
       "line 5"},
  };
  for (const Case& c : cases) {
    for (bool from_stdin : {false, true}) {
      ScratchDir dir;
      // A run that gets as far as starting recreates Log.txt, so its old text still being there
      // shows that the whole script was checked first, even where it opens with good frames.
      WriteFileBytes("Log.txt", "earlier run");
      WriteFileBytes("script.txt", c.script);
      const RunResult run = from_stdin
                                ? RunReplay({"--shots", "shots", "-"}, c.script)
                                : RunReplay({"--shots", "shots", "script.txt"});
      const std::string label =
          std::string(c.name) + (from_stdin ? ", standard input" : ", file");
      EXPECT_EQ(run.status, 2) << label;
      EXPECT_NE(run.err.find(c.line), std::string::npos)
          << label << ": " << run.err;
      EXPECT_EQ(run.out, "") << label;
      EXPECT_EQ(ReadFileBytes("Log.txt"), "earlier run") << label;
      EXPECT_EQ(Entries(), (std::set<std::string>{"Log.txt", "script.txt"}))
          << label << ": no savedata.dat, no shot folder";
    }
  }
}

#ifndef _WIN32  // fork, pipes and address-space limits

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, while Clang answers through __has_feature. The second check is
// nested because a preprocessor without __has_feature could not parse the call, even behind a
// defined() in the same condition.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// pelora-replay reading `lines` blank lines through a pipe, with at most
// `limit` bytes of address space; its exit status (-1 if it did not exit)
// and standard output.
std::pair<int, std::string> ReplayBlankLinesWithin(long long lines, rlim_t limit) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {-1, ""};
  const pid_t pid = fork();
  if (pid == 0) {
    // Output goes to files, so the parent can keep writing the script without having to drain a
    // second pipe.
    const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The limit is set after the fork and carries over the exec, so it binds the tool and not the
    // test.
    rlimit as{limit, limit};
    if (out < 0 || err < 0 || dup2(pipe_fds[0], 0) < 0 || dup2(out, 1) < 0 ||
        dup2(err, 2) < 0 || setrlimit(RLIMIT_AS, &as) != 0) {
      // _exit leaves without flushing the stdio buffers or running the exit handlers copied from
      // the test; 126 stands for failed setup, 127 below for a failed exec.
      _exit(126);
    }
    close(pipe_fds[0]);
    // Were the child's copy of the write end left open, its own reading would never reach the end
    // of the input.
    close(pipe_fds[1]);
    execl(PELORA_BINARY_DIR "/pelora-replay", "pelora-replay", "-",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's read end closed, writing to a child that has gone fails with EPIPE instead
  // of blocking on a full pipe.
  close(pipe_fds[0]);
  // A child that gives up early must not take the test with it.
  const auto previous = signal(SIGPIPE, SIG_IGN);
  const std::string chunk(1 << 16, '\n');
  // A pipe may take less than it is offered, so only what was written is counted off. 40 million
  // bytes come to 610 full chunks and a last one of 23040 when each write goes through whole.
  for (long long left = lines; left > 0;) {
    const std::size_t size = static_cast<std::size_t>(
        std::min<long long>(left, static_cast<long long>(chunk.size())));
    const ssize_t written = write(pipe_fds[1], chunk.data(), size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    left -= written;
  }
  // Closing the last write end is the end of input for the child; waiting for it before this would
  // hang both.
  close(pipe_fds[1]);
  signal(SIGPIPE, previous);
  int status = 0;
  waitpid(pid, &status, 0);
  // out.txt is read after the wait, when the child can add nothing more; a child killed by a
  // signal gives -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes("out.txt")};
}

// A script of blank lines is no frames, however many: read as a stream, it
// must not cost memory per line. 40 million of them through a pipe, in a
// quarter of a gigabyte of address space (the whole run needs far less).
TEST(Replay, MillionsOfBlankLinesRunNoFramesInBoundedMemory) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than any limit";
  }
  ScratchDir dir;
  // 256 shifted by 20 is 268435456 bytes. Keeping even 8 bytes for each of the 40 million lines
  // would take 320000000 and break the limit.
  const auto [status, out] = ReplayBlankLinesWithin(40'000'000, rlim_t{256} << 20);
  EXPECT_EQ(status, 0) << ReadFileBytes("err.txt");
  EXPECT_EQ(out, std::string(kHeader) + "\n");
}
#endif

TEST(Replay, UsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  // script.txt is a valid one-frame script that asks for a shot, so a refused run that had got
  // further would show a row, a log or a shot folder. In "--shots shots" the option takes the next
  // word as its folder, which leaves no script.
  const Case cases[] = {
      {"no arguments", {}},
      {"--shots without a folder", {"--shots"}},
      {"--shots without a script", {"--shots", "shots"}},
      {"empty shot folder", {"--shots", "", "script.txt"}},
      {"--shots twice", {"--shots", "a", "--shots", "b", "script.txt"}},
      {"two scripts", {"script.txt", "script.txt"}},
      {"unknown long option", {"--shot", "shots", "script.txt"}},
      {"unknown short option", {"-s", "script.txt"}},
      {"missing script", {"no-such-script.txt"}},
      {"script is a folder", {"."}},
      {"shot folder is a file", {"--shots", "script.txt", "script.txt"}},
      {"--force without --save-from-header", {"--force", "script.txt"}},
      {"no header to save from", {"--save-from-header", "script.txt"}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFileBytes("script.txt", "0 0 0 shot\n");
    const RunResult run = RunReplay(c.args);
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_NE(run.err, "") << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(Entries(), std::set<std::string>{"script.txt"}) << c.name;
  }
}

TEST(Replay, HeaderThenOneRowPerFrame) {
  // Only three of the seven lines are frames. Their pointer positions differ, two of them outside
  // the 640 by 480 picture, yet the rows match since no button is ever down.
  const std::string script =
      "# start values while nothing is clicked\n"
      "0 0 0\n"
      "\n"
      "   \t\r\n"
      "640 480 0\r\n"
      "-50 -60 0\n"
      "#1 1 1\n";
  for (bool from_stdin : {false, true}) {
    ScratchDir dir;
    WriteFileBytes("script.txt", script);
    const RunResult run =
        from_stdin ? RunReplay({"-"}, script) : RunReplay({"script.txt"});
    const char* label = from_stdin ? "standard input" : "file";
    EXPECT_EQ(run.status, 0) << label << ": " << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << label << ": header and three frames";
    EXPECT_EQ(lines[0], kHeader) << label;
    for (int frame = 1; frame <= 3; ++frame) {
      EXPECT_EQ(lines[frame], std::to_string(frame) + "\t" + kStartValues)
          << label << ", frame " << frame;
    }
    EXPECT_EQ(run.out.back(), '\n') << label;
  }
}

TEST(Replay, ScriptWithoutFramesStillStartsAndEnds) {
  ScratchDir dir;
  WriteFileBytes("Log.txt", "earlier run");
  WriteFileBytes("script.txt", "# nothing\n\n");
  const RunResult run = RunReplay({"script.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string(kHeader) + "\n");
  const std::string log = ReadFileBytes("Log.txt");
  EXPECT_FALSE(log.empty()) << "Log.txt is recreated and written";
  EXPECT_EQ(log.find("earlier run"), std::string::npos);
}

TEST(Replay, ShotsOnlyOfMarkedFrames) {
  ScratchDir dir;
  std::string script;
  // First, middle and last frame are marked: the pictures are numbered by frame, not by shot, and
  // padded to five digits.
  for (int frame = 1; frame <= 12; ++frame) {
    script +=
        frame == 1 || frame == 3 || frame == 12 ? "0 0 0 shot\n" : "0 0 0\n";
  }
  WriteFileBytes("script.txt", script);
  const RunResult run = RunReplay({"--shots", "out/shots", "script.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out).size(), 13u);
  const std::set<std::string> expected{"frame-00001.png", "frame-00003.png",
                                       "frame-00012.png"};
  ASSERT_TRUE(fs::is_directory("out/shots")) << "made with its parent";
  EXPECT_EQ(Entries("out/shots"), expected);
  for (const std::string& name : expected) {
    const std::string path = "out/shots/" + name;
    // Bit depth 8 with colour type 2 is RGB at 24 bits a pixel, without alpha. The decode after it
    // reads the pixel data too, which the header check does not reach.
    const PngHeader header = ReadPngHeader(ReadFileBytes(path));
    EXPECT_TRUE(header.valid) << name;
    EXPECT_EQ(header.width, 640u) << name;
    EXPECT_EQ(header.height, 480u) << name;
    EXPECT_EQ(header.bit_depth, 8) << name;
    EXPECT_EQ(header.colour_type, 2) << name;
    KitImage shot;
    std::string error;
    EXPECT_TRUE(DecodePngFile(path.c_str(), &shot, &error, nullptr))
        << name << ": " << error;
  }
}

TEST(Replay, MarkedFramesWithoutShotFolderWriteNoPicture) {
  ScratchDir dir;
  WriteFileBytes("script.txt", "0 0 0 shot\n1 1 0 shot\n");
  const RunResult run = RunReplay({"script.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out).size(), 3u);
  // The word shot is legal without --shots and has no effect; Log.txt is the only new file.
  EXPECT_EQ(Entries(), (std::set<std::string>{"Log.txt", "script.txt"}));
}

TEST(Replay, ShotThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
  ScratchDir dir;
  fs::create_directories("shots/frame-00001.png");  // in the way of the file
  WriteFileBytes("script.txt", "0 0 0 shot\n0 0 0 shot\n0 0 0\n");
  const RunResult run = RunReplay({"--shots", "shots", "script.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out).size(), 4u);
  EXPECT_NE(run.err.find("frame-00001.png"), std::string::npos) << run.err;
  EXPECT_NE(ReadFileBytes("Log.txt").find("frame-00001.png"),
            std::string::npos);
  // Frame 2 comes after the failure, so its picture shows that shots go on as well as rows.
  EXPECT_TRUE(fs::is_regular_file("shots/frame-00002.png"));
}

TEST(Replay, HelpAndVersionPrintAndExitZero) {
  ScratchDir dir;
  const RunResult help = RunReplay({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_NE(help.out.find("X Y BUTTONS[/B2[/B3]] [shot]"), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("savedata.dat"), std::string::npos) << help.out;
  const RunResult version = RunReplay({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("pelora-replay ")) << version.out;
  EXPECT_EQ(Entries(), std::set<std::string>{}) << "nothing run, nothing written";
}

TEST(Replay, SaveFromHeaderSetsUpTheRecordOrRefuses) {
  const std::string record("\x00\x90\x17\xC6\x98\x31\x8A\xC6\x00\x90\x17\xC6", 12);
  const std::string bytes_line =
      "# savedata.dat: 00 90 17 c6 98 31 8a c6 00 90 17 c6\n";
  struct Case {
    const char* name;
    std::string header;
    const char* existing;  // nullptr: no savedata.dat before the run
    bool force;
    int status;
    const char* after;  // savedata.dat after the run; nullptr: none
  };
  // "record" in the last column stands for the 12 bytes the header spells out, and "old" for an
  // untouched file. A file already there is refused without --force whichever way the header goes;
  // forced, "none" deletes it. --force does not excuse a broken line: two bytes instead of 12
  // still exit with 2.
  const Case cases[] = {
      {"bytes, no file", bytes_line, nullptr, false, 0, "record"},
      {"bytes over a file", bytes_line, "old", false, 2, "old"},
      {"bytes over a file, forced", bytes_line, "old", true, 0, "record"},
      {"none, no file", "# savedata.dat: none\n", nullptr, false, 0, nullptr},
      {"none over a file", "# savedata.dat: none\n", "old", false, 2, "old"},
      {"none over a file, forced", "# savedata.dat: none\n", "old", true, 0,
       nullptr},
      {"bad bytes", "# savedata.dat: 00 90\n", nullptr, true, 2, nullptr},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    if (c.existing != nullptr) WriteFileBytes("savedata.dat", c.existing);
    WriteFileBytes("game.rec", "# version: 1\n" + c.header + "0 0 0\n");
    std::vector<std::string> args{"--save-from-header", "game.rec"};
    if (c.force) args.insert(args.begin(), "--force");
    const RunResult run = RunReplay(args);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    // Two lines are the header and the single frame; that idle frame changes no record, so the
    // file afterwards is what the header set up.
    EXPECT_EQ(Lines(run.out).size(), c.status == 0 ? 2u : 0u) << c.name;
    const bool present = fs::exists("savedata.dat");
    EXPECT_EQ(present, c.after != nullptr) << c.name;
    if (present && c.after != nullptr) {
      EXPECT_EQ(ReadFileBytes("savedata.dat"),
                std::string(c.after) == "record" ? record : c.after)
          << c.name;
    }
  }
}

#ifndef _WIN32  // the install is made by the host's cmake
// Installed and started away from picture/, the tool draws with the
// installed pictures but keeps savedata.dat and Log.txt in its working
// folder: the player's own record and log, in the per-user folder, are
// never read, rewritten or recreated.
TEST(Replay, AnInstalledReplayNeverTouchesThePlayersOwnFiles) {
  ScratchDir dir;
  ASSERT_TRUE(InstallBuildInto(dir.path + "/prefix"));
  const std::string replay = dir.path + "/prefix/" PELORA_INSTALL_BINDIR "/pelora-replay";
  const std::string data_home = dir.path + "/data";
  const std::string own = data_home + "/pelora";
  fs::create_directories(own);
  // The player's record, best_x -12000: the recorded game lands beyond it.
  const std::string players("\x00\x90\x17\xC6\x00\x80\x3B\xC6\x00\x90\x17\xC6", 12);
  // The recorded game ends with best_x -17688.7969, farther than -12000, so a run that used this
  // file would have rewritten it.
  WriteFileBytes(own + "/savedata.dat", players);
  WriteFileBytes(own + "/Log.txt", "the player's last game\n");
  // Points the per-user folder into the scratch directory for the child, so the test can plant
  // files there and the real one stays out of it.
  const SetEnv data_env("XDG_DATA_HOME", data_home);
  const std::string game = ReadFileBytes(PELORA_SOURCE_DIR "/tests/data/recorded_game.script");
  WriteFileBytes("game.rec", "# savedata.dat: none\n" + game);

  for (const bool from_header : {false, true}) {
    SCOPED_TRACE(from_header ? "--save-from-header --force" : "plain");
    fs::remove_all("work");
    fs::create_directory("work");
    // Five bytes that the header's "none" must remove under --force; the 12 bytes found at the end
    // come from the landing.
    if (from_header) WriteFileBytes("work/savedata.dat", "stale");
    // The child inherits the working folder, so it is changed around the run alone; the checks and
    // the next pass use names relative to the scratch directory.
    fs::current_path("work");
    std::vector<std::string> args{"../game.rec"};
    if (from_header) args = {"--save-from-header", "--force", "../game.rec"};
    const RunResult run = RunProgram(replay, args);
    fs::current_path("..");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "the installed pictures were found";
    EXPECT_GT(Lines(run.out).size(), 100u);
    EXPECT_EQ(ReadFileBytes(own + "/savedata.dat"), players);
    EXPECT_EQ(ReadFileBytes(own + "/Log.txt"), "the player's last game\n");
    EXPECT_EQ(Entries(own), (std::set<std::string>{"Log.txt", "savedata.dat"}));
    EXPECT_EQ(ReadFileBytes("work/savedata.dat").size(), 12u) << "the landing's record";
    EXPECT_NE(ReadFileBytes("work/Log.txt").find("pictures from"), std::string::npos);
  }
}
#endif

TEST(Replay, WarnsWithoutAPictureFolderAndStillRuns) {
  ScratchDir dir;
  WriteFileBytes("script.txt", "0 0 0\n");
  RunResult run = RunReplay({"script.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Lines(run.out).size(), 2u);
  EXPECT_NE(run.err.find("pelora-replay: no pictures found in "), std::string::npos)
      << run.err;
  // The same script runs again with only the pictures added, so the silence on standard error is
  // due to them.
  CopyGamePictures();
  run = RunReplay({"script.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

}  // namespace
