/*
 * Keeps the scores in SQLite or PostgreSQL behind one set of functions. Each public operation goes
 * through WithConnection, which borrows a connection from the store's pool, runs the SQL through
 * Run and gives the connection back. Run picks the database by which handle is set, and both
 * return rows as text. OpenStore must succeed first, since it creates or upgrades the tables the
 * other functions query. The pool's idle list and open_count are guarded by the store's mutex,
 * which is not held while a statement runs.
 */
#include "store.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <thread>

namespace {

// One statement parameter; type says which of the three other fields counts.
struct Value {
  enum class Type { kText, kInt, kReal } type = Type::kText;
  std::string text;
  std::int64_t integer = 0;
  double real = 0.0;
};

Value Text(const std::string& text) { return {Value::Type::kText, text, 0, 0.0}; }
Value Int(std::int64_t value) { return {Value::Type::kInt, "", value, 0.0}; }
Value Real(double value) { return {Value::Type::kReal, "", 0, value}; }

using Row = std::vector<std::string>;

// A lock number of our own for the schema upgrade on PostgreSQL.
constexpr std::int64_t kSchemaLock = 0x70656C6F7261;  // "pelora"

// Gives PostgreSQL its parameters as text. 17 significant digits bring a double back unchanged, so
// both databases store the same distance.
std::string AsText(const Value& value) {
  char text[32];
  switch (value.type) {
    case Value::Type::kText:
      return value.text;
    case Value::Type::kInt:
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value.integer));
      return text;
    case Value::Type::kReal:
      std::snprintf(text, sizeof text, "%.17g", value.real);
      return text;
  }
  return "";
}

// SQL is written with PostgreSQL's $1, $2...; SQLite reads the same
// numbered parameters as ?1, ?2... No statement here holds a $ otherwise.
std::string ForSqlite(const char* sql) {
  std::string text(sql);
  for (char& c : text) {
    if (c == '$') c = '?';
  }
  return text;
}

// Runs one statement; text after the first one would be ignored, so scripts go through RunScript.
// Result rows are added to *rows without clearing it, and a caller that reuses the vector has to
// clear it.
bool RunSqlite(sqlite3* db, const char* sql, const std::vector<Value>& values,
               std::vector<Row>* rows, std::string* error) {
  sqlite3_stmt* statement = nullptr;
  const std::string text = ForSqlite(sql);
  if (sqlite3_prepare_v2(db, text.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(db);
    return false;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    // SQLite numbers parameters from 1, so values[0] is ?1.
    const int at = static_cast<int>(i + 1);
    const Value& value = values[i];
    if (value.type == Value::Type::kText) {
      // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on how
      // long the value lives.
      sqlite3_bind_text(statement, at, value.text.data(),
                        static_cast<int>(value.text.size()), SQLITE_TRANSIENT);
    } else if (value.type == Value::Type::kInt) {
      sqlite3_bind_int64(statement, at, value.integer);
    } else {
      sqlite3_bind_double(statement, at, value.real);
    }
  }
  int status = 0;
  while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
    if (rows == nullptr) continue;
    Row row;
    const int columns = sqlite3_column_count(statement);
    for (int c = 0; c < columns; ++c) {
      const auto* cell = sqlite3_column_text(statement, c);
      // Asked after sqlite3_column_text, which may convert the cell and so settles its size in
      // bytes. A NULL cell becomes an empty string of size 0.
      const int size = sqlite3_column_bytes(statement, c);
      row.emplace_back(cell == nullptr ? "" : reinterpret_cast<const char*>(cell),
                       static_cast<std::size_t>(size));
    }
    rows->push_back(std::move(row));
  }
  const bool done = status == SQLITE_DONE;
  // Read before sqlite3_finalize, while the message still belongs to this statement.
  if (!done) *error = sqlite3_errmsg(db);
  sqlite3_finalize(statement);
  return done;
}

