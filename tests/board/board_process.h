// A pelora-board server run by a test: started on 127.0.0.1 with a free
// port, against a scratch SQLite folder or, when PELORA_BOARD_TEST_DATABASE
// holds a postgresql:// address, that database emptied first.
#pragma once

#include <httplib.h>

#include <string>
#include <vector>

// The PostgreSQL address the tests run against, or empty for SQLite.
std::string TestDatabase();
// Drops the board's tables from the test database, when there is one.
void EmptyTestDatabase();

struct BoardProcess {
  int pid = -1;
  int port = 0;
  int out_fd = -1;  // the server's standard output, after its first line
  std::string data_dir;
  std::string first_line;

  BoardProcess() = default;
  BoardProcess(const BoardProcess&) = delete;
  BoardProcess& operator=(const BoardProcess&) = delete;
  ~BoardProcess();
};

// The arguments that point a server or a command at the test's database.
std::vector<std::string> DatabaseArguments(const std::string& data_dir);

// Starts pelora-board with the database arguments and extra, and waits for
// it to say where it listens. false (a test failure) when it does not.
bool StartBoard(BoardProcess& board, const std::string& data_dir,
                const std::vector<std::string>& extra = {});
// StartBoard in two steps, so that servers can start together: the
// process (started from the thread that stops it: a child dies with the
// thread that made it), then its first line.
bool LaunchBoard(BoardProcess& board, const std::string& data_dir,
                 const std::vector<std::string>& extra = {});
bool AwaitBoard(BoardProcess& board);
// Sends signal and waits for the exit: the exit status, or -1 when it did
// not exit normally.
int StopBoard(BoardProcess& board, int signal_number);

httplib::Client Client(const BoardProcess& board);

struct CommandResult {
  int status = -1;     // exit status, or -1 when it did not exit normally
  std::string output;  // standard output and error
};
// Runs pelora-board with the database arguments and args to its end.
CommandResult RunBoard(const std::string& data_dir, const std::vector<std::string>& args);
// Runs one SQL statement on the test's database as the board keeps it in
// data_dir (or the PostgreSQL one). false after a test failure.
bool RunSql(const std::string& data_dir, const std::string& sql);

// Sends raw bytes on a fresh connection and returns all that comes back
// before the server closes it.
std::string RawExchange(int port, const std::string& request);
