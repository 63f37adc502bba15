// The one-copy lock: held against other processes, gone with its holder,
// and never placed where another user could redirect it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/single_instance.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

struct LockTest : testing::Test {
  ScratchDir dir;
  std::string runtime = dir.path + "/run";
  std::string home = dir.path + "/home";
  std::string fallback = home + "/.cache/pelora";

  void SetUp() override {
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  }

  OneCopyLock Acquire(const char* identity = "Pelora") {
    return AcquireOneCopyLock(identity, runtime.c_str(), home.c_str());
  }

  // What a second process gets when it asks for the lock.
  OneCopyResult AcquireInChild(const char* identity = "Pelora") {
    pid_t pid = fork();
    if (pid == 0) _exit(static_cast<int>(Acquire(identity).result));
    int status = 0;
    waitpid(pid, &status, 0);
    return static_cast<OneCopyResult>(WEXITSTATUS(status));
  }
};

TEST_F(LockTest, ASecondProcessIsRefusedUntilTheFirstReleases) {
  OneCopyLock first = Acquire();
  ASSERT_EQ(first.result, OneCopyResult::kAcquired);
  EXPECT_EQ(AcquireInChild(), OneCopyResult::kHeld);
  EXPECT_EQ(AcquireInChild("Another caption"), OneCopyResult::kAcquired);
  ReleaseOneCopyLock(first);
  EXPECT_EQ(AcquireInChild(), OneCopyResult::kAcquired);
}

