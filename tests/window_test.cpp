// The real window on an X display: the game's own binary for the window,
// the one-copy rule and the ways it ends; sdl_kit_probe (the same backend
// with a fixed picture in the back buffer) for pixels, mouse, keys and the
// pause. Skipped without DISPLAY; the project's test command provides one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "codecs/png_decode.h"
#include "test_support.h"

// Xlib last: its macros (None, Bool, Status) clash with gtest's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#ifdef PELORA_HAVE_XSS
#include <X11/extensions/scrnsaver.h>
#endif
#include <X11/keysym.h>

extern char** environ;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kGame = std::string(PELORA_BINARY_DIR) + "/pelora";
constexpr auto kPatience = 10s;  // generous: the sanitizer build is slow

struct Program {
  pid_t pid = -1;
  int to_stdin = -1;     // probe only
  int from_stdout = -1;  // probe only
};

// The window of process pid that is mapped, or 0.
Window FindWindowOf(Display* display, Window parent, pid_t pid) {
  Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Window root_return, parent_return, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root_return, &parent_return, &children,
                  &count)) {
    return 0;
  }
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False,
                           XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr && items == 1 &&
        static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
    }
    if (data != nullptr) XFree(data);
    if (found == 0) found = FindWindowOf(display, children[i], pid);
  }
  if (children != nullptr) XFree(children);
  return found;
}

struct WindowTest : testing::Test {
  Display* display = nullptr;
  ScratchDir dir;
  std::string runtime = dir.path + "/run";
  std::deque<Program> started;  // a deque: Start's references stay valid
  Program* window_manager = nullptr;  // one of started, when a test runs one

  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) {
      GTEST_SKIP() << "no X display (DISPLAY unset): run under xvfb-run";
    }
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "cannot open the X display";
    // Windows of other programs come and go while the tree is walked: an
    // error then is no failure (Xlib's default handler would exit).
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // A runtime directory of the test's own keeps the lock away from any
    // game the user runs and from tests running beside this one.
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  }

  void TearDown() override {
    StopWindowManager();
    for (Program& program : started) {
      if (program.to_stdin >= 0) close(program.to_stdin);
      if (program.from_stdout >= 0) close(program.from_stdout);
      if (program.pid > 0 && waitpid(program.pid, nullptr, WNOHANG) == 0) {
        kill(program.pid, SIGKILL);
        waitpid(program.pid, nullptr, 0);
      }
    }
    if (display != nullptr) XCloseDisplay(display);
  }

  // Starts path in working directory cwd; its stderr goes to cwd/stderr.txt.
  Program& Start(const std::string& path, const std::string& cwd,
                 bool talk = false, bool with_display = true,
                 std::vector<std::string> args = {}) {
    // In the sanitizer build the system's D-Bus and GL libraries leave
    // allocations at exit that LeakSanitizer reports, partly from modules
    // already unloaded, so no suppression can name them; the kit's own
    // allocations are leak-checked in the headless tests. Other sanitizer
    // errors still end these programs with status 1.
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    std::vector<std::string> strings;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) == 0) {
        asan = std::string(*entry) + ":detect_leaks=0";
      } else if (std::strncmp(*entry, "XDG_RUNTIME_DIR=", 16) != 0 &&
                 (with_display ||
                  (std::strncmp(*entry, "DISPLAY=", 8) != 0 &&
                   std::strncmp(*entry, "WAYLAND_DISPLAY=", 16) != 0))) {
        strings.push_back(*entry);
      }
    }
    strings.push_back("XDG_RUNTIME_DIR=" + runtime);
    strings.push_back(asan);
    std::vector<char*> env;
    for (std::string& s : strings) env.push_back(s.data());
    env.push_back(nullptr);
    std::string err_path = cwd + "/stderr.txt";
    int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1};
    if (talk && (pipe2(in_pipe, O_CLOEXEC) != 0 ||
                 pipe2(out_pipe, O_CLOEXEC) != 0)) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
    }
    Program program;
    program.pid = fork();
    if (program.pid == 0) {
      // Never outlive a test that crashed.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (chdir(cwd.c_str()) != 0) _exit(120);
      int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(121);
      if (talk && (dup2(in_pipe[0], STDIN_FILENO) < 0 ||
                   dup2(out_pipe[1], STDOUT_FILENO) < 0)) {
        _exit(122);
      }
      std::vector<char*> argv{const_cast<char*>(path.c_str())};
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execve(path.c_str(), argv.data(), env.data());
      _exit(123);
    }
    if (talk) {
      close(in_pipe[0]);
      close(out_pipe[1]);
      program.to_stdin = in_pipe[1];
      program.from_stdout = out_pipe[0];
    }
    started.push_back(program);
    return started.back();
  }

  // The program's mapped window, waiting for it to appear; 0 if it never does.
  Window AwaitWindow(pid_t pid) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      Window window = FindWindowOf(display, DefaultRootWindow(display), pid);
      if (window != 0) return window;
      if (waitpid(pid, nullptr, WNOHANG) == pid) return 0;
      std::this_thread::sleep_for(20ms);
    }
    return 0;
  }

  // The exit status (0-255), -1 for a signal, -2 if still running at the end.
  static int AwaitExit(Program& program) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(program.pid, &status, WNOHANG) == program.pid) {
        program.pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -2;
  }

  static bool StillRunning(const Program& program) {
    return waitpid(program.pid, nullptr, WNOHANG) == 0;
  }

  // What a window manager sends when the player closes the window.
  void SendDeleteWindow(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(
        XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
  }

  // One answer of the probe to "mouse", or "" if none comes within wait.
  static std::string AskMouse(Program& probe,
                              std::chrono::milliseconds wait = 5000ms) {
    if (write(probe.to_stdin, "mouse\n", 6) != 6) return "";
    std::string answer;
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd input{probe.from_stdout, POLLIN, 0};
      if (poll(&input, 1, 10) != 1) continue;
      char c;
      if (read(probe.from_stdout, &c, 1) != 1) return "";
      if (c == '\n') return answer;
      answer += c;
    }
    return "";
  }

  // Asks until the probe reports expected: its reading may lag the fake
  // event by a frame. Returns the last answer.
  static std::string AwaitMouse(Program& probe, const std::string& expected) {
    std::string answer;
    for (int i = 0; i < 50 && answer != expected; ++i) {
      answer = AskMouse(probe);
      if (answer != expected) std::this_thread::sleep_for(20ms);
    }
    return answer;
  }

  // Whether a window manager runs on the display.
  bool Managed() {
    const Atom wm_check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long items = 0, after;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), wm_check, 0, 1,
                                          False, XA_WINDOW, &type, &format, &items, &after,
                                          &data) == Success && items == 1;
    if (data != nullptr) XFree(data);
    return found;
  }

  // Starts openbox on the display for this test; it goes at the test's end,
  // since the other window tests expect the display without a manager, as
  // found. "" once it runs, else why the test cannot have one.
  std::string StartWindowManager() {
    const std::string manager = "/usr/bin/openbox";
    if (access(manager.c_str(), X_OK) != 0) {
      return "no window manager to test with (apt-get install openbox)";
    }
    if (Managed()) return "a window manager runs on this display already";
    const std::string wm_dir = dir.path + "/wm";
    fs::create_directory(wm_dir);
    window_manager = &Start(manager, wm_dir, false, true, {"--sm-disable"});
    for (int i = 0; i < 250 && !Managed(); ++i) std::this_thread::sleep_for(20ms);
    if (!Managed()) {
      ADD_FAILURE() << "the window manager did not start: "
                    << ReadFileBytes(wm_dir + "/stderr.txt");
      return "no window manager";
    }
    return "";
  }

  void StopWindowManager() {
    if (window_manager == nullptr) return;
    if (window_manager->pid > 0) kill(window_manager->pid, SIGTERM);
    AwaitExit(*window_manager);
    window_manager = nullptr;
    for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW"}) {
      XDeleteProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False));
    }
    XSync(display, False);
  }

  // The window's client area on the screen.
  void WindowOrigin(Window window, int& x, int& y) {
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0,
                          &x, &y, &child);
  }
};