bool RunPostgres(PGconn* db, const char* sql, const std::vector<Value>& values,
                 std::vector<Row>* rows, std::string* error) {
  std::vector<std::string> texts;
  texts.reserve(values.size());
  // All texts are built before any pointer is taken: moving a short string would also move its
  // characters and leave a pointer to them dangling.
  for (const Value& value : values) texts.push_back(AsText(value));
  std::vector<const char*> pointers;
  std::vector<int> lengths;
  for (const std::string& text : texts) {
    pointers.push_back(text.c_str());
    lengths.push_back(static_cast<int>(text.size()));
  }
  // The null type list lets the server infer each parameter's type from its use, and the final 0
  // asks for results as text, the form the rows have with SQLite too.
  PGresult* result = PQexecParams(db, sql, static_cast<int>(values.size()), nullptr,
                                  pointers.data(), lengths.data(), nullptr, 0);
  const ExecStatusType status = PQresultStatus(result);
  // A statement that returns no rows ends in PGRES_COMMAND_OK; SELECT and RETURNING end in
  // PGRES_TUPLES_OK, even when they find nothing.
  const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  if (!ok) {
    *error = PQresultErrorMessage(result);
    while (!error->empty() && error->back() == '\n') error->pop_back();
  } else if (rows != nullptr) {
    const int count = PQntuples(result);
    const int columns = PQnfields(result);
    for (int r = 0; r < count; ++r) {
      Row row;
      for (int c = 0; c < columns; ++c) {
        row.emplace_back(PQgetvalue(result, r, c),
                         static_cast<std::size_t>(PQgetlength(result, r, c)));
      }
      rows->push_back(std::move(row));
    }
  }
  // Frees the result after success and failure alike; the error text and the cells have been
  // copied by now.
  PQclear(result);
  return ok;
}

// Expects an open connection, where either lite or pg is set. The SQL must suit both databases
// unless the caller has checked the kind.
bool Run(const Connection& connection, const char* sql,
         const std::vector<Value>& values, std::vector<Row>* rows,
         std::string* error) {
  if (connection.lite != nullptr) return RunSqlite(connection.lite, sql, values, rows, error);
  return RunPostgres(connection.pg, sql, values, rows, error);
}

// SQLite has one writer at a time; the others wait here, in short steps
// (SQLite's own busy timeout sleeps up to 100 ms at a time), 10 s at most.
int WaitForWriter(void*, int tries) {
  constexpr int kMaxTries = 50000;
  // Returning 0 makes SQLite give up, and the statement fails with SQLITE_BUSY. 50000 tries of 200
  // microseconds make up the 10 s.
  if (tries >= kMaxTries) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(200));
  return 1;
}

void CloseConnection(Connection& connection) {
  if (connection.lite != nullptr) sqlite3_close_v2(connection.lite);
  if (connection.pg != nullptr) PQfinish(connection.pg);
  // Clears the handles, so closing the same object again does nothing.
  connection = {};
}

