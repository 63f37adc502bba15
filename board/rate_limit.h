// Requests counted per client address over one-minute windows, kept in
// memory by each server process: submissions and reads apart. IPv6
// addresses count by their /64, which one subscriber usually holds whole.
// The table is bounded: when full, the address seen least recently goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

struct RateLimits {
  int submissions_per_minute = 10;
  int reads_per_minute = 600;
  std::size_t max_addresses = 100000;
};

enum class RequestKind { kSubmission, kRead };

struct RateEntry {
  std::string key;
  std::int64_t window_start = 0;  // seconds
  int submissions = 0;
  int reads = 0;
};

struct RateTable {
  RateLimits limits;
  std::mutex mutex;
  std::list<RateEntry> recent;  // most recently seen first
  std::unordered_map<std::string, std::list<RateEntry>::iterator> by_key;
};

// The key an address counts under: an IPv4 address as it is (also when
// written IPv4-mapped), an IPv6 address as its /64 prefix; anything else
// as given.
std::string RateKey(std::string_view address);

// Counts one request of kind from key at now (seconds). 0 when allowed,
// else the seconds until the window ends (at least 1), for Retry-After.
int CountRequest(RateTable& table, const std::string& key, RequestKind kind,
                 std::int64_t now);

// The client's address: the peer's, or behind a trusted proxy the rightmost
// X-Forwarded-For entry (the one the proxy itself added).
std::string ClientAddress(std::string_view peer, std::string_view forwarded_for,
                          bool trust_proxy);