TEST_F(WindowTest, GameOpensAFixedCentredWindowTitledPelora) {
  Program& game = Start(kGame, dir.path);
  Window window = AwaitWindow(game.pid);
  ASSERT_NE(window, 0u) << "no window; stderr: "
                        << ReadFileBytes(dir.path + "/stderr.txt");

  char* name = nullptr;
  ASSERT_TRUE(XFetchName(display, window, &name));
  EXPECT_STREQ(name, "Pelora");
  XFree(name);
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  EXPECT_EQ(attributes.width, 640);
  EXPECT_EQ(attributes.height, 480);
  int x = 0, y = 0;
  WindowOrigin(window, x, y);
  EXPECT_EQ(x, (DisplayWidth(display, DefaultScreen(display)) - 640) / 2);
  EXPECT_EQ(y, (DisplayHeight(display, DefaultScreen(display)) - 480) / 2);
  // Equal minimum and maximum: no resizing and no maximise box.
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(display, window, &hints, &supplied));
  ASSERT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
  EXPECT_EQ(hints.min_width, 640);
  EXPECT_EQ(hints.min_height, 480);
  EXPECT_EQ(hints.max_width, 640);
  EXPECT_EQ(hints.max_height, 480);
}

TEST_F(WindowTest, ClosingOrSignallingEndsTheGameWithStatusZero) {
  struct Case {
    const char* name;
    int signal;  // 0: the window manager's close
  };
  for (Case c : {Case{"close", 0}, Case{"SIGTERM", SIGTERM},
                 Case{"SIGINT", SIGINT}}) {
    SCOPED_TRACE(c.name);
    Program& game = Start(kGame, dir.path);
    Window window = AwaitWindow(game.pid);
    ASSERT_NE(window, 0u);
    if (c.signal == 0) {
      SendDeleteWindow(window);
    } else {
      kill(game.pid, c.signal);
    }
    EXPECT_EQ(AwaitExit(game), 0);
    std::string log = ReadFileBytes(dir.path + "/Log.txt");
    EXPECT_NE(log.find(c.signal == 0 ? "window closed" : "quit requested"),
              std::string::npos) << log;
    EXPECT_NE(log.find("kit ended"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir.path + "/savedata.dat"));
  }
}