// A connection that cannot be opened is closed here. If a later setup statement fails, the handle
// is already in *connection, and closing it is left to Borrow.
bool OpenConnection(const Store& store, Connection* connection, std::string* error) {
  if (store.kind == DbKind::kSqlite) {
    sqlite3* db = nullptr;
    // NOMUTEX turns off SQLite's own locking per connection, which works because the pool lends a
    // connection to one caller at a time.
    const int status = sqlite3_open_v2(
        store.target.c_str(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (status != SQLITE_OK) {
      *error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(status);
      // SQLite may hand out a handle even when opening fails, and it must be closed; a null one is
      // ignored.
      sqlite3_close_v2(db);
      return false;
    }
    sqlite3_busy_handler(db, WaitForWriter, nullptr);
    connection->lite = db;
    // WAL: readers never wait for the writer. NORMAL is safe with WAL: a
    // power cut may lose the last commits, never corrupt the file.
    // Two servers opening a new file together: switching it to WAL can be
    // refused at once, without the busy handler (SQLite's guard against a
    // deadlock between two readers that both want to write), so try again.
    for (int tries = 0;; ++tries) {
      if (Run(*connection, "PRAGMA journal_mode=WAL", {}, nullptr, error)) break;
      // The low byte is the primary code, so extended forms of busy count as well: 517 & 0xFF is
      // 5, SQLITE_BUSY. 500 waits of 10 ms give up after about 5 s; other errors end at once.
      if ((sqlite3_errcode(db) & 0xFF) != SQLITE_BUSY || tries >= 500) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // This setting belongs to the connection and not to the file, so it is made on each open.
    return Run(*connection, "PRAGMA synchronous=NORMAL", {}, nullptr, error);
  }
  PGconn* db = PQconnectdb(store.target.c_str());
  if (PQstatus(db) != CONNECTION_OK) {
    *error = PQerrorMessage(db);
    while (!error->empty() && error->back() == '\n') error->pop_back();
    // libpq returns an object even for a failed connection, and it has to be freed.
    PQfinish(db);
    return false;
  }
  connection->pg = db;
  // Keeps notices off stderr, such as the one that CREATE TABLE IF NOT EXISTS gives for a table
  // already there.
  return Run(*connection, "SET client_min_messages = warning", {}, nullptr, error);
}

// One connection for the caller alone, opened when none is idle and the
// pool has room; else waits for one.
bool Borrow(Store& store, Connection* connection, std::string* error) {
  std::unique_lock<std::mutex> lock(store.mutex);
  store.returned.wait(lock, [&] {
    return !store.idle.empty() || store.open_count < store.max_connections;
  });
  if (!store.idle.empty()) {
    *connection = store.idle.back();
    store.idle.pop_back();
    return true;
  }
  // Counted before the mutex is released, so that callers opening at the same time cannot exceed
  // max_connections together. The opening itself can be slow and runs without the mutex, leaving
  // others free to borrow and return.
  ++store.open_count;
  lock.unlock();
  if (OpenConnection(store, connection, error)) return true;
  CloseConnection(*connection);
  lock.lock();
  --store.open_count;
  // The place given up may be what another caller is waiting for.
  store.returned.notify_one();
  return false;
}

// A PostgreSQL connection that broke is dropped, and the next borrower
// opens a fresh one.
void GiveBack(Store& store, Connection& connection) {
  // PQstatus reads what libpq already knows and sends nothing. A SQLite connection goes back to
  // the idle list whatever its last statement did.
  const bool broken = connection.pg != nullptr && PQstatus(connection.pg) != CONNECTION_OK;
  std::lock_guard<std::mutex> lock(store.mutex);
  if (broken) {
    CloseConnection(connection);
    --store.open_count;
  } else {
    store.idle.push_back(connection);
  }
  // Needed in both cases: a waiter can take the idle connection or open one in the place just
  // freed.
  store.returned.notify_one();
}

// Runs body with a borrowed connection.
template <typename Body>
bool WithConnection(Store& store, std::string* error, Body body) {
  Connection connection;
  if (!Borrow(store, &connection, error)) return false;
  // body must not call a function that borrows from the same store: with max_connections at 1 it
  // would wait for the connection its own caller holds. What body returns becomes the result, and
  // the connection goes back after failure too.
  const bool ok = body(connection);
  GiveBack(store, connection);
  return ok;
}

// The whole text must be a number: "12x" and "" fail. Negative numbers are accepted.
bool ParseInt(const std::string& text, std::int64_t* value) {
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return status == std::errc() && end == text.data() + text.size();
}

// Each schema version's statements, applied in order from the stored one.
const char* const kSqliteSchema[kSchemaVersion] = {
    "CREATE TABLE scores ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " name TEXT NOT NULL,"
    " distance REAL NOT NULL,"
    " distance_text TEXT NOT NULL,"
    " landing TEXT NOT NULL,"
    " frames INTEGER NOT NULL,"
    " version TEXT NOT NULL,"
    " recording TEXT NOT NULL,"
    " submitted TEXT NOT NULL,"
    " UNIQUE (name, landing));"
    "CREATE INDEX scores_order ON scores (distance DESC, id);",
};
// The same tables in PostgreSQL's types. UpgradeLocked indexes either array with the same number,
// so a new version needs an entry in both. ON CONFLICT in InsertScore depends on UNIQUE (name,
// landing), and the index has the order in which ListScores sorts.
const char* const kPostgresSchema[kSchemaVersion] = {
    "CREATE TABLE scores ("
    " id BIGSERIAL PRIMARY KEY,"
    " name TEXT NOT NULL,"
    " distance DOUBLE PRECISION NOT NULL,"
    " distance_text TEXT NOT NULL,"
    " landing TEXT NOT NULL,"
    " frames BIGINT NOT NULL,"
    " version TEXT NOT NULL,"
    " recording TEXT NOT NULL,"
    " submitted TEXT NOT NULL,"
    " UNIQUE (name, landing));"
    "CREATE INDEX scores_order ON scores (distance DESC, id);",
};

// Runs several statements separated by semicolons and stops at the first that fails. It returns no
// rows.
bool RunScript(const Connection& connection, const char* sql, std::string* error) {
  if (connection.lite != nullptr) {
    char* message = nullptr;
    if (sqlite3_exec(connection.lite, sql, nullptr, nullptr, &message) == SQLITE_OK) {
      return true;
    }
    *error = message != nullptr ? message : "unknown SQLite error";
    // The message was allocated by SQLite and must be freed by it, after the copy above.
    sqlite3_free(message);
    return false;
  }
  // Several statements in one go: the simple protocol, with no values.
  PGresult* result = PQexec(connection.pg, sql);
  // PQexec gives the result of the last statement, so a script has to end in one without rows;
  // ending in a SELECT, it would be taken as failed.
  const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
  if (!ok) {
    *error = PQresultErrorMessage(result);
    while (!error->empty() && error->back() == '\n') error->pop_back();
  }
  PQclear(result);
  return ok;
}

// Brings the tables to kSchemaVersion. The caller must have a transaction open that shuts out
// other servers, or two of them could read the same version and both run its steps.
bool UpgradeLocked(const Store& store, const Connection& connection, std::string* error) {
  std::vector<Row> rows;
  if (!Run(connection, "CREATE TABLE IF NOT EXISTS board_schema (version INTEGER NOT NULL)",
           {}, nullptr, error) ||
      !Run(connection, "SELECT version FROM board_schema", {}, &rows, error)) {
    return false;
  }
  std::int64_t version = 0;
  if (rows.empty()) {
    // A new database gets its single row with version 0, and the loop below then runs from the
    // first step.
    if (!Run(connection, "INSERT INTO board_schema (version) VALUES (0)", {}, nullptr, error)) {
      return false;
    }
  } else if (!ParseInt(rows[0][0], &version)) {
    *error = "the schema version \"" + rows[0][0] + "\" is not a number";
    return false;
  }
  // Stops before changing tables whose layout this server does not know.
  if (version > kSchemaVersion) {
    *error = "the database's schema is version " + std::to_string(version) +
             ", newer than this server's " + std::to_string(kSchemaVersion) +
             ": run the newer server";
    return false;
  }
  const char* const* steps =
      store.kind == DbKind::kSqlite ? kSqliteSchema : kPostgresSchema;
  // steps[v] leads from version v to v + 1. With 1 stored and kSchemaVersion at 3, steps[1] and
  // steps[2] would run.
  for (std::int64_t v = version; v < kSchemaVersion; ++v) {
    if (!RunScript(connection, steps[v], error)) return false;
  }
  // Needs no WHERE, as the table holds one row. When there was nothing to upgrade, it writes the
  // same number again.
  return Run(connection, "UPDATE board_schema SET version = $1", {Int(kSchemaVersion)},
             nullptr, error);
}

bool Upgrade(Store& store, std::string* error) {
  return WithConnection(store, error, [&](Connection& connection) {
    // SQLite: BEGIN IMMEDIATE takes the write lock at once, and the busy
    // timeout makes a second server wait for it. PostgreSQL: an advisory
    // lock held to the end of the transaction.
    const bool begun =
        store.kind == DbKind::kSqlite
            ? Run(connection, "BEGIN IMMEDIATE", {}, nullptr, error)
            : Run(connection, "BEGIN", {}, nullptr, error) &&
                  Run(connection, "SELECT pg_advisory_xact_lock($1)",
                      {Int(kSchemaLock)}, nullptr, error);
    if (!begun) return false;
    // Takes any error of the ROLLBACK, so that *error keeps the reason the upgrade failed.
    std::string ignored;
    // Both databases can roll back CREATE TABLE, so a failed step leaves neither half a schema nor
    // a wrong version number.
    if (!UpgradeLocked(store, connection, error)) {
      Run(connection, "ROLLBACK", {}, nullptr, &ignored);
      return false;
    }
    return Run(connection, "COMMIT", {}, nullptr, error);
  });
}

// The rank is one more than the number of entries ahead: those with a larger distance, and those
// with an equal one and a smaller id. With distances 90, 80 and 80 and ids 4, 2 and 7, entry 7 has
// two ahead and ranks third. This order has to match the ORDER BY in ListScores, or the two would
// give different ranks.
constexpr char kRankedScore[] =
    "SELECT (SELECT count(*) FROM scores b WHERE b.distance > s.distance OR "
    "(b.distance = s.distance AND b.id < s.id)) + 1, s.id, s.name, "
    "s.distance_text, s.submitted FROM scores s WHERE s.id = $1";

// Reads the columns by position, in the order kRankedScore selects them.
void FillRow(const Row& row, ScoreRow* score) {
  ParseInt(row[0], &score->rank);
  ParseInt(row[1], &score->id);
  score->name = row[2];
  score->distance = row[3];
  score->submitted = row[4];
}

}  // namespace

// Fills in the store before anything is borrowed, then upgrades the schema, which also proves that
// the database can be reached.
bool OpenStore(Store& store, DbKind kind, const std::string& target,
               int max_connections, std::string* error) {
  store.kind = kind;
  store.target = target;
  // With 0 places, Borrow would wait for a connection that could not come.
  store.max_connections = max_connections < 1 ? 1 : max_connections;
  if (Upgrade(store, error)) return true;
  // Upgrade may have left its connection in the idle list.
  CloseStore(store);
  return false;
}

void CloseStore(Store& store) {
  std::lock_guard<std::mutex> lock(store.mutex);
  for (Connection& connection : store.idle) CloseConnection(connection);
  // Connections lent out at this moment are not closed and stay counted in open_count.
  store.open_count -= static_cast<int>(store.idle.size());
  store.idle.clear();
}

// Stores the score unless the same name and landing are there already; in that case the old entry
// stays as it is, *created is false and *id is the old entry's.
bool InsertScore(Store& store, const NewScore& score, std::int64_t* id,
                 bool* created, std::string* error) {
  return WithConnection(store, error, [&](Connection& connection) {
    std::vector<Row> rows;
    if (!Run(connection,
             "INSERT INTO scores (name, distance, distance_text, landing, frames,"
             " version, recording, submitted) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)"
             " ON CONFLICT (name, landing) DO NOTHING RETURNING id",
             {Text(score.name), Real(score.distance), Text(score.distance_text),
              Text(score.landing), Int(score.frames), Text(score.version),
              Text(score.recording), Text(score.submitted)},
             &rows, error)) {
      return false;
    }
    *created = !rows.empty();
    // On a conflict DO NOTHING returns no row, not even the existing one, so its id takes a second
    // query.
    if (rows.empty() &&
        !Run(connection, "SELECT id FROM scores WHERE name = $1 AND landing = $2",
             {Text(score.name), Text(score.landing)}, &rows, error)) {
      return false;
    }
    // Both can come up empty when the existing entry is removed between the two statements.
    if (rows.empty() || !ParseInt(rows[0][0], id)) {
      *error = "the entry was neither stored nor found";
      return false;
    }
    return true;
  });
}

// An id that does not exist is no error: the result is true with *found false, and *row is left
// alone.
bool FindScore(Store& store, std::int64_t id, ScoreRow* row, bool* found,
               std::string* error) {
  return WithConnection(store, error, [&](Connection& connection) {
    std::vector<Row> rows;
    if (!Run(connection, kRankedScore, {Int(id)}, &rows, error)) return false;
    *found = !rows.empty();
    if (*found) FillRow(rows[0], row);
    return true;
  });
}

bool FindRecording(Store& store, std::int64_t id, std::string* recording,
                   bool* found, std::string* error) {
  return WithConnection(store, error, [&](Connection& connection) {
    std::vector<Row> rows;
    if (!Run(connection, "SELECT recording FROM scores WHERE id = $1", {Int(id)},
             &rows, error)) {
      return false;
    }
    *found = !rows.empty();
    if (*found) *recording = rows[0][0];
    return true;
  });
}

bool ListScores(Store& store, std::int64_t limit, std::int64_t offset,
                std::int64_t* total, std::vector<ScoreRow>* scores,
                std::string* error) {
  return WithConnection(store, error, [&](Connection& connection) {
    std::vector<Row> rows;
    if (!Run(connection, "SELECT count(*) FROM scores", {}, &rows, error) ||
        !ParseInt(rows.at(0).at(0), total)) {
      return false;
    }
    // Run adds to rows, so the count would otherwise stay in front as a first entry.
    rows.clear();
    if (!Run(connection,
             "SELECT id, name, distance_text, submitted FROM scores"
             " ORDER BY distance DESC, id LIMIT $1 OFFSET $2",
             {Int(limit), Int(offset)}, &rows, error)) {
      return false;
    }
    scores->clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ScoreRow score;
      // The rows arrive in rank order, so the position gives the rank without a subquery per row:
      // with offset 100 the first row is 101.
      score.rank = offset + static_cast<std::int64_t>(i) + 1;
      ParseInt(rows[i][0], &score.id);
      score.name = rows[i][1];
      score.distance = rows[i][2];
      score.submitted = rows[i][3];
      scores->push_back(std::move(score));
    }
    return true;
  });
}

// RETURNING gives back a row if something was deleted, which is how *found is set on both
// databases.
bool RemoveScore(Store& store, std::int64_t id, bool* found, std::string* error) {
  return WithConnection(store, error, [&](Connection& connection) {
    std::vector<Row> rows;
    if (!Run(connection, "DELETE FROM scores WHERE id = $1 RETURNING id", {Int(id)},
             &rows, error)) {
      return false;
    }
    *found = !rows.empty();
    return true;
  });
}

// Reads the one-row board_schema instead of the scores, so the cost does not grow with the board.
// It fails too when the table is missing.
bool PingStore(Store& store, std::string* error) {
  return WithConnection(store, error, [&](Connection& connection) {
    std::vector<Row> rows;
    return Run(connection, "SELECT count(*) FROM board_schema", {}, &rows, error);
  });
}

bool BackupStore(Store& store, const std::string& path, std::string* error) {
  if (store.kind != DbKind::kSqlite) {
    *error = "backup copies a SQLite board; for PostgreSQL use pg_dump";
    return false;
  }
  return WithConnection(store, error, [&](Connection& connection) {
    sqlite3* copy = nullptr;
    if (sqlite3_open(path.c_str(), &copy) != SQLITE_OK) {
      *error = copy != nullptr ? sqlite3_errmsg(copy) : "cannot open the copy";
      sqlite3_close(copy);
      return false;
    }
    // Replaces whatever the file at path held. The backup interface reports its errors on the
    // destination, which is why copy is asked for the messages here and below.
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", connection.lite, "main");
    if (backup == nullptr) {
      *error = sqlite3_errmsg(copy);
      sqlite3_close(copy);
      return false;
    }
    int status = SQLITE_OK;
    // A few pages at a time, so that writers are not held up for long.
    while ((status = sqlite3_backup_step(backup, 256)) == SQLITE_OK ||
           status == SQLITE_BUSY || status == SQLITE_LOCKED) {
      if (status != SQLITE_OK) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Ends the backup before copy is examined and closed; this call leaves an error from the steps
    // in copy, where sqlite3_errcode finds it.
    sqlite3_backup_finish(backup);
    const bool ok = status == SQLITE_DONE && sqlite3_errcode(copy) == SQLITE_OK;
    if (!ok) *error = sqlite3_errmsg(copy);
    sqlite3_close(copy);
    return ok;
  });
}
