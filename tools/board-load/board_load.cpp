// pelora-board-load: many clients at once against a board, nine reads to
// one submission of a made-up throw each, for a given time; then the
// requests a second and the latencies per kind, and a check through the
// listing that every entry answered 201 is on the board and nothing else
// came in. For a board on this machine, with its rate limits raised.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "throw_maker.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

constexpr char kUsage[] =
    "usage: pelora-board-load [--clients N] [--seconds N] [--first N] URL\n"
    "Runs N clients (50) for N seconds (60) against the board at URL\n"
    "(http://127.0.0.1:PORT), each sending nine reads to one submission of a\n"
    "made-up throw (throws from number --first on, 0 by default), each\n"
    "named \"load\", six letters from the clock and its number. Then prints\n"
    "requests a second, p50 and p99 per kind, and checks through the\n"
    "listing that the entries answered 201 are on the board and nothing else\n"
    "was added. Status 1 when a request failed or the check did not hold.\n"
    "Raise the board's limits for it: --submit-limit and --read-limit.\n";

// kKinds comes last so that it equals the number of real kinds: it sizes the arrays below and ends
// the loops over them. A new kind goes before it, with its name at the same place in kKindNames.
enum Kind { kSubmit, kList, kEntry, kKinds };
constexpr const char* kKindNames[kKinds] = {"submit", "list", "entry"};

// Used both for one client's own figures and for the sums in Shared. An unanswered request is
// counted under status 0 but leaves no time, so the statuses can add up to more than ms holds.
struct Tally {
  std::vector<double> ms;         // each answered request's time
  std::map<int, long long> statuses;  // by HTTP status; 0 for no answer
};

// url, first, tag and end are set before the threads start and only read by them. tallies, created
// and first_fault are written under the mutex, and main reads them without it once every thread is
// joined.
struct Shared {
  std::string url;
  std::uint64_t first = 0;
  std::string tag;  // the names' start
  std::atomic<std::uint64_t> next{0};
  Clock::time_point end;
  std::mutex mutex;
  Tally tallies[kKinds];
  std::vector<long long> created;  // ids answered 201
  std::string first_fault;
};

// Adding to a status not seen before starts from zero, since the map's operator[] makes the
// missing entry.
void Note(Shared& shared, Kind kind, const Tally& mine) {
  std::lock_guard<std::mutex> lock(shared.mutex);
  Tally& all = shared.tallies[kind];
  all.ms.insert(all.ms.end(), mine.ms.begin(), mine.ms.end());
  for (const auto& [status, count] : mine.statuses) all.statuses[status] += count;
}

// Keeps only the first fault of the run; later ones still show in the status counts where they had
// a failing status.
void Fault(Shared& shared, const std::string& what) {
  std::lock_guard<std::mutex> lock(shared.mutex);
  if (shared.first_fault.empty()) shared.first_fault = what;
}

// One thread's work until shared.end. Times, statuses and ids gather in locals and are merged once
// at the end, so clients do not wait on each other's lock between ordinary requests.
void Client(Shared& shared, unsigned seed) {
  httplib::Client client(shared.url);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);  // no wait for an acknowledgement between a request's writes
  client.set_connection_timeout(5);
  client.set_read_timeout(30);
  Tally mine[kKinds];
  std::vector<long long> created;
  // The id of this client's newest accepted entry. While it is -1 there is nothing to fetch, and
  // the entry reads become listings.
  long long known_id = -1;
  unsigned step = seed;
  while (Clock::now() < shared.end) {
    // A round of ten: i = 9 submits, i = 2, 5 and 8 read an entry, the other six list. Until this
    // client has a first 201, all nine reads are listings. The end time is tested here too, so a
    // client stops in mid-round.
    for (int i = 0; i < 10 && Clock::now() < shared.end; ++i) {
      const Kind kind = i == 9 ? kSubmit : (i % 3 == 2 && known_id >= 0 ? kEntry : kList);
      // The throw is made before the clock starts: its making is not the board's.
      std::string body;
      std::string path;
      if (kind == kSubmit) {
        // The atomic increment gives each submission in the run its own number, whichever client
        // sends it. A number whose request fails is not used again.
        const std::uint64_t index = shared.first + shared.next++;
        const MadeThrow made = MakeThrow(index);
        body = Json{{"name", shared.tag + std::to_string(index)},
                    {"recording", made.recording},
                    {"distance", made.distance}}.dump();
      } else {
        // Unsigned arithmetic wraps, so this runs on without overflow, and the same seed gives the
        // same sequence.
        step = step * 1103515245u + 12345u;
        // The limit falls in 10 to 100 and the offset in 0 to 199. With step 1000, 1000 % 91 is 90
        // and 1000 / 91 is 10, giving limit=100 and offset=10.
        path = kind == kEntry ? "/api/v1/scores/" + std::to_string(known_id)
                              : "/api/v1/scores?limit=" + std::to_string(10 + step % 91) +
                                    "&offset=" + std::to_string(step / 91 % 200);
      }
      const Clock::time_point start = Clock::now();
      httplib::Result result = kind == kSubmit
                                   ? client.Post("/api/v1/scores", body, "application/json")
                                   : client.Get(path);
      mine[kind].ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      // No response came at all, so the time just pushed is taken back: a timeout would otherwise
      // count as a latency. The continue also keeps result from being dereferenced below.
      if (!result) {
        mine[kind].ms.pop_back();
        ++mine[kind].statuses[0];
        Fault(shared, std::string(kKindNames[kind]) + ": no answer: " + httplib::to_string(result.error()));
        continue;
      }
      ++mine[kind].statuses[result->status];
      if (kind == kSubmit && result->status == 201) {
        // With exceptions turned off, a body that is not JSON gives a discarded value, which fails
        // is_object() and is noted as a fault instead of ending the thread.
        const Json answer = Json::parse(result->body, nullptr, false);
        if (answer.is_object() && answer.contains("id") && answer["id"].is_number_integer()) {
          created.push_back(answer["id"].get<long long>());
          known_id = created.back();
        } else {
          Fault(shared, "a 201 without an id: " + result->body.substr(0, 200));
        }
      } else if (result->status / 100 != 2) {
        Fault(shared, std::string(kKindNames[kind]) + ": " + std::to_string(result->status) +
                          " " + result->body.substr(0, 200));
      }
    }
  }
  // Note takes the shared mutex itself and std::mutex is not recursive, so these calls must finish
  // before the lock below is taken.
  for (int kind = 0; kind < kKinds; ++kind) Note(shared, static_cast<Kind>(kind), mine[kind]);
  std::lock_guard<std::mutex> lock(shared.mutex);
  shared.created.insert(shared.created.end(), created.begin(), created.end());
}

