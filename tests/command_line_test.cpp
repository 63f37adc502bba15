// pelora's command line.
#include "command_line.h"

#include "pelora_version.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Parsed {
  int status;
  GameOptions options;
  std::string err;
};

// Takes the arguments by value, because the program name is put in front of them to form an argv;
// the caller's table row stays as it was.
Parsed Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "pelora");
  Parsed parsed{};
  // A scratch file rather than a memory stream, which Windows lacks.
  std::FILE* err = std::tmpfile();
  if (err == nullptr) {
    // ADD_FAILURE, since the fatal assertions need a function returning void. The status returned
    // here is still 0, so this line is what fails the test.
    ADD_FAILURE() << "no scratch file for the messages";
    return parsed;
  }
  parsed.status = ParseCommandLine(static_cast<int>(args.size()), args.data(),
                                   parsed.options, err);
  // The parser leaves the stream at its end; without going back to the start the loop would read
  // nothing. C also requires a reposition between writing and reading one stream.
  std::rewind(err);
  char chunk[512];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, err)) > 0) parsed.err.append(chunk, got);
  // Closing a tmpfile stream also deletes the file.
  std::fclose(err);
  return parsed;
}

TEST(CommandLine, GoodOptions) {
  struct Case {
    std::vector<const char*> args;
    int scale;
    bool full_screen, help, version, mute;
  };
  const Case cases[] = {
      {{}, 1, false, false, false, false},
      {{"--scale", "1"}, 1, false, false, false, false},
      {{"--scale", "3"}, 3, false, false, false, false},
      {{"--scale=8"}, 8, false, false, false, false},
      {{"--fullscreen", "--scale", "2"}, 2, true, false, false, false},
      {{"--help"}, 1, false, true, false, false},
      {{"--version"}, 1, false, false, true, false},
      {{"--mute", "--scale", "2"}, 2, false, false, false, true},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const char* a : c.args) label += std::string(a) + " ";
    SCOPED_TRACE(label);
    const Parsed parsed = Parse(c.args);
    EXPECT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(parsed.options.scale, c.scale);
    EXPECT_EQ(parsed.options.full_screen, c.full_screen);
    EXPECT_EQ(parsed.options.show_help, c.help);
    EXPECT_EQ(parsed.options.show_version, c.version);
    EXPECT_EQ(parsed.options.mute, c.mute);
    // Accepted options must print nothing, --help and --version included: those only set their
    // flags here.
    EXPECT_EQ(parsed.err, "");
  }
}

// Each row must give status 2, its message as the whole first line, and the usage straight after
// it.
TEST(CommandLine, BadOptionsGiveOneLineAndTheUsage) {
  struct Case {
    std::vector<const char*> args;
    const char* first_line;
  };
  const Case cases[] = {
      {{"--scale", "0"}, "pelora: --scale takes a whole number from 1 to 8, not 0"},
      {{"--scale", "9"}, "pelora: --scale takes a whole number from 1 to 8, not 9"},
      {{"--scale", "2x"}, "pelora: --scale takes a whole number from 1 to 8, not 2x"},
      {{"--scale", "-1"}, "pelora: --scale takes a whole number from 1 to 8, not -1"},
      {{"--scale="}, "pelora: --scale takes a whole number from 1 to 8, not "},
      {{"--scale"}, "pelora: --scale needs a number"},
      {{"--full"}, "pelora: unknown option --full"},
      {{"--mute=1"}, "pelora: unknown option --mute=1"},
      {{"-h"}, "pelora: unknown option -h"},
      {{"picture"}, "pelora: unexpected argument picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_line);
    const Parsed parsed = Parse(c.args);
    EXPECT_EQ(parsed.status, 2);
    const std::size_t end = parsed.err.find('\n');
    // Fatal, because npos + 1 wraps to 0 and the usage check would then look at the start of the
    // text.
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(parsed.err.substr(0, end), c.first_line);
    // 14 is the length of "usage: pelora " with its final space.
    EXPECT_EQ(parsed.err.substr(end + 1, 14), "usage: pelora ");
  }
}

}  // namespace

namespace {

TEST(CommandLine, TheGameAnswersBeforeAnyWindowOpens) {
  // A named string rather than a temporary, since the table keeps only its c_str() pointer.
  const std::string kVersionLine = std::string("pelora ") + kPeloraVersion + "\n";
  ScratchDir dir;
  const std::string game = std::string(PELORA_BINARY_DIR) + "/pelora";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out_start;
    const char* err_start;
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: pelora ", ""},
      {{"--version"}, 0, kVersionLine.c_str(), ""},
      {{"--scale", "12"}, 2, "", "pelora: --scale takes"},
      {{"--bogus"}, 2, "", "pelora: unknown option --bogus\nusage: pelora "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const RunResult run = RunProgram(game, c.args);
    EXPECT_EQ(run.status, c.status);
    // rfind from position 0 can match only at the start, so this tests a prefix without searching
    // the rest. An empty expected start matches whatever was printed.
    EXPECT_EQ(run.out.rfind(c.out_start, 0), 0u) << run.out;
    EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
    EXPECT_FALSE(std::filesystem::exists("Log.txt")) << "the kit was started";
  }
}

}  // namespace
