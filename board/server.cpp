/*
 * Answers the board's HTTP requests. SetUpBoard configures the server and registers the routes;
 * from then on each accepted connection goes through a BoundedPool to a worker thread, where Guard
 * adds CORS headers and counts the request before a route runs. The score handlers call the store
 * and send JSON, while GetBoard builds HTML from the same rows. Handlers run in parallel and share
 * the one Board, so what they touch in it must be read-only or locked, as the rate table is. Store
 * errors go to stderr, and the client gets a 503 with a general message.
 */
#include "server.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "submission.h"

namespace {

using Json = nlohmann::json;

// A fixed set of threads and a bounded queue of accepted connections. When
// the queue is full, the accepting thread waits here, so further clients
// wait in the kernel's backlog instead of costing memory and threads.
class BoundedPool : public httplib::TaskQueue {
 public:
  // Both counts must be at least 1: with no thread nothing would take a job, and with a queue of 0
  // enqueue would wait until shutdown. The threads may start here because the members below are
  // initialized before the constructor's body runs.
  BoundedPool(int threads, int queue) : limit_(static_cast<std::size_t>(queue)) {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }
  void enqueue(std::function<void()> fn) override {
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait releases the mutex, so workers can take jobs and signal room_. While stopping, the
    // job is queued even past the limit instead of being dropped.
    room_.wait(lock, [&] { return jobs_.size() < limit_ || stopping_; });
    jobs_.push_back(std::move(fn));
    ready_.notify_one();
  }
  // Finishes every connection already accepted, then stops the threads.
  void shutdown() override {
    {
      // Set under the mutex, or a worker that has just tested its condition but is not yet asleep
      // could miss the wake-up and block the join below.
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    room_.notify_all();
    // Joined without the mutex, which the workers need to empty the queue.
    for (std::thread& worker : workers_) worker.join();
  }

 private:
  void Work() {
    while (true) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
        // Reached with an empty queue only when stopping. While jobs remain, stopping_ does not
        // end the loop, so the queue is drained first.
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        room_.notify_one();
      }
      // Run outside the lock; otherwise the threads would serve one connection at a time.
      job();
    }
  }

  // Limits the waiting jobs, not the running ones: 32 threads and a queue of 256 hold up to 288
  // connections.
  std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

void SendJson(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  // With the replace handler, bytes that are not valid UTF-8 come out as U+FFFD; the default
  // handler would throw. The -1 keeps the JSON on one line.
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace),
                  "application/json; charset=utf-8");
}

// Gives errors one shape, an object with a single "error" text, which the error and exception
// handlers in SetUpBoard use too.
void SendError(httplib::Response& res, int status, const std::string& message) {
  SendJson(res, status, Json{{"error", message}});
}

// The fixed width and the order from year to second make these texts sort by time. gmtime_r fills
// a local struct, as gmtime's shared one could be overwritten by a handler on another thread.
std::string NowUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// The steady clock is not moved by changes to the system time, so a rate window cannot jump. Its
// values make sense only when compared with each other, not as a time of day.
std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A whole decimal integer, 0 or more, or false.
bool ParseCount(const std::string& text, long long* value) {
  // from_chars stops at the first character that does not fit, so "12x" parses as 12 but fails the
  // test on end. Empty text, a leading space or plus sign, and a number too large for long long
  // fail through status. A negative number is refused, yet has been written to *value by then.
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return status == std::errc() && end == text.data() + text.size() && *value >= 0;
}

// The distance goes out as the stored text rather than as a JSON number, so no digit changes on
// the way.
Json ScoreJson(const ScoreRow& row) {
  return Json{{"rank", row.rank},
              {"id", row.id},
              {"name", row.name},
              {"distance", row.distance},
              {"submitted", row.submitted}};
}

// The database's own words stay in the log; the client gets a fixed sentence.
void ServerFault(httplib::Response& res, const std::string& error) {
  std::fprintf(stderr, "pelora-board: database: %s\n", error.c_str());
  SendError(res, 503, "the board's database is not answering; try again later");
}