// Every id on the board, through the listing; false with why when it cannot.
bool ListAll(const std::string& url, std::vector<long long>* ids, long long* total,
             std::string* why) {
  httplib::Client client(url);
  client.set_read_timeout(60);
  ids->clear();
  // Goes on until a page holds fewer than 100 entries. 250 entries take three pages, the last of
  // 50; 200 also take three, the last one empty. The total kept is the last page's.
  for (long long offset = 0;; offset += 100) {
    auto result = client.Get("/api/v1/scores?limit=100&offset=" + std::to_string(offset));
    if (!result || result->status != 200) {
      *why = result ? "the listing answered " + std::to_string(result->status) + ": " + result->body
                    : "the listing did not answer: " + httplib::to_string(result.error());
      return false;
    }
    const Json page = Json::parse(result->body, nullptr, false);
    if (!page.is_object() || !page.contains("scores") || !page["scores"].is_array()) {
      *why = "the listing is not the board's: " + result->body.substr(0, 200);
      return false;
    }
    *total = page.value("total", -1LL);
    // A score without an id goes in as -1, so it still counts towards the number listed.
    for (const Json& score : page["scores"]) ids->push_back(score.value("id", -1LL));
    if (page["scores"].size() < 100) return true;
  }
}

// The value at the nearest rank, or 0 with no samples. nth_element reorders ms in place, which is
// harmless as only the set of values matters, and lets p50 and p99 be asked for in either order.
double Percentile(std::vector<double>& ms, double p) {
  if (ms.empty()) return 0;
  // Adding 0.5 before the cut rounds to the nearest index. For 50 samples, 0.99 * 49 + 0.5 is
  // 49.01, so index 49, the largest.
  const auto at = static_cast<std::size_t>(p * static_cast<double>(ms.size() - 1) + 0.5);
  std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(at), ms.end());
  return ms[at];
}