TEST_F(WindowTest, ASecondCopyEndsAtOnceAndTheFirstGoesOn) {
  Program& first = Start(kGame, dir.path);
  Window window = AwaitWindow(first.pid);
  ASSERT_NE(window, 0u);

  std::string other = dir.path + "/other";
  fs::create_directory(other);
  WriteFileBytes(other + "/Log.txt", "stale log of an earlier run\n");
  Program& second = Start(kGame, other);
  pid_t second_pid = second.pid;
  EXPECT_EQ(AwaitExit(second), 255);
  EXPECT_EQ(FindWindowOf(display, DefaultRootWindow(display), second_pid), 0u);
  // The refused copy leaves every Log.txt alone and says why on stderr.
  EXPECT_EQ(ReadFileBytes(other + "/Log.txt"), "stale log of an earlier run\n");
  std::string err = ReadFileBytes(other + "/stderr.txt");
  EXPECT_NE(err.find("another copy"), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "not one line: " << err;
  Program& third = Start(kGame, dir.path);
  EXPECT_EQ(AwaitExit(third), 255);
  EXPECT_EQ(ReadFileBytes(dir.path + "/Log.txt").find("another copy"), std::string::npos)
      << "the running copy's log was touched";
  EXPECT_NE(ReadFileBytes(dir.path + "/Log.txt").find("window \""), std::string::npos);

  EXPECT_TRUE(StillRunning(started[0]));
  EXPECT_EQ(FindWindowOf(display, DefaultRootWindow(display), started[0].pid),
            window);
  SendDeleteWindow(window);
  EXPECT_EQ(AwaitExit(started[0]), 0);
}

// The window that the window manager says is active, or 0.
Window ActiveWindow(Display* display) {
  Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  Atom type;
  int format;
  unsigned long items = 0, after;
  unsigned char* data = nullptr;
  Window window = 0;
  if (XGetWindowProperty(display, DefaultRootWindow(display), active, 0, 1, False, XA_WINDOW,
                         &type, &format, &items, &after, &data) == Success &&
      data != nullptr && items == 1) {
    window = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return window;
}

// Whether the active window becomes window within the test's patience.
bool AwaitActive(Display* display, Window window) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (ActiveWindow(display) != window) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// What a task bar does when the player picks a window.
void Activate(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager: no focus-stealing rules apply
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

// Under a window manager the player who starts the game again, not seeing
// it behind other windows or minimised, is shown the copy that runs.
TEST_F(WindowTest, ASecondCopyBringsTheFirstToTheFront) {
  const std::string no_manager = StartWindowManager();
  if (!no_manager.empty()) GTEST_SKIP() << no_manager;

  Program& game = Start(kGame, dir.path);
  const pid_t game_pid = game.pid;
  Window window = AwaitWindow(game_pid);
  ASSERT_NE(window, 0u) << ReadFileBytes(dir.path + "/stderr.txt");
  ASSERT_TRUE(AwaitActive(display, window)) << "a new window is active";
  Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
  XMapWindow(display, other);
  XSync(display, False);

  const std::string second_dir = dir.path + "/second";
  fs::create_directory(second_dir);
  struct Case {
    const char* name;
    bool minimised;
  };
  for (Case c : {Case{"behind another window", false}, Case{"minimised", true}}) {
    SCOPED_TRACE(c.name);
    Activate(display, other);
    ASSERT_TRUE(AwaitActive(display, other));
    if (c.minimised) {
      XIconifyWindow(display, window, DefaultScreen(display));
      XSync(display, False);
      for (int i = 0; i < 250 && FindWindowOf(display, DefaultRootWindow(display), game_pid) != 0;
           ++i) {
        std::this_thread::sleep_for(20ms);
      }
      ASSERT_EQ(FindWindowOf(display, DefaultRootWindow(display), game_pid), 0u)
          << "not minimised";
    }
    Program& second = Start(kGame, second_dir);
    EXPECT_EQ(AwaitExit(second), 255);
    EXPECT_TRUE(AwaitActive(display, window))
        << "the running copy did not come to the front; its log:\n"
        << ReadFileBytes(dir.path + "/Log.txt");
    EXPECT_EQ(AwaitWindow(game_pid), window) << "not shown";
  }
  EXPECT_NE(ReadFileBytes(dir.path + "/Log.txt").find("started again: the running window comes to the front"),
            std::string::npos);
  SendDeleteWindow(window);
  EXPECT_EQ(AwaitExit(started[1]), 0);
  XDestroyWindow(display, other);
  XSync(display, False);
}

TEST_F(WindowTest, WithoutADisplayTheGameEndsWith255) {
  Program& game = Start(kGame, dir.path, false, false);
  EXPECT_EQ(AwaitExit(game), 255);
  std::string log = ReadFileBytes(dir.path + "/Log.txt");
  EXPECT_NE(log.find("no display"), std::string::npos) << log;
  std::string err = ReadFileBytes(dir.path + "/stderr.txt");
  EXPECT_EQ(err.find("pelora: cannot start: no display"), 0u) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "not one line: " << err;
}

TEST_F(WindowTest, AKilledCopyDoesNotBlockTheNext) {
  Program& first = Start(kGame, dir.path);
  ASSERT_NE(AwaitWindow(first.pid), 0u);
  kill(first.pid, SIGKILL);
  EXPECT_EQ(AwaitExit(first), -1);

  Program& next = Start(kGame, dir.path);
  Window window = AwaitWindow(next.pid);
  ASSERT_NE(window, 0u) << ReadFileBytes(dir.path + "/Log.txt");
  SendDeleteWindow(window);
  EXPECT_EQ(AwaitExit(started[1]), 0);
}

TEST_F(WindowTest, TheWindowShowsTheBackBufferPixelForPixel) {
  Program& probe = Start(PELORA_PROBE, dir.path, true);
  Window window = AwaitWindow(probe.pid);
  ASSERT_NE(window, 0u);
  ASSERT_FALSE(AskMouse(probe).empty()) << "the probe runs no frames";
  AskMouse(probe);  // one more frame: the pattern has been presented
  XImage* image =
      XGetImage(display, window, 0, 0, 640, 480, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  int wrong = 0;
  std::string first_wrong;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      unsigned long expected = ((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 |
                               ((x ^ y) & 0xFF);
      unsigned long actual = XGetPixel(image, x, y) & 0xFFFFFF;
      if (actual != expected && wrong++ == 0) {
        first_wrong = "(" + std::to_string(x) + ", " + std::to_string(y) +
                      "): " + std::to_string(actual) + " instead of " +
                      std::to_string(expected);
      }
    }
  }
  XDestroyImage(image);
  EXPECT_EQ(wrong, 0) << "first wrong pixel " << first_wrong;
}

TEST_F(WindowTest, MouseReadsClientPixelsAndTheKitsButtonMask) {
  Program& probe = Start(PELORA_PROBE, dir.path, true);
  Window window = AwaitWindow(probe.pid);
  ASSERT_NE(window, 0u);
  int origin_x = 0, origin_y = 0;
  WindowOrigin(window, origin_x, origin_y);
  int screen = DefaultScreen(display);

  struct Point {
    const char* name;
    int x, y;
  };
  for (Point p : {Point{"top-left", 0, 0}, Point{"bottom-right", 639, 479},
                  Point{"above and left", -25, -40},
                  Point{"below and right", 700, 500},
                  Point{"inside", 321, 123}}) {
    SCOPED_TRACE(p.name);
    XTestFakeMotionEvent(display, screen, origin_x + p.x, origin_y + p.y,
                         CurrentTime);
    XSync(display, False);
    std::string expected =
        std::to_string(p.x) + " " + std::to_string(p.y) + " 0";
    EXPECT_EQ(AwaitMouse(probe, expected), expected);
  }

  struct Button {
    const char* name;
    unsigned x_button;
    int mask;
  };
  for (Button b : {Button{"left", 1, 1}, Button{"right", 3, 2},
                   Button{"middle", 2, 4}, Button{"back", 8, 8},
                   Button{"forward", 9, 16}}) {
    SCOPED_TRACE(b.name);
    XTestFakeButtonEvent(display, b.x_button, True, CurrentTime);
    XSync(display, False);
    std::string down = "321 123 " + std::to_string(b.mask);
    EXPECT_EQ(AwaitMouse(probe, down), down);
    XTestFakeButtonEvent(display, b.x_button, False, CurrentTime);
    XSync(display, False);
    EXPECT_EQ(AwaitMouse(probe, "321 123 0"), "321 123 0");
  }
}

TEST_F(WindowTest, KeysOtherThanF11NeitherEndTheGameNorChangeTheWindow) {
  Program& probe = Start(PELORA_PROBE, dir.path, true);
  Window window = AwaitWindow(probe.pid);
  ASSERT_NE(window, 0u);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  std::this_thread::sleep_for(500ms);  // SDL settles focus changes late
  struct Press {
    KeySym key;
    KeySym modifier;  // NoSymbol: none
  };
  for (Press p : {Press{XK_Escape, NoSymbol}, Press{XK_Return, XK_Alt_L},
                  Press{XK_F4, XK_Alt_L}, Press{XK_F10, NoSymbol},
                  Press{XK_q, XK_Control_L}, Press{XK_space, NoSymbol}}) {
    KeyCode modifier = p.modifier == NoSymbol
                           ? 0 : XKeysymToKeycode(display, p.modifier);
    KeyCode key = XKeysymToKeycode(display, p.key);
    if (modifier != 0) XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    if (modifier != 0) XTestFakeKeyEvent(display, modifier, False, CurrentTime);
  }
  XSync(display, False);
  // Two frames after the keys: they have been handled.
  EXPECT_FALSE(AskMouse(probe).empty());
  EXPECT_FALSE(AskMouse(probe).empty());
  EXPECT_TRUE(StillRunning(probe));
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  EXPECT_EQ(attributes.width, 640);
  EXPECT_EQ(attributes.height, 480);
}

TEST_F(WindowTest, NoFrameRunsWhileTheFocusIsElsewhere) {
  Program& probe = Start(PELORA_PROBE, dir.path, true);
  Window window = AwaitWindow(probe.pid);
  ASSERT_NE(window, 0u);
  ASSERT_FALSE(AskMouse(probe).empty());
  // Focus to a window of the test's own, as a window manager would give it
  // to another program.
  Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                     50, 50, 0, 0, 0);
  XMapWindow(display, other);
  XSync(display, False);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  std::this_thread::sleep_for(500ms);  // SDL settles focus changes late
  XSetInputFocus(display, other, RevertToParent, CurrentTime);
  XSync(display, False);

  // The frame loop stops: the question is not answered while paused.
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::string log;
  while (log.find("focus lost") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    log = ReadFileBytes(dir.path + "/Log.txt");
  }
  ASSERT_NE(log.find("focus lost"), std::string::npos) << log;
  EXPECT_EQ(AskMouse(probe, 500ms), "") << "a frame ran while paused";

  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  // The question asked while paused is answered once the game goes on.
  std::string answer;
  char c = 0;
  pollfd input{probe.from_stdout, POLLIN, 0};
  while (c != '\n' && poll(&input, 1, 5000) == 1 &&
         read(probe.from_stdout, &c, 1) == 1) {
    answer += c;
  }
  EXPECT_FALSE(answer.empty()) << "no frame after the focus came back";
  EXPECT_NE(ReadFileBytes(dir.path + "/Log.txt").find("focus regained"),
            std::string::npos);

  // Closing while paused ends the program with status 0.
  XSetInputFocus(display, other, RevertToParent, CurrentTime);
  XSync(display, False);
  deadline = std::chrono::steady_clock::now() + kPatience;
  while (AskMouse(probe, 200ms) != "" &&
         std::chrono::steady_clock::now() < deadline) {
  }
  SendDeleteWindow(window);
  EXPECT_EQ(AwaitExit(probe), 0);
  XDestroyWindow(display, other);
}

// A player who leaves the game in the background gets a machine that can
// blank and sleep: the screen saver is held off only while the game runs.
// Seen as the X server sees it, with its saver set to start after 1 s idle.
TEST_F(WindowTest, TheScreenSaverIsHeldOffOnlyWhileTheGameHasTheFocus) {
#ifndef PELORA_HAVE_XSS
  GTEST_SKIP() << "built without libXss (apt-get install libxss-dev)";
#else
  int event_base = 0, error_base = 0;
  if (!XScreenSaverQueryExtension(display, &event_base, &error_base)) {
    GTEST_SKIP() << "the X server has no screen-saver extension";
  }
  Program& probe = Start(PELORA_PROBE, dir.path, true);
  Window window = AwaitWindow(probe.pid);
  ASSERT_NE(window, 0u);
  Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50,
                                     0, 0, 0);
  XMapWindow(display, other);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  std::this_thread::sleep_for(500ms);  // SDL settles focus changes late
  ASSERT_FALSE(AskMouse(probe).empty());

  int timeout = 0, interval = 0, blanking = 0, exposures = 0;
  XGetScreenSaver(display, &timeout, &interval, &blanking, &exposures);
  XSetScreenSaver(display, 1, 0, DontPreferBlanking, AllowExposures);
  XSync(display, False);
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  const auto saver_on = [&] {
    return XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) != 0 &&
           info->state == ScreenSaverOn;
  };
  // Whether the saver is on (or off) within the given time.
  const auto saver_comes = [&](bool on, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (saver_on() != on && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
    }
    return saver_on() == on;
  };

  EXPECT_FALSE(saver_comes(true, 2500ms)) << "the saver started while the game ran";
  XSetInputFocus(display, other, RevertToParent, CurrentTime);
  XSync(display, False);
  EXPECT_TRUE(saver_comes(true, 5000ms)) << "the saver was held off while the game waited; log:\n" << ReadFileBytes(dir.path + "/Log.txt");
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  EXPECT_TRUE(saver_comes(false, 5000ms)) << "the saver stayed on once the game went on";
  EXPECT_FALSE(saver_comes(true, 2500ms)) << "the saver started once the game went on; log:\n" << ReadFileBytes(dir.path + "/Log.txt");
  const std::string log = ReadFileBytes(dir.path + "/Log.txt");
  EXPECT_NE(log.find("focus lost"), std::string::npos) << log;

  XFree(info);
  XSetScreenSaver(display, timeout, interval, blanking, exposures);
  XForceScreenSaver(display, ScreenSaverReset);
  XDestroyWindow(display, other);
  XSync(display, False);
#endif
}

// The game's state as the recording so far says it is: the recording
// replayed in a folder of its own, its last row split into fields.
// The sound through SDL's disk driver, which writes what a device would
// play: the click that lets the fruit fall is heard; M mutes, the choice is
// remembered beside savedata.dat, and --mute mutes one run without it.
TEST_F(WindowTest, TheFallIsHeardAndMIsRemembered) {
  CopyGamePictures();
  const std::string raw = dir.path + "/sound.raw";
  SetEnv driver("SDL_AUDIODRIVER", "disk");
  SetEnv file("SDL_DISKAUDIOFILE", raw);
  const std::string log_path = dir.path + "/Log.txt";
  const auto play = [&](std::vector<std::string> args, bool press_m) {
    std::remove(log_path.c_str());
    Program& game = Start(kGame, dir.path, false, true, std::move(args));
    Window window = AwaitWindow(game.pid);
    if (window == 0) {
      ADD_FAILURE() << "no window: " << ReadFileBytes(dir.path + "/stderr.txt");
      return;
    }
    // The game's start-up over (its last line), so the click is a frame's.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (ReadFileBytes(log_path).find("high score") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    int x = 0, y = 0;
    WindowOrigin(window, x, y);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XTestFakeMotionEvent(display, DefaultScreen(display), x + 320, y + 240, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(500ms);  // SDL settles focus changes late
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    if (press_m) {
      const KeyCode m = XKeysymToKeycode(display, XK_m);
      XTestFakeKeyEvent(display, m, True, CurrentTime);
      XTestFakeKeyEvent(display, m, False, CurrentTime);
    }
    XSync(display, False);
    std::this_thread::sleep_for(1s);
    SendDeleteWindow(window);
    EXPECT_EQ(AwaitExit(game), 0);
  };
  const auto loudest = [&] {
    const std::string bytes = ReadFileBytes(raw);
    int peak = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const int value = static_cast<std::int16_t>(
          static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
      peak = std::max(peak, std::abs(value));
    }
    return peak;
  };

  play({}, false);
  const std::string log = ReadFileBytes(log_path);
  EXPECT_NE(log.find("sound through the disk audio driver: 48000 Hz"), std::string::npos) << log;
  EXPECT_GT(loudest(), 1000) << "the fall was not heard";

  play({}, true);
  EXPECT_EQ(ReadFileBytes(dir.path + "/settings.txt"), "mute=1\n");

  play({}, false);
  EXPECT_NE(ReadFileBytes(log_path).find("sound muted"), std::string::npos);
  EXPECT_EQ(loudest(), 0) << "heard while muted";

  WriteFileBytes(dir.path + "/settings.txt", "mute=0\n");
  play({"--mute"}, false);
  EXPECT_EQ(loudest(), 0) << "heard with --mute";
  EXPECT_EQ(ReadFileBytes(dir.path + "/settings.txt"), "mute=0\n");

  // No sound to be had: the game plays silently and says so once.
  SetEnv no_driver("SDL_AUDIODRIVER", "no-such-driver");
  play({}, false);
  const std::string silent_log = ReadFileBytes(log_path);
  const size_t said = silent_log.find("\nno sound: ");
  EXPECT_NE(said, std::string::npos) << silent_log;
  EXPECT_EQ(silent_log.find("\nno sound: ", said + 1), std::string::npos) << silent_log;
  EXPECT_NE(silent_log.find("kit started"), std::string::npos) << silent_log;
}

struct RecordedState {
  std::string phase;
  double fruit_y = 0;
  int power = 0;
  int crushed = 0;
  int frames = 0;
};

// Plays a whole game in the real window by real mouse events while
// recording it. To act on the right frame the test pauses the game (the
// focus goes to another window; the recorder flushes), learns the state
// from a replay of the recording so far, and presses or releases while the
// game stands still: the first frame after the pause reads the new state.
struct RecordedGameTest : WindowTest {
  Window window = 0;
  Window other = 0;
  Program* game = nullptr;
  int origin_x = 0, origin_y = 0;
  int checks = 0;

  int CountInLog(const std::string& what) {
    const std::string log = ReadFileBytes(dir.path + "/Log.txt");
    int count = 0;
    for (std::size_t at = log.find(what); at != std::string::npos;
         at = log.find(what, at + 1)) {
      ++count;
    }
    return count;
  }

  bool AwaitLogCount(const std::string& what, int count) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (CountInLog(what) < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  // The window mapped, the test's own window mapped: SDL may settle on
  // having lost the focus. Gives it back until frames are being recorded.
  void AwaitFramesRunning() {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string log = ReadFileBytes(dir.path + "/Log.txt");
      const std::size_t lost = log.rfind("focus lost");
      const std::size_t regained = log.rfind("focus regained");
      if (lost != std::string::npos &&
          (regained == std::string::npos || regained < lost)) {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
      } else if (Lines(ReadFileBytes(dir.path + "/game.rec")).size() > 4) {
        // Past the four header lines: a frame has run and been flushed.
        return;
      }
      std::this_thread::sleep_for(200ms);
    }
    FAIL() << "no frame ran: " << ReadFileBytes(dir.path + "/Log.txt");
  }

  // Counted afresh each time: focus events at start-up come and go.
  void Pause() {
    const int before_count = CountInLog("focus lost");
    XSetInputFocus(display, other, RevertToParent, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(AwaitLogCount("focus lost", before_count + 1)) << "no pause";
    // The flush follows the log line; wait until the file stands still.
    std::string before;
    std::string now = ReadFileBytes(dir.path + "/game.rec");
    do {
      before = now;
      std::this_thread::sleep_for(30ms);
      now = ReadFileBytes(dir.path + "/game.rec");
    } while (now != before);
  }

  void Resume() {
    const int before_count = CountInLog("focus regained");
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(AwaitLogCount("focus regained", before_count + 1))
        << "no resume";
  }

  RecordedState State() {
    const std::string check = dir.path + "/check-" + std::to_string(++checks);
    fs::create_directory(check);
    const fs::path back = fs::current_path();
    fs::current_path(check);
    const RunResult run = RunProgram(PELORA_BINARY_DIR "/pelora-replay",
                                     {"--save-from-header", "../game.rec"});
    fs::current_path(back);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = Lines(run.out);
    RecordedState state;
    if (rows.size() < 2) {
      ADD_FAILURE() << "no frame recorded yet; log:\n"
                    << ReadFileBytes(dir.path + "/Log.txt") << "recording:\n"
                    << ReadFileBytes(dir.path + "/game.rec");
      return state;
    }
    std::vector<std::string> fields;
    std::istringstream in(rows.back());
    for (std::string field; std::getline(in, field, '\t');) {
      fields.push_back(field);
    }
    state.frames = std::stoi(fields[0]);
    state.phase = fields[1];
    state.fruit_y = std::stod(fields[3]);
    state.power = std::stoi(fields[6]);
    state.crushed = std::stoi(fields[15]);
    return state;
  }

  void Move(int x, int y) {
    XTestFakeMotionEvent(display, DefaultScreen(display), origin_x + x,
                         origin_y + y, CurrentTime);
    XSync(display, False);
  }

  void Button(bool down) {
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XSync(display, False);
  }

  // Pauses until the fruit is one frame above the catch band, then presses
  // while paused: the next frame catches. The left button stays down.
  void Catch() {
    int lead = 3;  // frames that run between asking for a pause and getting it
    for (int attempt = 0; attempt < 40; ++attempt) {
      Pause();
      const RecordedState state = State();
      ASSERT_EQ(state.phase, "Falling");
      const int y = static_cast<int>(state.fruit_y);
      if (y >= 300 && y <= 360) {  // the next frame's y is in the band
        Button(true);
        Resume();
        return;
      }
      if (y > 360 && y <= 460) lead += 2;  // paused too late
      // A pass is 56 frames, from -50 to 500; aim for the middle of the band.
      const int frames = ((320 + 50) / 10 - (y + 50) / 10 + 56) % 56;
      Resume();
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::max(0, frames - lead) * 1000 / 60));
    }
    FAIL() << "never paused above the catch band";
  }
};

TEST_F(RecordedGameTest, AGamePlayedInTheWindowReplaysToTheSameRecordAndPicture) {
  CopyGamePictures();
  game = &Start(kGame, dir.path, false, true, {"--record", "game.rec"});
  window = AwaitWindow(game->pid);
  ASSERT_NE(window, 0u) << ReadFileBytes(dir.path + "/stderr.txt");
  WindowOrigin(window, origin_x, origin_y);
  other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50,
                              50, 0, 0, 0);
  XMapWindow(display, other);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  std::this_thread::sleep_for(500ms);  // SDL settles focus changes late
  ASSERT_NO_FATAL_FAILURE(AwaitFramesRunning());

  // Start the fall with a click.
  Move(100, 100);
  Button(true);
  std::this_thread::sleep_for(100ms);
  Button(false);

  // Catch, charge a little, release while paused.
  ASSERT_NO_FATAL_FAILURE(Catch());
  std::this_thread::sleep_for(150ms);
  ASSERT_NO_FATAL_FAILURE(Pause());
  RecordedState state = State();
  ASSERT_EQ(state.phase, "Holding");
  ASSERT_GT(state.power, 0);
  Button(false);
  ASSERT_NO_FATAL_FAILURE(Resume());

  // Wind-up: the cursor swings round the thrower and ends up and left.
  for (int step = 0; step < 30; ++step) {
    Move(600 - step * 12, 400 - step * 9);
    std::this_thread::sleep_for(50ms);
  }

  // The flight lands within 300 frames.
  for (int wait = 0; wait < 20 && state.phase != "Result"; ++wait) {
    std::this_thread::sleep_for(500ms);
    ASSERT_NO_FATAL_FAILURE(Pause());
    state = State();
    ASSERT_NO_FATAL_FAILURE(Resume());
  }
  ASSERT_EQ(state.phase, "Result");
  ASSERT_EQ(state.crushed, 0);
  ASSERT_TRUE(fs::exists(dir.path + "/savedata.dat")) << "the landing saves";

  // Restart, then catch and hold until the fruit is crushed.
  Button(true);
  std::this_thread::sleep_for(100ms);
  Button(false);
  ASSERT_NO_FATAL_FAILURE(Catch());
  std::this_thread::sleep_for(800ms);  // past 26 held frames
  Button(false);
  Move(300, 200);
  std::this_thread::sleep_for(200ms);

  // The last picture, taken while paused, then the window closed.
  ASSERT_NO_FATAL_FAILURE(Pause());
  state = State();
  EXPECT_EQ(state.phase, "Result");
  EXPECT_EQ(state.crushed, 1);
  XImage* image = XGetImage(display, window, 0, 0, 640, 480, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  SendDeleteWindow(window);
  EXPECT_EQ(AwaitExit(*game), 0);
  const std::string saved = ReadFileBytes(dir.path + "/savedata.dat");
  ASSERT_EQ(saved.size(), 12u);

  // The replay, in a folder set up from the recording alone.
  std::string recording = ReadFileBytes(dir.path + "/game.rec");
  ASSERT_EQ(recording.back(), '\n');
  recording.insert(recording.size() - 1, " shot");  // the last frame's picture
  const std::string replay = dir.path + "/replay";
  fs::create_directory(replay);
  fs::copy(dir.path + "/picture", replay + "/picture", fs::copy_options::recursive);
  WriteFileBytes(replay + "/game.rec", recording);
  const fs::path back = fs::current_path();
  fs::current_path(replay);
  const RunResult run = RunProgram(PELORA_BINARY_DIR "/pelora-replay",
      {"--save-from-header", "--shots", "shots", "game.rec"});
  fs::current_path(back);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> rows = Lines(run.out);
  EXPECT_EQ(static_cast<int>(rows.size()) - 1, state.frames)
      << "no frame ran after the last pause";
  EXPECT_EQ(ReadFileBytes(replay + "/savedata.dat"), saved);

  char name[32];
  std::snprintf(name, sizeof name, "/shots/frame-%05d.png", state.frames);
  KitImage shot;
  std::string error;
  ASSERT_TRUE(DecodePngFile((replay + name).c_str(), &shot, &error, nullptr))
      << error;
  int wrong = 0;
  std::string first_wrong;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const unsigned long window_pixel = XGetPixel(image, x, y) & 0xFFFFFF;
      const unsigned long shot_pixel =
          shot.pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] & 0xFFFFFF;
      if (window_pixel != shot_pixel && wrong++ == 0) {
        first_wrong = std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  XDestroyImage(image);
  EXPECT_EQ(wrong, 0) << "first different pixel at " << first_wrong;
  XDestroyWindow(display, other);
}

// One frame of game_probe's report.
struct GameFrame {
  int phase = -1;
  int mouse_x = 0, mouse_y = 0;
  double fruit_y = 0;
  int power = 0;
  double vel_x = 0, vel_y = 0;
};

// The next frame the game reports, or phase -1 if none comes within wait.
GameFrame NextFrame(int from_stdout, std::chrono::milliseconds wait = 5000ms) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd input{from_stdout, POLLIN, 0};
    if (poll(&input, 1, 10) != 1) continue;
    char c;
    if (read(from_stdout, &c, 1) != 1) break;
    if (c != '\n') {
      line += c;
      continue;
    }
    GameFrame frame;
    if (std::sscanf(line.c_str(), "%d %d %d %lf %d %lf %lf", &frame.phase,
                    &frame.mouse_x, &frame.mouse_y, &frame.fruit_y,
                    &frame.power, &frame.vel_x, &frame.vel_y) == 7) {
      return frame;
    }
    line.clear();
  }
  return GameFrame{};
}