// Reads and replays the submission, stores it, then looks the entry up again for its rank. The
// distance, landing, frames and version come from the replay result. Sending the same throw under
// the same name again leads to the entry already stored.
void PostScore(Board& board, const httplib::Request& req, httplib::Response& res) {
  Submission submission;
  Refusal refusal;
  if (!ReadSubmission(req.body, &submission, &refusal)) {
    SendJson(res, refusal.status, refusal.body);
    return;
  }
  const Verification& replay = submission.replay;
  NewScore score;
  score.name = submission.name;
  score.distance = replay.distance;
  score.distance_text = replay.distance_text;
  char landing[32];
  // 17 significant digits tell any two different doubles apart, so 0.1 becomes
  // 0.10000000000000001. The store treats name and landing together as unique, and a shorter
  // format could merge two different throws.
  std::snprintf(landing, sizeof landing, "%.17g", replay.landing_x);
  score.landing = landing;
  score.frames = static_cast<std::int64_t>(replay.frames);
  score.version = replay.version;
  // Moves just the recording; replay refers to another member of submission and stays valid.
  score.recording = std::move(submission.recording);
  score.submitted = NowUtc();
  std::int64_t id = 0;
  bool created = false;
  std::string error;
  ScoreRow row;
  bool found = false;
  // The order matters: InsertScore sets the id that FindScore looks up. They are two separate
  // store calls, so the entry can disappear between them, which the test of found handles.
  if (!InsertScore(board.store, score, &id, &created, &error) ||
      !FindScore(board.store, id, &row, &found, &error)) {
    ServerFault(res, error);
    return;
  }
  if (!found) {  // removed in between
    SendError(res, 409, "the entry was removed meanwhile");
    return;
  }
  // 201 for a new entry, 200 for one that was there before, with the earlier entry's id.
  SendJson(res, created ? 201 : 200,
           Json{{"id", row.id}, {"distance", row.distance}, {"rank", row.rank}});
}

void GetScores(Board& board, const httplib::Request& req, httplib::Response& res) {
  long long limit = kMaxLimit;
  long long offset = 0;
  if (req.has_param("limit") && !ParseCount(req.get_param_value("limit"), &limit)) {
    SendError(res, 400, "limit is not a whole number of 0 or more");
    return;
  }
  if (req.has_param("offset") && !ParseCount(req.get_param_value("offset"), &offset)) {
    SendError(res, 400, "offset is not a whole number of 0 or more");
    return;
  }
  // Too large a limit is lowered, not refused: 500 returns at most 100 rows. A limit of 0 is valid
  // and gives an empty list together with the total.
  if (limit > kMaxLimit) limit = kMaxLimit;
  std::int64_t total = 0;
  std::vector<ScoreRow> rows;
  std::string error;
  if (!ListScores(board.store, limit, offset, &total, &rows, &error)) {
    ServerFault(res, error);
    return;
  }
  Json scores = Json::array();
  for (const ScoreRow& row : rows) scores.push_back(ScoreJson(row));
  SendJson(res, 200, Json{{"total", total}, {"scores", scores}});
}

// On false the 404 is already written, and the caller just returns. The routes let through 1 to 18
// digits, which fit in 64 bits.
bool ReadId(const httplib::Request& req, httplib::Response& res, std::int64_t* id) {
  long long value = 0;
  if (!ParseCount(req.matches[1].str(), &value)) {
    SendError(res, 404, "no such entry");
    return false;
  }
  *id = value;
  return true;
}

void GetScore(Board& board, const httplib::Request& req, httplib::Response& res) {
  std::int64_t id = 0;
  if (!ReadId(req, res, &id)) return;
  ScoreRow row;
  bool found = false;
  std::string error;
  if (!FindScore(board.store, id, &row, &found, &error)) {
    ServerFault(res, error);
  } else if (!found) {
    SendError(res, 404, "no such entry");
  } else {
    SendJson(res, 200, ScoreJson(row));
  }
}

void GetRecording(Board& board, const httplib::Request& req, httplib::Response& res) {
  std::int64_t id = 0;
  if (!ReadId(req, res, &id)) return;
  std::string recording;
  bool found = false;
  std::string error;
  if (!FindRecording(board.store, id, &recording, &found, &error)) {
    ServerFault(res, error);
  } else if (!found) {
    SendError(res, 404, "no such entry");
  } else {
    res.status = 200;
    res.set_content(recording, "text/plain; charset=utf-8");
    // The id is printed from an integer, so the file name needs no quoting or escaping.
    res.set_header("Content-Disposition",
                   "inline; filename=\"pelora-" + std::to_string(id) + ".rec\"");
  }
}

// Leaves the body element open; GetBoard adds the content and the closing tags.
constexpr char kBoardHead[] = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Pelora: the world board</title>
<style>
body { font-family: sans-serif; margin: 2em auto; max-width: 48em; padding: 0 1em; }
table { border-collapse: collapse; width: 100%; }
th, td { padding: 0.3em 0.6em; text-align: left; border-bottom: 1px solid #ccc; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
</style>
</head>
<body>
<h1>The world board</h1>
<p>Every distance here is the replay of the throw's own recording.</p>
)";

