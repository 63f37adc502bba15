/*
 * Runs pelora-board as a child process for the tests and reaches the data behind it. A server goes
 * through LaunchBoard, AwaitBoard and StopBoard, with BoardProcess carrying its pid, pipe, port
 * and data folder between them. AwaitBoard has to come before Client, because it fills in the
 * port. RunBoard instead collects a command's output until the command exits. The address from
 * TestDatabase decides between PostgreSQL and the SQLite file in the data folder.
 */
#include "board_process.h"

#include "board_data.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

std::string TestDatabase() {
  const char* address = std::getenv("PELORA_BOARD_TEST_DATABASE");
  return address != nullptr ? address : "";
}

void EmptyTestDatabase() {
  const std::string address = TestDatabase();
  if (address.empty()) return;
  PGconn* db = PQconnectdb(address.c_str());
  ASSERT_EQ(PQstatus(db), CONNECTION_OK) << PQerrorMessage(db);
  // DROP TABLE IF EXISTS raises a notice for a missing table, so the message level is raised
  // first. PQexec returns the result of the last statement.
  PGresult* result = PQexec(db,
                            "SET client_min_messages = warning;"
                            "DROP TABLE IF EXISTS scores, board_schema");
  EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(db);
  PQclear(result);
  PQfinish(db);
}

std::vector<std::string> DatabaseArguments(const std::string& data_dir) {
  const std::string address = TestDatabase();
  if (!address.empty()) return {"--database", address};
  return {"--data", data_dir};
}

BoardProcess::~BoardProcess() {
  if (pid > 0) StopBoard(*this, SIGKILL);
  if (out_fd >= 0) close(out_fd);
}

namespace {

// Starts pelora-board with args, its standard output (and error, when
// asked) into a pipe. The child's pid, and the pipe's end to read.
pid_t Spawn(std::vector<std::string> args, bool with_errors, int* out_fd) {
  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // A test that dies leaves no server behind.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(out[1], 1);
    if (with_errors) dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    // The pointers lead into args, this function's own copy, which lives until execv replaces the
    // process. execv needs the null pointer at the end.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process; RunBoard then reports status 127.
    _exit(127);
  }
  // The parent has to drop its write end: a read on the pipe reports the end only when no writer
  // is left, and RunBoard's loop waits for that.
  close(out[1]);
  *out_fd = out[0];
  return pid;
}

std::vector<std::string> BoardArguments(const std::string& data_dir,
                                        const std::vector<std::string>& extra) {
  std::vector<std::string> args = {BuiltPath("PELORA_BOARD_EXE", PELORA_BOARD_EXE)};
  for (const std::string& arg : DatabaseArguments(data_dir)) args.push_back(arg);
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

}  // namespace

CommandResult RunBoard(const std::string& data_dir, const std::vector<std::string>& args) {
  CommandResult result;
  int fd = -1;
  const pid_t pid = Spawn(BoardArguments(data_dir, args), true, &fd);
  if (pid < 0) return result;
  char buffer[4096];
  // The output is read to its end before waitpid. A child that writes more than the pipe holds
  // would otherwise block and never exit.
  for (ssize_t got = 0; (got = read(fd, buffer, sizeof buffer)) > 0;) {
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool RunSql(const std::string& data_dir, const std::string& sql) {
  const std::string address = TestDatabase();
  if (!address.empty()) {
    PGconn* db = PQconnectdb(address.c_str());
    PGresult* result = PQexec(db, sql.c_str());
    // A statement that returns rows gives PGRES_TUPLES_OK, so it counts as a failure here.
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    EXPECT_TRUE(ok) << sql << ": " << PQerrorMessage(db);
    PQclear(result);
    PQfinish(db);
    return ok;
  }
  sqlite3* db = nullptr;
  const std::string path = data_dir + "/board.sqlite";
  // Without SQLITE_OPEN_CREATE a missing board file is an error, not a new empty database.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << path << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return false;
  }
  char* message = nullptr;
  const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  EXPECT_TRUE(ok) << sql << ": " << (message != nullptr ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
  return ok;
}

bool StartBoard(BoardProcess& board, const std::string& data_dir,
                const std::vector<std::string>& extra) {
  return LaunchBoard(board, data_dir, extra) && AwaitBoard(board);
}

bool LaunchBoard(BoardProcess& board, const std::string& data_dir,
                 const std::vector<std::string>& extra) {
  // Port 0 lets the system pick a free port, which AwaitBoard then takes from the first line.
  std::vector<std::string> args = {"--listen", "127.0.0.1:0"};
  args.insert(args.end(), extra.begin(), extra.end());
  int fd = -1;
  const pid_t pid = Spawn(BoardArguments(data_dir, args), false, &fd);
  if (pid < 0) return false;
  board.pid = pid;
  board.out_fd = fd;
  board.data_dir = data_dir;
  return true;
}

bool AwaitBoard(BoardProcess& board) {
  const int fd = board.out_fd;
  // The first line says where it listens; nothing comes when it fails.
  std::string line;
  // Reading one byte at a time leaves whatever follows the newline in the pipe.
  char c = 0;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  board.first_line = line;
  const std::size_t colon = line.rfind(':');
  if (!line.starts_with("pelora-board listening on ") || colon == std::string::npos) {
    ADD_FAILURE() << "the board did not start: \"" << line << "\"";
    StopBoard(board, SIGKILL);
    return false;
  }
  board.port = std::atoi(line.c_str() + colon + 1);
  return true;
}

int StopBoard(BoardProcess& board, int signal_number) {
  // This also keeps -1 away from kill, which would take it as every process the user may signal.
  if (board.pid <= 0) return -1;
  kill(board.pid, signal_number);
  int status = 0;
  waitpid(board.pid, &status, 0);
  // Once reaped, the pid may go to another process, so a later stop or the destructor must not
  // signal it.
  board.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

httplib::Client Client(const BoardProcess& board) {
  httplib::Client client("127.0.0.1", board.port);
  client.set_read_timeout(30, 0);
  return client;
}

// The reading ends when the server closes the connection, so a request should carry Connection:
// close. A failed connect or a short send gives an empty reply.
std::string RawExchange(int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
      reply.append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(fd);
  return reply;
}