// The next frame that satisfies done; phase -1 when none does in time.
template <typename Done>
GameFrame AwaitFrame(int from_stdout, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    const GameFrame frame = NextFrame(from_stdout);
    if (frame.phase < 0) break;
    if (done(frame)) return frame;
  }
  return GameFrame{};
}

TEST_F(WindowTest, AtScale3TheMouseCatchesAimsAndThrowsAsAtScale1) {
  CopyGamePictures();  // into dir.path, the working directory of the game
  Program& game = Start(PELORA_GAME_PROBE, dir.path, true, true, {"--scale", "3"});
  Window window = AwaitWindow(game.pid);
  ASSERT_NE(window, 0u) << ReadFileBytes(dir.path + "/stderr.txt");
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  ASSERT_EQ(attributes.width, 1920);
  ASSERT_EQ(attributes.height, 1440);
  int origin_x = 0, origin_y = 0;
  WindowOrigin(window, origin_x, origin_y);
  const int screen = DefaultScreen(display);
  ASSERT_GE(DisplayWidth(display, screen), 1920) << "the screen is too small";
  ASSERT_GE(DisplayHeight(display, screen), 1440) << "the screen is too small";
  // Back-buffer pixel (x, y) is window pixels 3x to 3x + 2.
  auto move_to = [&](int x, int y, int within) {
    XTestFakeMotionEvent(display, screen, origin_x + 3 * x + within,
                         origin_y + 3 * y + within, CurrentTime);
    XSync(display, False);
  };
  auto left = [&](bool down) {
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XSync(display, False);
  };
  auto await = [&](auto done, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + 3 * kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      GameFrame frame = NextFrame(game.from_stdout);
      if (frame.phase < 0) break;
      if (done(frame)) return frame;
    }
    ADD_FAILURE() << "never " << what;
    return GameFrame{};
  };

  move_to(639, 479, 2);  // the last pixel's block, at its far corner
  await([](const GameFrame& f) { return f.mouse_x == 639 && f.mouse_y == 479; },
        "read the last pixel");
  move_to(320, 240, 1);
  await([](const GameFrame& f) { return f.mouse_x == 320 && f.mouse_y == 240; },
        "read the middle");
  // The buttons are polled once a frame: held until a frame has seen them.
  left(true);
  await([](const GameFrame& f) { return f.phase == 1; }, "started the fall");
  left(false);
  // Press once the fruit is at the catch band's top (300, not inside): the
  // press is fresh in the next frames, which are inside.
  await([](const GameFrame& f) { return f.phase == 1 && f.fruit_y >= 300 && f.fruit_y < 330; },
        "brought the fruit to the band");
  left(true);
  await([](const GameFrame& f) { return f.phase == 2; }, "caught the fruit");
  await([](const GameFrame& f) { return f.power >= 20; }, "charged");
  left(false);
  await([](const GameFrame& f) { return f.phase == 3; }, "started the wind-up");
  // Aim up and to the left of the hand at (620, 330).
  move_to(500, 200, 0);
  GameFrame flying = await([](const GameFrame& f) { return f.phase == 4; }, "thrown");
  EXPECT_LT(flying.vel_x, 0);
  EXPECT_LT(flying.vel_y, 0);
  GameFrame result = await([](const GameFrame& f) { return f.phase == 5; }, "landed");
  EXPECT_EQ(result.mouse_x, 500);
  EXPECT_EQ(result.mouse_y, 200);
  EXPECT_EQ(ReadFileBytes(dir.path + "/savedata.dat").size(), 12u);
  EXPECT_NE(ReadFileBytes(dir.path + "/Log.txt").find("scale 3"), std::string::npos);
  SendDeleteWindow(window);
  EXPECT_EQ(AwaitExit(game), 0);
}

