#include "board_process.h"

#include "board_data.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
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

bool StartBoard(BoardProcess& board, const std::string& data_dir,
                const std::vector<std::string>& extra) {
  std::vector<std::string> args = {BuiltPath("PELORA_BOARD_EXE", PELORA_BOARD_EXE), "--listen",
                                   "127.0.0.1:0"};
  for (const std::string& arg : DatabaseArguments(data_dir)) args.push_back(arg);
  args.insert(args.end(), extra.begin(), extra.end());
  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // A test that dies leaves no server behind.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  board.pid = pid;
  board.out_fd = out[0];
  board.data_dir = data_dir;
  // The first line says where it listens; nothing comes when it fails.
  std::string line;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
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
  if (board.pid <= 0) return -1;
  kill(board.pid, signal_number);
  int status = 0;
  waitpid(board.pid, &status, 0);
  board.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

httplib::Client Client(const BoardProcess& board) {
  httplib::Client client("127.0.0.1", board.port);
  client.set_read_timeout(30, 0);
  return client;
}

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
