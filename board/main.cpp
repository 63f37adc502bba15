// pelora-board: the world board. Every score arrives with the recording of
// its throw, which the server replays through the game's own rules.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "server.h"

namespace {

// Turns the command line into either a running HTTP server or a single maintenance command on the
// same store. ParseArguments fills the options and the Command, and OpenBoardStore then opens
// PostgreSQL or SQLite from them. With a verb given, RunCommand does its work and the process ends
// without binding a port; with none, main binds, serves until SIGTERM or SIGINT, and closes the
// store last. Errors go to stderr after the program's name, and exit status 2 marks a bad
// argument, 1 a failure while running.
constexpr char kUsage[] =
    "Usage: pelora-board [OPTION]...            serve the board\n"
    "       pelora-board [OPTION]... backup FILE  copy a SQLite board to FILE, online\n"
    "       pelora-board [OPTION]... remove ID    remove the entry ID\n"
    "\n"
    "  --listen HOST:PORT   where to serve (default 127.0.0.1:8080; [::1]:8080 for\n"
    "                       IPv6; port 0 picks a free one, printed at start)\n"
    "  --data DIR           the SQLite board's folder, made if missing (default\n"
    "                       $STATE_DIRECTORY as systemd sets it, else ./board-data)\n"
    "  --database URL       a postgresql://... address instead of SQLite\n"
    "  --page DIR           serve the built page from DIR at /\n"
    "  --origin ORIGIN      let the page at ORIGIN (e.g. https://example.org) call\n"
    "                       the API from the browser; repeat for more, * for any\n"
    "  --trust-proxy        count each client by the rightmost X-Forwarded-For\n"
    "                       entry, as a reverse proxy in front sets it\n"
    "  --submit-limit N     submissions a minute per address (default 10)\n"
    "  --read-limit N       other requests a minute per address (default 600)\n"
    "  --threads N          requests served at once (default 32)\n"
    "  --queue N            accepted connections waiting for a thread (default 256)\n"
    "  --timeout SECONDS    for each read or write on a connection (default 10)\n"
    "  --help               this text\n";

// The whole text has to be a decimal int of at least low: "12x" fails because parsing stops at the
// x, and "", "+5" and values too big for an int fail in from_chars. *value may already be
// overwritten when this returns false ("12x" leaves 12), so callers must not use it then.
bool ParseNumber(const char* text, int low, int* value) {
  const char* end = text + std::strlen(text);
  const auto [last, status] = std::from_chars(text, end, *value);
  return status == std::errc() && last == end && *value >= low;
}

// HOST:PORT, [IPV6]:PORT.
bool ParseListen(const std::string& text, BoardOptions* options) {
  // The last colon splits host from port, so those inside an IPv6 address stay with the host:
  // "[::1]:8080" splits at index 5, and the brackets are then stripped to leave "::1".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  if (host.front() == '[') {
    if (host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  }
  int port = 0;
  // Port 0 passes, as it asks for any free port. The options are written only after both halves
  // are accepted.
  if (!ParseNumber(text.c_str() + colon + 1, 0, &port) || port > 65535) return false;
  options->host = host;
  options->port = port;
  return true;
}

// An empty verb means serve. The argument stays as raw text here; RunCommand checks that an id is
// a number.
struct Command {
  std::string verb;  // "", "backup" or "remove"
  std::string argument;
};

// 0 to go on, else the status to exit with.
int ParseArguments(int argc, char** argv, BoardOptions* options, Command* command) {
  // Takes i by reference and steps it onto the value, so the loop doesn't read the value as an
  // option. When nothing follows, i stays put and the message can name the option.
  const auto value = [&](int& i) -> const char* {
    if (i + 1 >= argc) {
      std::fprintf(stderr, "pelora-board: %s needs a value (see --help)\n", argv[i]);
      return nullptr;
    }
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const char* text = nullptr;
    // Numeric options only point this at their field and fall through to the shared parse at the
    // bottom of the loop; the other branches finish with continue or return.
    int* number = nullptr;
    int low = 1;
    if (option == "--help") {
      std::fputs(kUsage, stdout);
      // Zero would mean go on, so help returns a negative value, which main turns into exit status
      // 0.
      return -1;
    } else if (option == "--trust-proxy") {
      options->trust_proxy = true;
      continue;
    } else if (option == "--listen" || option == "--data" || option == "--database" ||
               option == "--page" || option == "--origin") {
      if ((text = value(i)) == nullptr) return 2;
      if (option == "--listen" && !ParseListen(text, options)) {
        std::fprintf(stderr, "pelora-board: --listen wants HOST:PORT, got \"%s\"\n", text);
        return 2;
      }
      if (option == "--data") options->data_dir = text;
      if (option == "--database") options->database = text;
      if (option == "--page") options->page_dir = text;
      if (option == "--origin") options->origins.emplace_back(text);
      continue;
    } else if (option == "--submit-limit") {
      number = &options->limits.submissions_per_minute;
    } else if (option == "--read-limit") {
      number = &options->limits.reads_per_minute;
    } else if (option == "--threads") {
      number = &options->threads;
    } else if (option == "--queue") {
      number = &options->queue;
    } else if (option == "--timeout") {
      // Only one verb is taken: a second one fails this test and is reported as an unknown
      // argument.
      number = &options->timeout_seconds;
    } else if ((option == "backup" || option == "remove") && command->verb.empty()) {
      if ((text = value(i)) == nullptr) return 2;
      command->verb = option;
      command->argument = text;
      continue;
    } else {
      std::fprintf(stderr, "pelora-board: unknown argument \"%s\" (see --help)\n",
                   option.c_str());
      return 2;
    }
    if ((text = value(i)) == nullptr) return 2;
    if (!ParseNumber(text, low, number)) {
      std::fprintf(stderr, "pelora-board: %s wants a whole number of %d or more, got \"%s\"\n",
                   option.c_str(), low, text);
      return 2;
    }
  }
  return 0;
}

// A database address wins over the data folder, which is then neither made nor read. On failure
// the reason has already been printed, so the caller just exits.
bool OpenBoardStore(const BoardOptions& options, Store& store) {
  std::string error;
  if (!options.database.empty()) {
    if (!options.database.starts_with("postgresql://") &&
        !options.database.starts_with("postgres://")) {
      std::fprintf(stderr, "pelora-board: --database wants a postgresql:// address\n");
      return false;
    }
    if (OpenStore(store, DbKind::kPostgres, options.database, options.threads, &error)) {
      return true;
    }
    std::fprintf(stderr, "pelora-board: PostgreSQL: %s\n", error.c_str());
    return false;
  }
  std::string dir = options.data_dir;
  if (dir.empty()) {
    const char* state = std::getenv("STATE_DIRECTORY");
    // The order is --data, then a non-empty STATE_DIRECTORY, then board-data under the working
    // directory. mkdir makes one level only, so the parent must exist; a folder already there is
    // fine.
    dir = state != nullptr && *state != '\0' ? state : "board-data";
  }
  // The board holds no secret, but its folder is the server's alone.
  if (mkdir(dir.c_str(), 0750) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "pelora-board: cannot make %s: %s\n", dir.c_str(),
                 std::strerror(errno));
    return false;
  }
  const std::string file = dir + "/board.sqlite";
  if (OpenStore(store, DbKind::kSqlite, file, options.threads, &error)) return true;
  std::fprintf(stderr, "pelora-board: %s: %s\n", file.c_str(), error.c_str());
  return false;
}