// A tap of a touchpad or xdotool's click: press and release reach the game
// between two of its frames, and the frame after them still sees the press.
TEST_F(WindowTest, AClickBetweenTwoFramesStartsTheFallAndCatches) {
  CopyGamePictures();
  Program& game = Start(PELORA_GAME_PROBE, dir.path, true);
  Window window = AwaitWindow(game.pid);
  ASSERT_NE(window, 0u) << ReadFileBytes(dir.path + "/stderr.txt");
  int origin_x = 0, origin_y = 0;
  WindowOrigin(window, origin_x, origin_y);
  XTestFakeMotionEvent(display, DefaultScreen(display), origin_x + 320, origin_y + 240,
                       CurrentTime);
  XSync(display, False);
  const auto click = [&] {
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
  };
  const auto await = [&](auto done) { return AwaitFrame(game.from_stdout, done); };
  ASSERT_EQ(await([](const GameFrame& f) { return f.phase == 0; }).phase, 0);
  click();
  ASSERT_EQ(await([](const GameFrame& f) { return f.phase != 0; }).phase, 1)
      << "the click did not start the fall";

  // At the top of the catch band the click lands a frame or two later,
  // inside it. A pass the test was too slow for is tried again.
  GameFrame caught;
  for (int pass = 0; pass < 3 && caught.phase != 2; ++pass) {
    const GameFrame above = await(
        [](const GameFrame& f) { return f.phase == 1 && f.fruit_y >= 300 && f.fruit_y < 330; });
    ASSERT_EQ(above.phase, 1) << "the fruit never came to the band";
    click();
    caught = await([](const GameFrame& f) { return f.phase != 1 || f.fruit_y < 0; });
  }
  EXPECT_EQ(caught.phase, 2) << "the click did not catch";
  // Released at once: the wind-up follows.
  EXPECT_EQ(await([](const GameFrame& f) { return f.phase != 2; }).phase, 3);
  SendDeleteWindow(window);
  EXPECT_EQ(AwaitExit(game), 0);
}