TEST_F(LockTest, AKilledHolderLeavesNothingLocked) {
  pid_t pid = fork();
  if (pid == 0) {
    if (Acquire().result != OneCopyResult::kAcquired) _exit(1);
    kill(getpid(), SIGKILL);
    _exit(2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child did not get the lock";
  OneCopyLock lock = Acquire();
  EXPECT_EQ(lock.result, OneCopyResult::kAcquired);
  ReleaseOneCopyLock(lock);
}

TEST_F(LockTest, RuntimeDirectoryIsUsedOnlyWhenPrivate) {
  struct Case {
    const char* name;
    mode_t mode;          // given to the runtime directory
    bool relative;        // XDG_RUNTIME_DIR given as a relative path
    bool symlinked;       // XDG_RUNTIME_DIR a symlink to a private directory
    bool expect_runtime;  // else the lock goes under ~/.cache/pelora
  };
  const Case cases[] = {
      {"private", 0700, false, false, true},
      {"world-writable", 0777, false, false, false},
      {"world-writable sticky", 01777, false, false, false},
      {"group-writable", 0770, false, false, false},
      {"relative", 0700, true, false, false},
      {"symlink", 0700, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home + "/.cache");
    ASSERT_EQ(chmod(runtime.c_str(), c.mode), 0);
    std::string given = runtime;
    if (c.relative) given = "run";
    if (c.symlinked) {
      given = dir.path + "/run-link";
      fs::remove(given);
      fs::create_directory_symlink(runtime, given);
    }
    OneCopyLock lock =
        AcquireOneCopyLock("Pelora", given.c_str(), home.c_str());
    ASSERT_EQ(lock.result, OneCopyResult::kAcquired);
    std::string expected_dir = c.expect_runtime ? runtime : fallback;
    EXPECT_EQ(fs::path(lock.path).parent_path().string(), expected_dir);
    EXPECT_TRUE(fs::is_regular_file(lock.path));
    if (!c.expect_runtime) {
      struct stat info;
      ASSERT_EQ(stat(fallback.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    ReleaseOneCopyLock(lock);
  }
  OneCopyLock no_runtime = AcquireOneCopyLock("Pelora", nullptr, home.c_str());
  EXPECT_EQ(no_runtime.result, OneCopyResult::kAcquired);
  EXPECT_EQ(fs::path(no_runtime.path).parent_path().string(), fallback);
  ReleaseOneCopyLock(no_runtime);
}

TEST_F(LockTest, PlantedSymlinksAreNotFollowed) {
  std::string victim = dir.path + "/victim";
  WriteFileBytes(victim, "keep me");
  std::string open_dir = dir.path + "/open";
  ASSERT_EQ(mkdir(open_dir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(open_dir.c_str(), 0777), 0);

  // The lock file itself a symlink to a file elsewhere.
  OneCopyLock first = Acquire();
  ASSERT_EQ(first.result, OneCopyResult::kAcquired);
  std::string lock_path = first.path;
  ReleaseOneCopyLock(first);
  fs::remove(lock_path);
  fs::create_symlink(victim, lock_path);
  EXPECT_EQ(Acquire().result, OneCopyResult::kUnavailable);
  EXPECT_EQ(ReadFileBytes(victim), "keep me");

  // ~/.cache/pelora a symlink into a directory anyone can write.
  fs::create_directories(home + "/.cache");
  fs::create_directory_symlink(open_dir, fallback);
  OneCopyLock redirected =
      AcquireOneCopyLock("Pelora", nullptr, home.c_str());
  EXPECT_EQ(redirected.result, OneCopyResult::kUnavailable);
  EXPECT_TRUE(fs::is_empty(open_dir));
}

// A refused copy asks the holder to come to the front through a FIFO
// beside the lock. Whatever lay at the FIFO's name before is the user's own
// leftover in the private directory: replaced, never followed or written.
TEST_F(LockTest, ARefusedCopyPokesTheHolderOnce) {
  const std::string fifo = runtime + "/pelora-kit-Pelora.poke";
  const std::string victim = dir.path + "/victim";
  struct Case {
    const char* name;
    void (*make)(const std::string& fifo, const std::string& victim);
  };
  const Case cases[] = {
      {"nothing", [](const std::string&, const std::string&) {}},
      {"a FIFO left from an earlier run",
       [](const std::string& at, const std::string&) { mkfifo(at.c_str(), 0600); }},
      {"a file", [](const std::string& at, const std::string&) { WriteFileBytes(at, "x"); }},
      {"a symlink to a file elsewhere",
       [](const std::string& at, const std::string& target) { fs::create_symlink(target, at); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(victim, "keep me");
    fs::remove(fifo);
    c.make(fifo, victim);
    OneCopyLock lock = Acquire();
    ASSERT_EQ(lock.result, OneCopyResult::kAcquired);
    EXPECT_FALSE(OneCopyPoked(lock));
    EXPECT_EQ(AcquireInChild(), OneCopyResult::kHeld);
    EXPECT_EQ(AcquireInChild(), OneCopyResult::kHeld);
    EXPECT_TRUE(OneCopyPoked(lock));
    EXPECT_FALSE(OneCopyPoked(lock)) << "two refused copies, one call to answer";
    EXPECT_EQ(ReadFileBytes(victim), "keep me");
    ReleaseOneCopyLock(lock);
    // A holder that does not read the FIFO: the refused copy is refused
    // all the same, and nothing blocks.
    OneCopyLock deaf = Acquire();
    if (deaf.poke_fd >= 0) close(deaf.poke_fd);
    deaf.poke_fd = -1;
    EXPECT_EQ(AcquireInChild(), OneCopyResult::kHeld);
    ReleaseOneCopyLock(deaf);
  }
}

TEST_F(LockTest, OddCaptionsStayOneFileInTheDirectory) {
  std::string long_a(300, 'a');
  std::string long_b = long_a + "b";
  const char* captions[] = {"a/../b", "", "ピロラ", long_a.c_str(),
                            long_b.c_str()};
  for (const char* caption : captions) {
    SCOPED_TRACE(caption);
    OneCopyLock lock = Acquire(caption);
    ASSERT_EQ(lock.result, OneCopyResult::kAcquired);
    EXPECT_EQ(fs::path(lock.path).parent_path().string(), runtime);
    EXPECT_LT(fs::path(lock.path).filename().string().size(), 255u);
    // Held by us, so a second process with the same caption is refused:
    // two long captions that share their start do not collide.
    EXPECT_EQ(AcquireInChild(caption), OneCopyResult::kHeld);
    EXPECT_EQ(AcquireInChild(caption == long_a ? long_b.c_str()
                                               : long_a.c_str()),
              OneCopyResult::kAcquired);
    ReleaseOneCopyLock(lock);
  }
}

}  // namespace