// Returns the process's exit status. Any verb other than "backup" is handled as a removal, so main
// must not call this with an empty one.
int RunCommand(const Command& command, Store& store) {
  std::string error;
  if (command.verb == "backup") {
    if (!BackupStore(store, command.argument, &error)) {
      std::fprintf(stderr, "pelora-board: backup to %s: %s\n", command.argument.c_str(),
                   error.c_str());
      return 1;
    }
    std::printf("backed up to %s\n", command.argument.c_str());
    return 0;
  }
  long long id = 0;
  const std::string& text = command.argument;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The id must use up the whole text: for "12abc" end points at the a, and nothing is removed.
  if (status != std::errc() || end != text.data() + text.size() || id < 1) {
    std::fprintf(stderr, "pelora-board: remove wants an entry's id, got \"%s\"\n",
                 command.argument.c_str());
    return 2;
  }
  // Tells an id that isn't on the board apart from a store that failed; both exit with 1 but print
  // different messages.
  bool found = false;
  if (!RemoveScore(store, id, &found, &error)) {
    std::fprintf(stderr, "pelora-board: remove: %s\n", error.c_str());
    return 1;
  }
  if (!found) {
    std::fprintf(stderr, "pelora-board: no entry %lld\n", id);
    return 1;
  }
  std::printf("removed entry %lld\n", id);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Board board;
  Command command;
  const int parsed = ParseArguments(argc, argv, &board.options, &command);
  if (parsed != 0) return parsed < 0 ? 0 : parsed;
  // Every thread started from here on leaves SIGTERM and SIGINT to the
  // one that waits for them.
  sigset_t stop_signals;
  // A new thread inherits its creator's signal mask, so this has to come before the store is
  // opened or any other thread can start.
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Writing to a connection the client has closed would otherwise kill the process; with this the
  // write fails with an error instead.
  signal(SIGPIPE, SIG_IGN);

  if (!OpenBoardStore(board.options, board.store)) return 1;
  if (!command.verb.empty()) {
    const int status = RunCommand(command, board.store);
    CloseStore(board.store);
    return status;
  }
  SetUpBoard(board);
  int port = board.options.port;
  // With port 0 the system's choice lands in the local port, which the start message prints; the
  // options keep the 0 that was asked for.
  const bool bound = port == 0
                         ? (port = board.server.bind_to_any_port(board.options.host)) > 0
                         : board.server.bind_to_port(board.options.host, port);
  if (!bound) {
    std::fprintf(stderr, "pelora-board: cannot listen on %s:%d\n", board.options.host.c_str(),
                 board.options.port);
    CloseStore(board.store);
    return 1;
  }
  std::printf("pelora-board listening on %s:%d\n", board.options.host.c_str(), port);
  // Stdout is fully buffered when it isn't a terminal, so without the flush a script waiting for
  // the chosen port would see nothing.
  std::fflush(stdout);
  // SIGTERM: stop accepting; listen_after_bind returns once the requests in
  // flight are answered.
  std::thread waiter([&board, stop_signals] {
    // sigwait takes the blocked signal in an ordinary thread, so stop() isn't bound by the limits
    // on what a signal handler may call.
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    if (signal_number != 0) board.server.stop();
  });
  const bool served = board.server.listen_after_bind();
  // A stop from elsewhere (a listen failure) still ends the waiter.
  pthread_kill(waiter.native_handle(), SIGTERM);
  // The waiter holds a reference to board, and destroying a thread that is still joinable ends the
  // program, so the join comes before the store closes and main returns.
  waiter.join();
  CloseStore(board.store);
  std::printf("pelora-board stopped\n");
  return served ? 0 : 1;
}
