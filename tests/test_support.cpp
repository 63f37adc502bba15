#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>

#ifndef _WIN32
extern char** environ;
#endif

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  previous = fs::current_path().string();
#ifdef _WIN32
  // No mkdtemp: a random name, taken only if create_directory made it.
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; path.empty(); ++attempt) {
    if (attempt == 100) std::abort();
    const fs::path candidate = fs::temp_directory_path() /
                               ("pelora-test-" + std::to_string(random() % 1000000000));
    std::error_code error;
    if (fs::create_directory(candidate, error)) path = candidate.string();
  }
#else
  std::string pattern = (fs::temp_directory_path() / "pelora-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path = pattern;
#endif
  fs::current_path(path);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  fs::current_path(previous, ignored);
  fs::remove_all(path, ignored);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void CopyGamePictures() {
  fs::copy(fs::path(PELORA_SOURCE_DIR) / "picture", "picture",
           fs::copy_options::recursive);
}

#ifdef _WIN32
namespace {

// One argument as the C runtime of the child splits its command line:
// spawn joins the arguments with spaces and quotes nothing itself.
std::string Quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// Runs program with its standard streams on the three files, by lending it
// this process's own descriptors 0 to 2 for the time of the run.
int SpawnWithStreams(const std::string& program, const std::vector<std::string>& args,
                     const std::string paths[3], bool* started) {
  std::vector<std::string> quoted{Quoted(program)};
  for (const std::string& arg : args) quoted.push_back(Quoted(arg));
  std::vector<const char*> argv;
  for (const std::string& arg : quoted) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  int saved[3];
  for (int fd = 0; fd < 3; ++fd) {
    const int flags = fd == 0 ? _O_RDONLY : _O_WRONLY | _O_CREAT | _O_TRUNC;
    const int file = _open(paths[fd].c_str(), flags | _O_BINARY, 0644);
    saved[fd] = _dup(fd);
    _dup2(file, fd);
    _close(file);
  }
  errno = 0;
  intptr_t status = _spawnv(_P_WAIT, program.c_str(), argv.data());
  const int spawn_error = errno;
  for (int fd = 0; fd < 3; ++fd) {
    _dup2(saved[fd], fd);
    _close(saved[fd]);
  }
  // -1 is also the exit code of a program ending with -1; only errno tells
  // a failed start.
  if (status == -1 && spawn_error != 0) {
    errno = spawn_error;
    *started = false;
    return -1;
  }
  *started = true;
  return static_cast<int>(status);
}

}  // namespace
#endif

RunResult RunProgram(const std::string& program,
                     const std::vector<std::string>& args,
                     const std::string& stdin_text) {
  fs::create_directories(kCaptureDir);
  const std::string in_path = std::string(kCaptureDir) + "/in";
  const std::string out_path = std::string(kCaptureDir) + "/out";
  const std::string err_path = std::string(kCaptureDir) + "/err";
  WriteFileBytes(in_path, stdin_text);
  RunResult result;
#ifdef _WIN32
  const std::string paths[3] = {in_path, out_path, err_path};
  // The full name: spawn would otherwise first try the bare name and leave
  // its failure in errno.
  std::string exe = program;
  if (fs::path(exe).extension() != ".exe") exe += ".exe";
  bool started = false;
  int status = -1;
  int start_error = 0;
  // Wine, on a loaded machine, now and then fails to start a process that
  // starts the next time; the program under test has not run yet, so a
  // second try hides nothing of it.
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    status = SpawnWithStreams(exe, args, paths, &started);
    if (!started) start_error = errno;
  }
  if (!started) {
    ADD_FAILURE() << "cannot start " << exe << ": " << std::strerror(start_error);
    return result;
  }
  // Windows has no signals: an exit status is all there is (255 for -1).
  result.status = status & 0xFF;
#else

  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr,
                                  argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program;
    return result;
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
#endif
  result.out = ReadFileBytes(out_path);
  result.err = ReadFileBytes(err_path);
  return result;
}

bool InstallBuildInto(const std::string& prefix) {
  const RunResult run =
      RunProgram(PELORA_CMAKE, {"--install", PELORA_BINARY_DIR, "--prefix", prefix});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  return run.status == 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}


std::vector<ScriptFrame> ParseOk(const std::string& text) {
  std::vector<ScriptFrame> frames;
  ScriptError error;
  EXPECT_TRUE(ParseScript(text, &frames, &error))
      << "line " << error.line << ": " << error.message;
  return frames;
}

#ifndef _WIN32
SetEnv::SetEnv(const char* variable, const std::string& value) : name(variable) {
  if (const char* old = std::getenv(name)) previous = old;
  setenv(name, value.c_str(), 1);
}

SetEnv::~SetEnv() {
  if (previous) {
    setenv(name, previous->c_str(), 1);
  } else {
    unsetenv(name);
  }
}
#endif