// Space is the left button: a tap between two frames starts the fall,
// held it catches and charges, and its release throws. The key's repeats
// while held change nothing (the display repeats held keys after 30 ms
// here, every 15 ms, so they come while charging), and the recording has
// the readings the game took, as for the mouse.
TEST_F(WindowTest, SpaceStartsCatchesChargesAndThrowsAsTheLeftButton) {
  unsigned repeat_delay = 0, repeat_interval = 0;
  ASSERT_TRUE(XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &repeat_delay, &repeat_interval));
  struct KeyRepeat {
    Display* display;
    unsigned delay, interval;
    ~KeyRepeat() {
      XkbSetAutoRepeatRate(display, XkbUseCoreKbd, delay, interval);
      XSync(display, False);
    }
  } restore{display, repeat_delay, repeat_interval};
  XAutoRepeatOn(display);
  XkbSetAutoRepeatRate(display, XkbUseCoreKbd, 30, 15);
  CopyGamePictures();
  Program& game = Start(PELORA_GAME_PROBE, dir.path, true, true, {"--record", "game.rec"});
  Window window = AwaitWindow(game.pid);
  ASSERT_NE(window, 0u) << ReadFileBytes(dir.path + "/stderr.txt");
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  std::this_thread::sleep_for(500ms);  // SDL settles focus changes late
  const KeyCode space = XKeysymToKeycode(display, XK_space);
  const auto key = [&](bool down) {
    XTestFakeKeyEvent(display, space, down ? True : False, CurrentTime);
    XSync(display, False);
  };
  const auto await = [&](auto done) { return AwaitFrame(game.from_stdout, done); };
  ASSERT_EQ(await([](const GameFrame& f) { return f.phase == 0; }).phase, 0);
  XTestFakeKeyEvent(display, space, True, CurrentTime);
  XTestFakeKeyEvent(display, space, False, CurrentTime);
  XSync(display, False);
  ASSERT_EQ(await([](const GameFrame& f) { return f.phase != 0; }).phase, 1)
      << "a tap of Space did not start the fall";

  // Held from the top of the catch band, it catches a frame or two later.
  // A pass the test was too slow for is tried again.
  GameFrame caught;
  for (int pass = 0; pass < 3 && caught.phase != 2; ++pass) {
    const GameFrame above = await(
        [](const GameFrame& f) { return f.phase == 1 && f.fruit_y >= 300 && f.fruit_y < 330; });
    ASSERT_EQ(above.phase, 1) << "the fruit never came to the band";
    key(true);
    caught = await([](const GameFrame& f) { return f.phase != 1 || f.fruit_y < 0; });
    if (caught.phase != 2) key(false);
  }
  ASSERT_EQ(caught.phase, 2) << "Space held did not catch";
  const GameFrame charged = await([](const GameFrame& f) { return f.phase != 2 || f.power >= 8; });
  ASSERT_EQ(charged.phase, 2) << "no charging while Space is held";
  key(false);
  EXPECT_EQ(await([](const GameFrame& f) { return f.phase != 2; }).phase, 3)
      << "releasing Space did not start the wind-up";
  SendDeleteWindow(window);
  EXPECT_EQ(AwaitExit(game), 0);
  // No mouse button was touched: the left button's readings are Space's.
  const std::string recording = ReadFileBytes(dir.path + "/game.rec");
  EXPECT_NE(recording.find(" 1\n"), std::string::npos) << "Space is not in the recording";
}