// The whole text must be a number, so "" and "12x" are refused. On refusal *value keeps what it
// had.
bool ParseCount(const char* text, long long low, long long* value) {
  char* end = nullptr;
  const long long parsed = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || parsed < low) return false;
  *value = parsed;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long long clients = 50;
  long long seconds = 60;
  long long first = -1;
  std::string url;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Points at the variable the option fills; null means the argument is not one of the numeric
    // options.
    long long* number = option == "--clients"   ? &clients
                        : option == "--seconds" ? &seconds
                        : option == "--first"   ? &first
                                                : nullptr;
    if (option == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (number != nullptr) {
      if (i + 1 >= argc || !ParseCount(argv[i + 1], option == "--first" ? 0 : 1, number)) {
        std::fprintf(stderr, "pelora-board-load: %s wants a whole number%s\n", option.c_str(),
                     option == "--first" ? "" : " of 1 or more");
        return 2;
      }
      // Steps over the value just read, so it is not taken for an argument of its own.
      ++i;
    } else if (url.empty() && option.rfind("http://", 0) == 0) {
      url = option;
    } else {
      std::fprintf(stderr, "pelora-board-load: unknown argument \"%s\"\n%s", option.c_str(), kUsage);
      return 2;
    }
  }
  if (url.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (clients > 1000) {
    std::fputs("pelora-board-load: at most 1000 clients\n", stderr);
    return 2;
  }

  std::vector<long long> before;
  long long total_before = 0;
  std::string why;
  // The board's contents before the run are what the final check compares against, so this comes
  // before any client starts.
  if (!ListAll(url, &before, &total_before, &why)) {
    std::fprintf(stderr, "pelora-board-load: %s\n", why.c_str());
    return 1;
  }
  Shared shared;
  shared.url = url;
  shared.first = first >= 0 ? static_cast<std::uint64_t>(first) : 0;
  // Names of this run's own, so that a board loaded before takes each
  // throw as new: "load" and six letters from the clock.
  shared.tag = "load ";
  // Base 26 digits, lowest first, until the five characters of "load " have grown to eleven. A
  // time of 27 would give "bbaaaa".
  for (auto t = static_cast<unsigned long long>(std::time(nullptr)); shared.tag.size() < 11; t /= 26) {
    shared.tag += static_cast<char>('a' + t % 26);
  }
  shared.tag += ' ';
  const Clock::time_point start = Clock::now();
  shared.end = start + std::chrono::seconds(seconds);
  std::vector<std::thread> threads;
  for (long long i = 0; i < clients; ++i) {
    // std::thread copies its arguments, and Shared cannot be copied because of its mutex and
    // atomic, hence std::ref. The multiplier spreads the seeds so that clients ask for different
    // pages.
    threads.emplace_back(Client, std::ref(shared), static_cast<unsigned>(i * 2654435761u));
  }
  for (std::thread& thread : threads) thread.join();
  // Taken after the joins, so requests still under way at the end time are covered by the time
  // they are divided by.
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  std::printf("%lld clients for %.1f s against %s\n", clients, elapsed, url.c_str());
  std::printf("%-7s %9s %9s %8s %8s  statuses\n", "kind", "requests", "per s", "p50 ms", "p99 ms");
  bool failed = false;
  for (int kind = 0; kind < kKinds; ++kind) {
    Tally& tally = shared.tallies[kind];
    long long count = 0;
    std::string statuses;
    for (const auto& [status, n] : tally.statuses) {
      count += n;
      statuses += " " + (status == 0 ? std::string("none") : std::to_string(status)) + ":" +
                  std::to_string(n);
      // Status 0 fails this as well, so an unanswered request makes the exit status 1 even when
      // the check below holds.
      if (status / 100 != 2) failed = true;
    }
    std::printf("%-7s %9lld %9.1f %8.2f %8.2f %s\n", kKindNames[kind], count,
                static_cast<double>(count) / elapsed, Percentile(tally.ms, 0.50),
                Percentile(tally.ms, 0.99), statuses.c_str());
  }
  if (!shared.first_fault.empty()) std::printf("first fault: %s\n", shared.first_fault.c_str());

  std::vector<long long> after;
  long long total_after = 0;
  if (!ListAll(url, &after, &total_after, &why)) {
    std::fprintf(stderr, "pelora-board-load: %s\n", why.c_str());
    return 1;
  }
  std::set<long long> expected(before.begin(), before.end());
  const std::size_t had = expected.size();
  expected.insert(shared.created.begin(), shared.created.end());
  // False when an id answered 201 was on the board already or was answered twice. With 5 ids
  // before and 6, 7, 7 answered, the set holds 7, not 8.
  const bool created_new = expected.size() == had + shared.created.size();
  const std::set<long long> listed(after.begin(), after.end());
  // A set hides repeats, so the sizes are compared too: an id listed twice, or a total that
  // differs from the entries listed, fails the check.
  const bool same = listed == expected && after.size() == listed.size() &&
                    total_after == static_cast<long long>(after.size());
  std::printf("check: %zu entries answered 201; the board listed %lld before and %lld after: %s\n",
              shared.created.size(), total_before, total_after,
              same && created_new ? "every one of them is on it, and nothing else"
                                  : "NOT the entries answered 201");
  if (!same || !created_new) {
    std::size_t missing = 0;
    for (long long id : expected) missing += listed.count(id) == 0;
    std::size_t extra = 0;
    for (long long id : listed) extra += expected.count(id) == 0;
    // The last figure is how many answered ids added nothing to the set: 5 + 3 - 7 = 1 in the case
    // above.
    std::printf("check: %zu missing, %zu not sent by this run, %zu ids answered twice\n",
                missing, extra, had + shared.created.size() - expected.size());
    return 1;
  }
  return failed ? 1 : 0;
}
