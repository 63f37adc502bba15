// The board's HTTP side: the API, the HTML board, the page's files, and
// what guards them (rate limits, CORS, timeouts, the connection cap).
#pragma once

#include <httplib.h>

#include <string>
#include <vector>

#include "rate_limit.h"
#include "store.h"

struct BoardOptions {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string data_dir;      // the SQLite file's folder
  std::string database;      // a postgresql:// address, or empty for SQLite
  std::string page_dir;      // the built page, served at /; empty for none
  std::vector<std::string> origins;  // CORS; "*" for any
  bool trust_proxy = false;
  RateLimits limits;
  int threads = 32;          // requests served at once
  int queue = 256;           // connections waiting for a thread, at most
  int timeout_seconds = 10;  // per read or write on a connection
};

struct Board {
  BoardOptions options;
  Store store;
  RateTable rates;
  httplib::Server server;
};

// The largest request body: a recording of the longest throw fits many
// times over.
constexpr std::size_t kMaxBody = 1 << 20;
// The most scores one GET returns.
constexpr long long kMaxLimit = 100;

// Routes, guards, timeouts and the bounded pool, on board.server.
void SetUpBoard(Board& board);

// Escapes & < > " ' for HTML text and attributes.
std::string EscapeHtml(std::string_view text);