// Full screen where a window manager gives it: the picture fills the
// screen by the fit rule, with black bars, and the mouse reads back-buffer
// pixels. The screens the rule is checked on: the project's test display,
// where a whole multiple fills it, and a laptop's, where only the exact fit
// does (ctest runs this test on such a display of its own too).
TEST_F(WindowTest, F11TogglesFullScreenAndTheMouseFollows) {
  struct ScreenCase {
    int screen_width, screen_height;
    int left, top, width, height;  // the picture on the screen
    bool smooth;
  };
  const ScreenCase screens[] = {
      {2048, 1536, 64, 48, 1920, 1440, false},
      {1366, 768, 171, 0, 1024, 768, true},
  };
  const int screen = DefaultScreen(display);
  const int screen_width = DisplayWidth(display, screen);
  const int screen_height = DisplayHeight(display, screen);
  const ScreenCase* expected = nullptr;
  for (const ScreenCase& c : screens) {
    if (c.screen_width == screen_width && c.screen_height == screen_height) expected = &c;
  }
  if (expected == nullptr) {
    GTEST_SKIP() << "no expectations for a " << screen_width << "x" << screen_height
                 << " screen: run under xvfb-run -s \"-screen 0 2048x1536x24\"";
  }
  // X alone keeps the window's size: full screen needs a manager to happen.
  const std::string no_manager = StartWindowManager();
  if (!no_manager.empty()) GTEST_SKIP() << no_manager;

  Program& probe = Start(PELORA_PROBE, dir.path, true);
  Window window = AwaitWindow(probe.pid);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(AwaitActive(display, window)) << "a new window is active";
  std::this_thread::sleep_for(500ms);  // SDL settles focus changes late
  auto press_f11 = [&] {
    KeyCode key = XKeysymToKeycode(display, XK_F11);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XSync(display, False);
  };
  auto await_size = [&](int width, int height) {
    XWindowAttributes attributes{};
    for (int i = 0; i < 250; ++i) {
      AskMouse(probe);  // a frame, so the key is handled
      XGetWindowAttributes(display, window, &attributes);
      if (attributes.width == width && attributes.height == height) return true;
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "window " << attributes.width << "x" << attributes.height
                  << ", not " << width << "x" << height << "; log:\n"
                  << ReadFileBytes(dir.path + "/Log.txt");
    return false;
  };

  press_f11();
  ASSERT_TRUE(await_size(screen_width, screen_height));
  const int left = expected->left, top = expected->top;
  const int right = left + expected->width, bottom = top + expected->height;
  struct Point {
    const char* name;
    int x, y;  // on the screen
    const char* reads;
  };
  const Point points[] = {
      {"first pixel", left, top, "0 0 0"},
      {"last pixel", right - 1, bottom - 1, "639 479 0"},
      {"middle", (left + right) / 2, (top + bottom) / 2, "320 240 0"},
      {"bar left of the picture", left - 1, top, "-1 0 0"},
      {"bar right of the picture", right, bottom - 1, "640 479 0"},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(p.name);
    int window_x = 0, window_y = 0;
    WindowOrigin(window, window_x, window_y);
    XTestFakeMotionEvent(display, screen, window_x + p.x, window_y + p.y, CurrentTime);
    XSync(display, False);
    EXPECT_EQ(AwaitMouse(probe, p.reads), p.reads);
  }

  // The bars are black; the picture is the pattern pixel for pixel at a
  // whole multiple, and blends of it when smoothly scaled: its smooth
  // ramps (red by 7 a column, green by 5 a row) then show values between
  // the pattern's.
  AskMouse(probe);  // one more frame after the moves
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(screen_width),
                            static_cast<unsigned>(screen_height), AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  const auto pixel = [&](int x, int y) { return XGetPixel(image, x, y) & 0xFFFFFF; };
  for (const Point& bar : {Point{"left bar", left - 1, top + 10, ""},
                           Point{"right bar", right, bottom - 10, ""}}) {
    EXPECT_EQ(pixel(bar.x, bar.y), 0u) << bar.name;
  }
  int not_pattern = 0;
  for (int y = top; y < bottom; y += 7) {
    for (int x = left; x < right; x += 5) {
      int buffer_x = (x - left) * 640 / expected->width;
      int buffer_y = (y - top) * 480 / expected->height;
      const unsigned long red = pixel(x, y) >> 16, green = (pixel(x, y) >> 8) & 0xFF;
      // Away from where the ramps wrap round, a blend lies between the
      // pattern's values of the pixel and its neighbours.
      if (buffer_x < 1 || buffer_x > 34 || buffer_y < 1 || buffer_y > 49) continue;
      EXPECT_NEAR(static_cast<double>(red), (buffer_x * 7) & 0xFF, 7.0) << x << "," << y;
      EXPECT_NEAR(static_cast<double>(green), (buffer_y * 5) & 0xFF, 5.0) << x << "," << y;
      if (red % 7 != 0 || green % 5 != 0) ++not_pattern;
    }
  }
  XDestroyImage(image);
  if (expected->smooth) {
    EXPECT_GT(not_pattern, 0) << "scaled with whole pixels where it should be smooth";
  } else {
    EXPECT_EQ(not_pattern, 0) << "blended where whole pixels fit";
  }

  press_f11();
  EXPECT_TRUE(await_size(640, 480));
  EXPECT_TRUE(StillRunning(probe));
}

}  // namespace
