// The board's scores in SQLite (a file in the data folder, WAL) or
// PostgreSQL (a postgresql:// address), behind one set of calls. Every
// statement is prepared with its values bound, never spliced into the SQL.
// Connections are pooled; each is used by one request at a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct pg_conn;

enum class DbKind { kSqlite, kPostgres };

struct Connection {
  sqlite3* lite = nullptr;
  pg_conn* pg = nullptr;
};

struct Store {
  DbKind kind = DbKind::kSqlite;
  std::string target;  // the SQLite file, or the PostgreSQL address
  std::mutex mutex;
  std::condition_variable returned;
  std::vector<Connection> idle;
  int open_count = 0;
  int max_connections = 8;
};

struct NewScore {
  std::string name;
  double distance = 0.0;
  std::string distance_text;
  std::string landing;  // the landing's x as "%.17g": the same landing again
  std::int64_t frames = 0;
  std::string version;
  std::string recording;
  std::string submitted;  // UTC, ISO 8601
};

struct ScoreRow {
  std::int64_t rank = 0;
  std::int64_t id = 0;
  std::string name;
  std::string distance;
  std::string submitted;
};

// The schema this server writes; older ones are upgraded at start.
constexpr int kSchemaVersion = 1;

// Opens the store and creates or upgrades its schema, under a database lock
// so that servers starting together do not race. false with the reason.
bool OpenStore(Store& store, DbKind kind, const std::string& target,
               int max_connections, std::string* error);
void CloseStore(Store& store);

// Stores the score unless the same name already has the same landing.
// created false: the first entry's id is returned.
bool InsertScore(Store& store, const NewScore& score, std::int64_t* id,
                 bool* created, std::string* error);
// Rank, name, distance and time of entry id; found false when there is none.
bool FindScore(Store& store, std::int64_t id, ScoreRow* row, bool* found,
               std::string* error);
bool FindRecording(Store& store, std::int64_t id, std::string* recording,
                   bool* found, std::string* error);
// Best first, ties by the earlier submission.
bool ListScores(Store& store, std::int64_t limit, std::int64_t offset,
                std::int64_t* total, std::vector<ScoreRow>* rows,
                std::string* error);
bool RemoveScore(Store& store, std::int64_t id, bool* found, std::string* error);
// true while the database answers.
bool PingStore(Store& store, std::string* error);
// SQLite only: a consistent copy of the database at path, taken online.
bool BackupStore(Store& store, const std::string& path, std::string* error);
