/*
 * Decides how long a client must wait before its next request. ClientAddress picks the address,
 * RateKey reduces it to a key, and CountRequest counts under that key in a table shared by all
 * callers and guarded by its mutex. The table's list holds the entries in order of use, and its
 * map points into that list.
 */
#include "rate_limit.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

constexpr std::int64_t kWindowSeconds = 60;

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string RateKey(std::string_view address) {
  std::string text(address);
  if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2);
  }
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return text;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return text;
  const unsigned char* bytes = v6.s6_addr;
  static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  char out[INET6_ADDRSTRLEN] = {};
  if (std::memcmp(bytes, kMapped, sizeof kMapped) == 0) {
    std::memcpy(&v4, bytes + 12, 4);
    inet_ntop(AF_INET, &v4, out, sizeof out);
    return out;
  }
  // Zeroing the last 8 of the 16 bytes gives addresses of one /64 the same key.
  std::memset(v6.s6_addr + 8, 0, 8);
  inet_ntop(AF_INET6, &v6, out, sizeof out);
  return std::string(out) + "/64";
}

int CountRequest(RateTable& table, const std::string& key, RequestKind kind,
                 std::int64_t now) {
  const std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.by_key.find(key);
  if (found == table.by_key.end()) {
    // Without this the loop below would call back() on an empty list.
    if (table.limits.max_addresses == 0) return 0;
    while (table.by_key.size() >= table.limits.max_addresses) {
      // The map goes first: the key it needs lives in the list entry that pop_back destroys.
      table.by_key.erase(table.recent.back().key);
      table.recent.pop_back();
    }
    table.recent.push_front(RateEntry{key, now, 0, 0});
    found = table.by_key.emplace(key, table.recent.begin()).first;
  } else {
    // splice moves the entry without invalidating the iterator held in by_key.
    table.recent.splice(table.recent.begin(), table.recent, found->second);
  }
  RateEntry& entry = *found->second;
  if (now - entry.window_start >= kWindowSeconds || now < entry.window_start) {
    entry.window_start = now;
    entry.submissions = 0;
    entry.reads = 0;
  }
  int& count = kind == RequestKind::kSubmission ? entry.submissions : entry.reads;
  const int limit = kind == RequestKind::kSubmission
                        ? table.limits.submissions_per_minute
                        : table.limits.reads_per_minute;
  if (count >= limit) {
    // A refused request is not counted and does not extend the window: started at 100 and full, it
    // gives 30 at 130, 1 at 159, and a new window at 160.
    return static_cast<int>(entry.window_start + kWindowSeconds - now);
  }
  ++count;
  return 0;
}

std::string ClientAddress(std::string_view peer, std::string_view forwarded_for,
                          bool trust_proxy) {
  if (!trust_proxy) return std::string(peer);
  const std::size_t comma = forwarded_for.rfind(',');
  const std::string_view last = Trim(
      comma == std::string_view::npos ? forwarded_for : forwarded_for.substr(comma + 1));
  // An empty last entry, as after a trailing comma, falls back to the peer.
  return last.empty() ? std::string(peer) : std::string(last);
}