// Shows the first kMaxLimit entries, while the closing line counts all of them. The recording
// links are relative, so they still work when a proxy serves the board under a path prefix.
void GetBoard(Board& board, const httplib::Request&, httplib::Response& res) {
  std::int64_t total = 0;
  std::vector<ScoreRow> rows;
  std::string error;
  if (!ListScores(board.store, kMaxLimit, 0, &total, &rows, &error)) {
    ServerFault(res, error);
    return;
  }
  std::string html = kBoardHead;
  if (rows.empty()) {
    html += "<p>No throws yet.</p>\n";
  } else {
    html += "<table>\n<thead><tr><th>Rank</th><th>Name</th><th>Distance</th>"
            "<th>When (UTC)</th><th>Recording</th></tr></thead>\n<tbody>\n";
    for (const ScoreRow& row : rows) {
      const std::string id = std::to_string(row.id);
      // The texts pass through EscapeHtml, since a name may contain characters such as < or &; the
      // id and rank are integers and need no escaping.
      html += "<tr id=\"score-" + id + "\"><td class=\"n\">" + std::to_string(row.rank) +
              "</td><td class=\"name\">" + EscapeHtml(row.name) + "</td><td class=\"n\">" +
              EscapeHtml(row.distance) + " m</td><td>" + EscapeHtml(row.submitted) +
              "</td><td><a href=\"api/v1/scores/" + id + "/recording\">recording</a></td></tr>\n";
    }
    html += "</tbody>\n</table>\n";
  }
  html += "<p>" + std::to_string(total) + " throws in all.</p>\n</body>\n</html>\n";
  res.status = 200;
  res.set_content(html, "text/html; charset=utf-8");
}

// Replies in plain text, unlike ServerFault's JSON. The ping borrows a store connection as the
// handlers do, and the request has passed Guard, so it counts as a read.
void GetHealth(Board& board, const httplib::Request&, httplib::Response& res) {
  std::string error;
  if (PingStore(board.store, &error)) {
    res.set_content("ok\n", "text/plain");
  } else {
    std::fprintf(stderr, "pelora-board: database: %s\n", error.c_str());
    res.status = 503;
    res.set_content("the database does not answer\n", "text/plain");
  }
}

// Compares whole strings, so scheme and port must match too; there are no patterns except "*"
// alone.
bool OriginAllowed(const Board& board, const std::string& origin) {
  for (const std::string& allowed : board.options.origins) {
    if (allowed == "*" || allowed == origin) return true;
  }
  return false;
}

// CORS for the origins given; the same origin needs none.
void AddCors(const Board& board, const httplib::Request& req, httplib::Response& res) {
  if (!req.has_header("Origin")) return;
  const std::string origin = req.get_header_value("Origin");
  // An origin not listed is still served, but without the header a browser keeps the reply from
  // the calling page.
  if (!OriginAllowed(board, origin)) return;
  res.set_header("Access-Control-Allow-Origin", origin);
  // The header above repeats the caller's origin, so a cache must not give this reply to another
  // origin.
  res.set_header("Vary", "Origin");
}

// Rate limits, before the body is read.
httplib::Server::HandlerResponse Guard(Board& board, const httplib::Request& req,
                                       httplib::Response& res) {
  // Comes before the count, so that a 429 carries the CORS headers too and a page on an allowed
  // origin can read its message.
  AddCors(board, req, res);
  // Preflight requests are not counted; Unhandled passes them on to the OPTIONS route.
  if (req.method == "OPTIONS") return httplib::Server::HandlerResponse::Unhandled;
  const std::string address =
      ClientAddress(req.remote_addr, req.get_header_value("X-Forwarded-For"),
                    board.options.trust_proxy);
  // Methods other than POST count against the larger read limit.
  const RequestKind kind =
      req.method == "POST" ? RequestKind::kSubmission : RequestKind::kRead;
  const int wait = CountRequest(board.rates, RateKey(address), kind, NowSeconds());
  if (wait == 0) return httplib::Server::HandlerResponse::Unhandled;
  res.set_header("Retry-After", std::to_string(wait));
  SendError(res, 429,
            kind == RequestKind::kSubmission
                ? "too many submissions from your address; try again in " +
                      std::to_string(wait) + " s"
                : "too many requests from your address; try again in " +
                      std::to_string(wait) + " s");
  // Handled ends the request here: no route runs.
  return httplib::Server::HandlerResponse::Handled;
}

}  // namespace

// Works in one pass, so the & of an entity it has just written is not escaped again; "&lt;" in the
// input becomes "&amp;lt;". Bytes of multi-byte UTF-8 characters match no case and are copied.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Call this before the server starts to listen. The handlers keep a reference to board, which must
// stay in place and outlive the server's run.
void SetUpBoard(Board& board) {
  httplib::Server& server = board.server;
  board.rates.limits = board.options.limits;
  const int threads = board.options.threads < 1 ? 1 : board.options.threads;
  const int queue = board.options.queue < 1 ? 1 : board.options.queue;
  // httplib calls this when it starts to listen and then owns the pool. The two numbers are
  // captured by value because these locals are gone by then.
  server.new_task_queue = [threads, queue] { return new BoundedPool(threads, queue); };
  const auto timeout = static_cast<time_t>(board.options.timeout_seconds);
  server.set_read_timeout(timeout, 0);
  server.set_write_timeout(timeout, 0);
  // An idle kept-alive connection holds a thread too.
  server.set_keep_alive_timeout(std::min<time_t>(5, timeout));
  // After 100 requests the connection is closed, which gives its thread to a waiting one.
  server.set_keep_alive_max_count(100);
  // A response goes out in more than one write: without this each waits for
  // the client's delayed acknowledgement (some 40 ms).
  server.set_tcp_nodelay(true);
  server.set_payload_max_length(kMaxBody);
  server.set_pre_routing_handler(
      [&board](const httplib::Request& req, httplib::Response& res) {
        // Guard runs first, so a request for /board.json counts as well. The reply is made here
        // because httplib looks for mounted files before it tries the routes, and the folder's own
        // file would win over a route.
        const auto guarded = Guard(board, req, res);
        // The page served from here sends to this board, whatever the page
        // folder's own board.json says.
        if (guarded == httplib::Server::HandlerResponse::Unhandled &&
            !board.options.page_dir.empty() && req.path == "/board.json") {
          res.set_content("{\"address\": \"\"}\n", "application/json");
          return httplib::Server::HandlerResponse::Handled;
        }
        return guarded;
      });
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Handlers that failed have already written a body. The rest of this function fills in
    // refusals made by httplib itself, such as an unknown path or too large a body.
    if (!res.body.empty()) return;
    if (res.status == 413) {
      SendError(res, 413, "the request is larger than 1 MiB");
    } else if (res.status == 404) {
      SendError(res, 404, "not found");
    } else {
      SendError(res, res.status, "the request was refused");
    }
  });
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        // Rethrowing is the way to get at the exception's text, which goes to stderr and not to
        // the client.
        try {
          std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "pelora-board: %s\n", e.what());
        } catch (...) {
          std::fprintf(stderr, "pelora-board: unknown failure\n");
        }
        SendError(res, 500, "the server failed on this request");
      });
  server.Post("/api/v1/scores", [&board](const httplib::Request& req, httplib::Response& res) {
    PostScore(board, req, res);
  });
  server.Get("/api/v1/scores", [&board](const httplib::Request& req, httplib::Response& res) {
    GetScores(board, req, res);
  });
  // The pattern must match the whole path, so this route and the one for recordings do not
  // overlap. 19 digits or more match neither and end as a 404.
  server.Get(R"(/api/v1/scores/([0-9]{1,18}))",
             [&board](const httplib::Request& req, httplib::Response& res) {
               GetScore(board, req, res);
             });
  server.Get(R"(/api/v1/scores/([0-9]{1,18})/recording)",
             [&board](const httplib::Request& req, httplib::Response& res) {
               GetRecording(board, req, res);
             });
  server.Get("/board", [&board](const httplib::Request& req, httplib::Response& res) {
    GetBoard(board, req, res);
  });
  server.Get("/healthz", [&board](const httplib::Request& req, httplib::Response& res) {
    GetHealth(board, req, res);
  });
  // Guard has already added Access-Control-Allow-Origin; these headers complete the preflight
  // reply, which a browser may keep for up to 86400 s, one day.
  server.Options(".*", [&board](const httplib::Request& req, httplib::Response& res) {
    res.status = 204;
    if (req.has_header("Origin") && OriginAllowed(board, req.get_header_value("Origin"))) {
      res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
      res.set_header("Access-Control-Allow-Headers", "Content-Type");
      res.set_header("Access-Control-Max-Age", "86400");
    }
  });
  if (!board.options.page_dir.empty()) {
    // Browsers compile WebAssembly while it loads only when it has this type.
    server.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
    server.set_mount_point("/", board.options.page_dir);
  } else {
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/board");
    });
  }
}
