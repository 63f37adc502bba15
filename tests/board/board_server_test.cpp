// pelora-board as a player's page and an operator meet it: over HTTP, on
// 127.0.0.1, against SQLite or the PostgreSQL database the environment
// names.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board_data.h"
#include "board_process.h"

namespace {

using Json = nlohmann::json;

// An answer in two forms: body for the JSON routes and text for the rest, such as /healthz and
// /board. A request that got no answer leaves status at 0, which matches no expected status.
struct Reply {
  int status = 0;
  Json body;
  std::string text;
  httplib::Headers headers;
};

Reply Take(const httplib::Result& result) {
  Reply reply;
  if (!result) {
    ADD_FAILURE() << "no answer: " << httplib::to_string(result.error());
    return reply;
  }
  reply.status = result->status;
  reply.text = result->body;
  reply.headers = result->headers;
  // With exceptions turned off, a body that is not JSON gives a discarded value instead of a
  // throw, so HTML and plain text pass through here as well.
  reply.body = Json::parse(result->body, nullptr, false);
  return reply;
}

// Sends the claimed distance as a string. The tests expect 201 for a new entry and 200 when the
// same name already has the same landing.
Reply Submit(httplib::Client& client, const std::string& name,
             const std::string& recording, const std::string& distance) {
  const Json body = {{"name", name}, {"recording", recording}, {"distance", distance}};
  return Take(client.Post("/api/v1/scores", body.dump(), "application/json"));
}

Reply Get(httplib::Client& client, const std::string& path,
          const httplib::Headers& headers = {}) {
  return Take(client.Get(path, headers));
}

// A scratch folder for one test's SQLite board, removed after.
struct Scratch {
  std::string path;
  Scratch() {
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and not
    // a string literal.
    char pattern[] = "/tmp/pelora-board-test-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~Scratch() { std::filesystem::remove_all(path); }
};

// A refused upload closes the connection under the client's writes.
const bool kIgnoreSigpipe = signal(SIGPIPE, SIG_IGN) != SIG_ERR;

// Every test starts from an empty board.
class Board : public ::testing::Test {
 protected:
  // This matters for PostgreSQL, whose database outlives a test. With SQLite the call does
  // nothing, and the new scratch folder gives the empty board.
  void SetUp() override { EmptyTestDatabase(); }
  bool Start(const std::vector<std::string>& extra = {}) {
    // The data folder is one level below the scratch folder, which leaves room beside it for a
    // page, a backup copy or a replay script. Tests that start a second server have to pass this
    // same path.
    return StartBoard(server_, scratch_.path + "/data", extra);
  }
  // Declared before server_ and so destroyed after it: the server is killed and reaped before its
  // data folder is removed.
  Scratch scratch_;
  BoardProcess server_;
};

// Both rely on the order in RecordedThrows: the 480.00 throw comes first and the 17988.80 throw
// third.
RecordedThrow Short() { return RecordedThrows()[0]; }
RecordedThrow Long() { return RecordedThrows()[2]; }

// The landing_x pelora-replay prints for script: its last row's column.
std::string ReplayDistance(const std::string& script, const std::string& folder) {
  const std::string path = folder + "/throw.script";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the command below reads it.
  std::ofstream(path, std::ios::binary) << script;
  const std::string command = "cd '" + folder + "' && '" +
                              BuiltPath("PELORA_REPLAY_EXE", PELORA_REPLAY_EXE) +
                              "' throw.script 2>/dev/null";
  FILE* rows = popen(command.c_str(), "r");
  std::string last;
  char line[4096];
  while (std::fgets(line, sizeof line, rows) != nullptr) last = line;
  // pclose also waits for the command, so a replay that printed rows and then failed is still
  // caught.
  EXPECT_EQ(pclose(rows), 0) << command;
  std::vector<std::string> fields;
  std::istringstream in(last);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  // The landing row has "Result" in its second tab-separated column and the landing x in its
  // fifteenth, so fewer than 15 fields cannot be one.
  if (fields.size() < 15 || fields[1] != "Result") {
    ADD_FAILURE() << "pelora-replay did not end on a landing: " << last;
    return "";
  }
  char text[64];
  // The distance is measured from x = 300 in either direction: a landing at 780 gives |300 - 780|
  // = 480.00. Two decimals match the form in which the board answers.
  std::snprintf(text, sizeof text, "%.2f", std::abs(300.0 - std::strtod(fields[14].c_str(), nullptr)));
  return text;
}

// A raw connection to the board on 127.0.0.1, for requests no client
// library would send; -1 when it cannot connect.
int ConnectTo(int port) {
  // The caller owns the descriptor that comes back and has to close it.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// Follows four entries through the ranking: longer distances go first and equal ones keep the
// order of arrival. Ranks are worked out on reading, not fixed on submission, so Ann is told 1 at
// first and reads 2 once Bo has passed her.
TEST_F(Board, ARecordedThrowIsAcceptedWithItsReplayedDistanceAndRank) {
  ASSERT_TRUE(Start());
  httplib::Client client = Client(server_);
  for (const RecordedThrow& t : RecordedThrows()) {
    EXPECT_EQ(ReplayDistance(ThrowScript(t), scratch_.path), t.distance)
        << "pelora-replay lands the slice where the board does";
  }
  const Reply first = Submit(client, "Ann", ThrowScript(Short()), "480.00");
  ASSERT_EQ(first.status, 201) << first.text;
  EXPECT_EQ(first.body["distance"], "480.00");
  EXPECT_EQ(first.body["rank"], 1);
  const Reply longer = Submit(client, "Bo", ThrowScript(Long()), "17988.80");
  ASSERT_EQ(longer.status, 201) << longer.text;
  EXPECT_EQ(longer.body["rank"], 1) << "the longer throw goes first";
  // The same landing by another name: a tie, behind the earlier one.
  const Reply tie = Submit(client, "Cy", ThrowScript(Short()), "480.01");
  // The claim of 480.01 is within the tolerance, but the entry shows the replayed 480.00 in the
  // list below. That is what makes it a tie with Ann and not a throw ahead of her.
  ASSERT_EQ(tie.status, 201) << tie.text;
  EXPECT_EQ(tie.body["rank"], 3);
  // Thrown on the spot: no distance at all is still a landing.
  const Reply zero = Submit(client, "Di", ThrowScript(RecordedThrows()[1]), "0.00");
  ASSERT_EQ(zero.status, 201) << zero.text;
  EXPECT_EQ(zero.body["rank"], 4);

  const Reply list = Get(client, "/api/v1/scores");
  ASSERT_EQ(list.status, 200) << list.text;
  EXPECT_EQ(list.body["total"], 4);
  std::vector<std::string> order;
  for (const Json& row : list.body["scores"]) {
    order.push_back(row["name"].get<std::string>() + " " + row["distance"].get<std::string>() +
                    " #" + std::to_string(row["rank"].get<int>()));
    EXPECT_TRUE(row.contains("id") && row.contains("submitted")) << row.dump();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Bo 17988.80 #1", "Ann 480.00 #2",
                                             "Cy 480.00 #3", "Di 0.00 #4"}));
  // offset=1 skips Bo, so the page begins with Ann. Her rank stays 2, since ranks and total refer
  // to the whole board and not to the page.
  const Reply page = Get(client, "/api/v1/scores?limit=2&offset=1");
  ASSERT_EQ(page.body["scores"].size(), 2u);
  EXPECT_EQ(page.body["scores"][0]["name"], "Ann");
  EXPECT_EQ(page.body["scores"][0]["rank"], 2);
  EXPECT_EQ(page.body["total"], 4);

  const Reply one = Get(client, "/api/v1/scores/" + std::to_string(first.body["id"].get<int>()));
  EXPECT_EQ(one.status, 200);
  EXPECT_EQ(one.body["name"], "Ann");
  EXPECT_EQ(one.body["rank"], 2);
  EXPECT_EQ(one.body["distance"], "480.00");
}

// An entry is recognised by its name and what the throw replays to, not by the text sent. The
// second submission differs in its header and its claim and still gets the first entry's id, with
// 200 instead of 201.
TEST_F(Board, TheSameNameAndLandingAgainIsTheFirstEntry) {
  ASSERT_TRUE(Start());
  httplib::Client client = Client(server_);
  const Reply first = Submit(client, "Ann", ThrowScript(Long()), "17988.80");
  ASSERT_EQ(first.status, 201) << first.text;
  // The same throw again, with a header this time and the claim rounded
  // the other way: the same landing.
  const Reply again =
      Submit(client, "Ann", "# version: 1.1.0\n" + ThrowScript(Long()), "17988.79");
  EXPECT_EQ(again.status, 200) << again.text;
  EXPECT_EQ(again.body["id"], first.body["id"]);
  EXPECT_EQ(again.body["rank"], 1);
  EXPECT_EQ(Get(client, "/api/v1/scores").body["total"], 1);
}

// Alters one frame at a time in a real throw and keeps claiming the original distance. The board
// has to answer with what the altered recording replays to, which pelora-replay confirms
// independently, and accept that distance when it is claimed.
TEST_F(Board, AChangedFrameGetsItsOwnDistanceNeverTheClaim) {
  ASSERT_TRUE(Start());
  httplib::Client client = Client(server_);
  const RecordedThrow t = Long();
  const std::vector<ScriptFrame> original = ThrowFrames(t);
  // The throw's last aiming frame with the cursor elsewhere, a release a
  // frame late, the catching click gone.
  struct Change {
    const char* what;
    std::size_t frame;  // in the slice, from 0
    // A negative x leaves the cursor as recorded; buttons replaces the frame's reading in any
    // case.
    int x, y, buttons;
  };
  // Frames of the slice: the catch at 471, the release at 497, the throw
  // at 578 (the recorded game's numbers; the slice starts at 438).
  const Change changes[] = {
      {"aimed elsewhere", 578 - 438, 100, 400, 0},
      {"released a frame late", 497 - 438, -1, -1, 1},
      {"no catch", 471 - 438, -1, -1, 0},
  };
  // Taking 438 from a game frame gives its index in the slice: game frame 578 is at 140, the
  // release at 59 and the catch at 33.
  for (const Change& change : changes) {
    std::vector<ScriptFrame> frames = original;
    ScriptFrame& frame = frames.at(change.frame);
    if (change.x >= 0) frame.x = change.x, frame.y = change.y;
    const int readings[1] = {change.buttons};
    SetButtonReadings(frame, readings, 1);
    // A change that matched the recording would leave the original throw, and the refusal expected
    // below would not come.
    ASSERT_NE(frames, original) << change.what;
    const std::string script = FormatScript(frames);
    const Reply claimed = Submit(client, "Eve", script, t.distance);
    ASSERT_EQ(claimed.status, 422) << change.what << ": " << claimed.text;
    // A refusal that carries a distance means the altered throw still landed. Without one there
    // was no single landing, so there is no distance to claim honestly.
    if (!claimed.body.contains("distance")) continue;  // no landing now
    const std::string own = claimed.body["distance"];
    EXPECT_NE(own, t.distance) << change.what;
    EXPECT_EQ(own, ReplayDistance(script, scratch_.path)) << change.what;
    // The same script is taken once the claim fits, so the 422 above was about the claim and not
    // about the recording.
    const Reply honest = Submit(client, "Eve", script, own);
    EXPECT_EQ(honest.status, 201) << change.what << ": " << honest.text;
    EXPECT_EQ(honest.body["distance"], own);
  }
  const Reply stored = Get(client, "/api/v1/scores");
  for (const Json& row : stored.body["scores"]) {
    EXPECT_NE(row["distance"], t.distance) << "the old claim was never stored";
  }
}

TEST_F(Board, EveryRefusalHasItsStatusAndSaysWhy) {
  // The test sends 25 submissions from one address. The raised limit keeps a 429 from taking the
  // place of the refusal under test.
  ASSERT_TRUE(Start({"--submit-limit", "1000"}));
  httplib::Client client = Client(server_);
  const std::string good = ThrowScript(Short());
  const Json base = {{"name", "Ann"}, {"recording", good}, {"distance", "480.00"}};
  // Builds a valid body with one field changed, so that a refusal can only come from that field. A
  // null value removes the field.
  const auto with = [&](const char* key, const Json& value) {
    Json body = base;
    if (value.is_null()) {
      body.erase(key);
    } else {
      body[key] = value;
    }
    return body.dump();
  };
  struct Case {
    const char* what;
    std::string body;
    int status;
    const char* says;
  };
  // Each case gives the status and a piece of the message. The invalid UTF-8 body is written by
  // hand because dump() throws on such a string. The claims of 480.02 and 479.98 lie just outside
  // the 0.01 m that is taken further down.
  const Case cases[] = {
      {"not JSON", "{\"name\": ", 400, "not a JSON object"},
      {"a JSON array", "[1, 2]", 400, "not a JSON object"},
      {"no name", with("name", nullptr), 400, "\"name\""},
      {"a number for a name", with("name", 7), 400, "\"name\""},
      {"no recording", with("recording", nullptr), 400, "\"recording\""},
      {"no distance", with("distance", nullptr), 400, "\"distance\""},
      {"a word for a distance", with("distance", "far"), 400, "\"distance\""},
      {"an empty name", with("name", ""), 400, "empty"},
      {"21 characters", with("name", "abcdefghijklmnopqrstu"), 400, "longer than 20"},
      {"a newline", with("name", "Ann\nBo"), 400, "U+000A"},
      {"a right-to-left override", with("name", "Ann\u202E"), 400, "U+202E"},
      {"a zero width space", with("name", "A\u200Bnn"), 400, "U+200B"},
      {"private use", with("name", "\uE000"), 400, "U+E000"},
      {"invalid UTF-8", "{\"name\": \"\xC3\", \"recording\": \"\", \"distance\": \"1\"}", 400,
       "not a JSON object"},
      {"a malformed frame", with("recording", "100 100 1\n100 100 x\n"), 400,
       "line 2: BUTTONS is not a decimal integer: \"x\""},
      {"too many frames", with("recording", RepeatLine("0 0 0\n", 20001)), 413, "20000"},
      {"no landing", with("recording", "100 100 1\n100 100 0\n"), 422, "no landing"},
      {"three landings", with("recording", ReadRecordedGame()), 422, "3 landings"},
      {"claim 0.02 m long", with("distance", "480.02"), 422, "480.00"},
      {"claim 0.02 m short", with("distance", "479.98"), 422, "480.00"},
  };
  for (const Case& c : cases) {
    const Reply reply = Take(client.Post("/api/v1/scores", c.body, "application/json"));
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.text;
    // Stops the test here, since reading a missing "error" as a string on the next line would
    // throw.
    ASSERT_TRUE(reply.body.is_object() && reply.body.contains("error")) << c.what;
    EXPECT_NE(reply.body["error"].get<std::string>().find(c.says), std::string::npos)
        << c.what << ": " << reply.text;
  }
  const Reply malformed = Take(client.Post("/api/v1/scores", with("recording", "0 0 0\n\n1 2\n"),
                                           "application/json"));
  EXPECT_EQ(malformed.body["line"], 3) << malformed.text;
  EXPECT_EQ(malformed.body["message"], "missing BUTTONS (a frame is X Y BUTTONS[/B2[/B3]] [shot])");
  const Reply wrong = Take(client.Post("/api/v1/scores", with("distance", "480.02"), "application/json"));
  EXPECT_EQ(wrong.body["distance"], "480.00") << "the replay's distance comes back";
  // Over 1 MiB: refused before it is read whole.
  const Reply huge = Take(client.Post("/api/v1/scores", std::string((1 << 20) + 1, ' '),
                                      "application/json"));
  // The body is one byte over 1 MiB and holds only spaces. Parsed, it would be no JSON object and
  // get 400, so 413 shows that the size is judged first.
  EXPECT_EQ(huge.status, 413) << huge.text;
  // Within 0.01 m either way is the page's rounding, and taken.
  EXPECT_EQ(Take(client.Post("/api/v1/scores", with("distance", "480.01"), "application/json")).status, 201);
  EXPECT_EQ(Take(client.Post("/api/v1/scores", with("distance", 479.99), "application/json")).status, 200)
      << "a number is taken too; the same landing again";

  struct Read {
    std::string path;
    int status;
  };
  // Covers values that are no whole number from 0 up, an id without an entry, an id that is no
  // number, and an unknown path.
  const Read reads[] = {
      {"/api/v1/scores?limit=x", 400},       {"/api/v1/scores?limit=-1", 400},
      {"/api/v1/scores?offset=1.5", 400},    {"/api/v1/scores/999", 404},
      {"/api/v1/scores/999/recording", 404}, {"/api/v1/scores/abc", 404},
      {"/api/v1/nothing", 404},
  };
  for (const Read& r : reads) EXPECT_EQ(Get(client, r.path).status, r.status) << r.path;
  // The one row is the 480.00 entry accepted above, so none of the refused submissions left
  // anything on the board.
  EXPECT_EQ(Get(client, "/api/v1/scores?limit=1000").body["scores"].size(), 1u)
      << "a large limit is cut to 100, not refused";
  // A limit of 0 is valid and gives an empty list, unlike -1, which is refused.
  EXPECT_EQ(Get(client, "/api/v1/scores?limit=0").body["scores"].size(), 0u);
}

// Sends names that would do harm if they were pasted into SQL, HTML or a format string. The JSON
// routes have to return them unchanged, and escaping belongs to the /board page alone.
TEST_F(Board, NamesAreStoredAndShownLiterallyAndTheBoardEscapesThem) {
  ASSERT_TRUE(Start());
  httplib::Client client = Client(server_);
  const std::vector<std::string> names = {
      "O'Brien \"Arm\"", "x');DROP TABLE s;--", "<img src=x onerror=>",
      "&amp; &lt;", "ペローラ名人", "Robert'); --", "%s%n\\", "😀🍑"};
  std::vector<int> ids;
  for (const std::string& name : names) {
    const Reply reply = Submit(client, name, ThrowScript(Short()), "480.00");
    ASSERT_EQ(reply.status, 201) << name << ": " << reply.text;
    ids.push_back(reply.body["id"]);
  }
  const Reply list = Get(client, "/api/v1/scores");
  ASSERT_EQ(list.body["total"], names.size()) << "the table is still there";
  // The names share one throw, so they tie at 480.00 and row i has to be name i.
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(list.body["scores"][i]["name"], names[i]) << "ties keep the order sent";
    EXPECT_EQ(Get(client, "/api/v1/scores/" + std::to_string(ids[i])).body["name"], names[i]);
  }
  const Reply board = Take(client.Get("/board"));
  ASSERT_EQ(board.status, 200);
  EXPECT_NE(board.headers.find("Content-Type")->second.find("text/html"), std::string::npos);
  const std::string& html = board.text;
  // A name that already looks like an entity is escaped once more: "&amp;" becomes "&amp;amp;", so
  // the reader sees the characters that were typed.
  for (const char* shown :
       {"O&#39;Brien &quot;Arm&quot;", "x&#39;);DROP TABLE s;--",
        "&lt;img src=x onerror=&gt;", "&amp;amp; &amp;lt;", "ペローラ名人", "😀🍑"}) {
    EXPECT_NE(html.find(shown), std::string::npos) << shown;
  }
  // The name with the img tag is on the page, so finding no raw "<img" shows that it was escaped
  // and not merely left out.
  EXPECT_EQ(html.find("<img"), std::string::npos);
  // The link has no leading slash. Seen from /board it resolves to /api/v1/scores/ and the id.
  EXPECT_NE(html.find("href=\"api/v1/scores/" + std::to_string(ids[0]) + "/recording\""),
            std::string::npos);
}

TEST_F(Board, AStoredRecordingReplaysToItsEntry) {
  ASSERT_TRUE(Start());
  httplib::Client client = Client(server_);
  // The CRLF header before LF frames would show any clean-up of line endings on the way into the
  // database or out of it.
  const std::string sent = "# version: 1.1.0\r\n" + ThrowScript(Long());
  const Reply reply = Submit(client, "Ann", sent, "17988.80");
  ASSERT_EQ(reply.status, 201);
  const auto recording =
      client.Get("/api/v1/scores/" + std::to_string(reply.body["id"].get<int>()) + "/recording");
  ASSERT_TRUE(recording);
  EXPECT_EQ(recording->status, 200);
  EXPECT_EQ(recording->body, sent) << "kept as sent";
  // rfind with position 0 tests for a prefix, so a charset after text/plain is allowed.
  EXPECT_EQ(recording->get_header_value("Content-Type").rfind("text/plain", 0), 0u);
  EXPECT_EQ(ReplayDistance(recording->body, scratch_.path), "17988.80");
}

TEST_F(Board, RequestsPastTheLimitWaitTheirTurn) {
  // Both limits are small enough to reach with a few requests. The whole test has to fit into one
  // 60-second window, or the counts would start again.
  ASSERT_TRUE(Start({"--submit-limit", "3", "--read-limit", "4"}));
  httplib::Client client = Client(server_);
  for (int i = 0; i < 3; ++i) {
    // Each submission has its own name, so it is a new entry and gets 201; with one name the
    // second would get 200.
    EXPECT_EQ(Submit(client, "N" + std::to_string(i), ThrowScript(Short()), "480.00").status, 201);
  }
  const Reply refused = Submit(client, "N3", ThrowScript(Short()), "480.00");
  EXPECT_EQ(refused.status, 429) << refused.text;
  const auto wait = refused.headers.find("Retry-After");
  ASSERT_NE(wait, refused.headers.end());
  // Retry-After gives the seconds left in the window, hence at least 1 and at most 60.
  EXPECT_GE(std::stoi(wait->second), 1);
  EXPECT_LE(std::stoi(wait->second), 60);
  // Reads count apart, and a made-up X-Forwarded-For changes nothing
  // without --trust-proxy.
  for (int i = 0; i < 4; ++i) {
    // Four different forwarded addresses use up the four reads of the one real address, which is
    // why the next read is refused.
    EXPECT_EQ(Get(client, "/api/v1/scores", {{"X-Forwarded-For", "198.51.100." + std::to_string(i)}}).status, 200);
  }
  // /healthz counts as a read too, so a monitor shares the limit with the other reads from its
  // address.
  EXPECT_EQ(Get(client, "/healthz").status, 429);
  EXPECT_EQ(Get(client, "/api/v1/scores").body["total"], nullptr) << "refused, not served";
}

TEST_F(Board, BehindATrustedProxyEachForwardedClientCountsApart) {
  // With two reads per client, the third request is the one that tells whether two addresses were
  // counted together.
  ASSERT_TRUE(Start({"--read-limit", "2", "--trust-proxy"}));
  httplib::Client client = Client(server_);
  const auto from = [](const std::string& chain) {
    return httplib::Headers{{"X-Forwarded-For", chain}};
  };
  // The rightmost entry is the one the proxy added; what the client wrote
  // to its left is not believed.
  EXPECT_EQ(Get(client, "/healthz", from("1.1.1.1, 203.0.113.5")).status, 200);
  EXPECT_EQ(Get(client, "/healthz", from("2.2.2.2, 203.0.113.5")).status, 200);
  EXPECT_EQ(Get(client, "/healthz", from("3.3.3.3, 203.0.113.5")).status, 429);
  EXPECT_EQ(Get(client, "/healthz", from("203.0.113.6")).status, 200);
  EXPECT_EQ(Get(client, "/healthz", from("2001:db8::1")).status, 200);
  EXPECT_EQ(Get(client, "/healthz", from("2001:db8::2")).status, 200);
  EXPECT_EQ(Get(client, "/healthz", from("2001:db8::3")).status, 429) << "one /64";
  // 2001:db8:0:1::1 differs within the first 64 bits, so it has its own count.
  EXPECT_EQ(Get(client, "/healthz", from("2001:db8:0:1::1")).status, 200) << "another /64";
}

TEST_F(Board, CorsOnlyForTheOriginsGiven) {
  ASSERT_TRUE(Start({"--origin", "https://pelora.example"}));
  httplib::Client client = Client(server_);
  const auto allowed = [&](const std::string& origin) {
    const auto result = client.Get("/api/v1/scores", {{"Origin", origin}});
    // A missing header reads as an empty string, the result expected for a foreign origin. The "no
    // answer" text keeps a failed request from passing as that.
    return result ? result->get_header_value("Access-Control-Allow-Origin") : "no answer";
  };
  EXPECT_EQ(allowed("https://pelora.example"), "https://pelora.example");
  EXPECT_EQ(allowed("https://evil.example"), "");
  const auto preflight = client.Options("/api/v1/scores", {{"Origin", "https://pelora.example"},
                                                           {"Access-Control-Request-Method", "POST"}});
  ASSERT_TRUE(preflight);
  // The preflight is answered without a body. A browser sends the JSON POST from another origin
  // only after this answer allows it.
  EXPECT_EQ(preflight->status, 204);
  EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "https://pelora.example");
  const auto refused = client.Options("/api/v1/scores", {{"Origin", "https://evil.example"}});
  ASSERT_TRUE(refused);
  // Only the missing header is checked, since that is what makes a browser refuse the exchange,
  // whatever the status.
  EXPECT_EQ(refused->get_header_value("Access-Control-Allow-Origin"), "");
}

// The secret file lies right beside the page folder, so a single step up out of the folder would
// reach it. The paths try that step plainly, with encoded dots, with an encoded slash and after a
// double slash.
TEST_F(Board, ThePageIsServedAndNothingOutsideIt) {
  const std::string page = scratch_.path + "/page";
  std::filesystem::create_directories(page);
  std::ofstream(page + "/index.html") << "<p>the game</p>";
  std::ofstream(page + "/pelora.wasm") << "wasm";
  std::ofstream(scratch_.path + "/secret.txt") << "SECRET";
  ASSERT_TRUE(Start({"--page", page}));
  httplib::Client client = Client(server_);
  EXPECT_EQ(Take(client.Get("/")).text, "<p>the game</p>");
  const auto wasm = client.Get("/pelora.wasm");
  ASSERT_TRUE(wasm);
  // Browsers compile WebAssembly while it streams in only when it is served as this type.
  EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
  EXPECT_EQ(Get(client, "/board").status, 200) << "the board beside the page";
  for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt",
                           "//tmp/../secret.txt"}) {
    // A raw request carries the path byte for byte, where a client library might tidy it first.
    // Connection: close lets RawExchange come to an end.
    const std::string reply = RawExchange(
        server_.port, std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(reply.find("SECRET"), std::string::npos) << path;
    // An empty reply holds no secret either, so this makes sure that the server did answer.
    EXPECT_NE(reply.find("HTTP/1.1 "), std::string::npos) << path;
  }
}

// Splits one submission around SIGTERM. The server has to read the second half, store the entry,
// answer 201 and only then exit with 0.
TEST_F(Board, SigtermFinishesTheRequestInFlightAndExitsZero) {
  ASSERT_TRUE(Start());
  const Json body = {{"name", "Late"}, {"recording", ThrowScript(Short())}, {"distance", "480.00"}};
  const std::string text = body.dump();
  // Content-Length gives the size of the whole body, so the server goes on waiting after the first
  // half.
  const std::string head = "POST /api/v1/scores HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                           "Content-Type: application/json\r\nContent-Length: " +
                           std::to_string(text.size()) + "\r\n\r\n";
  // Half the body, then SIGTERM, then the rest: the request is answered.
  const int fd = ConnectTo(server_.port);
  ASSERT_GE(fd, 0);
  const std::string first = head + text.substr(0, text.size() / 2);
  ASSERT_EQ(send(fd, first.data(), first.size(), MSG_NOSIGNAL), static_cast<ssize_t>(first.size()));
  // Gives the server time to accept the connection and begin the request; the signal would
  // otherwise meet a server with nothing in flight. The second pause lets it act on the signal
  // before the rest arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(server_.pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string rest = text.substr(text.size() / 2);
  ASSERT_EQ(send(fd, rest.data(), rest.size(), MSG_NOSIGNAL), static_cast<ssize_t>(rest.size()));
  std::string answer;
  char buffer[4096];
  for (ssize_t got = 0; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  EXPECT_EQ(answer.rfind("HTTP/1.1 201", 0), 0u) << answer;
  int status = 0;
  // Waits directly because StopBoard would send another signal. With the child reaped here, pid
  // goes back to -1 so that the destructor does not signal a pid that is no longer this server's.
  ASSERT_EQ(waitpid(server_.pid, &status, 0), server_.pid);
  server_.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // And it is kept: a new server sees it.
  ASSERT_TRUE(StartBoard(server_, scratch_.path + "/data"));
  httplib::Client client = Client(server_);
  EXPECT_EQ(Get(client, "/api/v1/scores").body["scores"][0]["name"], "Late");
}

TEST_F(Board, TheOperatorRemovesAnEntry) {
  ASSERT_TRUE(Start());
  httplib::Client client = Client(server_);
  const int longer = Submit(client, "Ann", ThrowScript(Long()), "17988.80").body["id"];
  const int shorter = Submit(client, "Bo", ThrowScript(Short()), "480.00").body["id"];
  // The command is a second process working on the same database while the server runs. The reads
  // that follow show that the server needs no restart to notice the removal.
  const CommandResult removed = RunBoard(server_.data_dir, {"remove", std::to_string(longer)});
  EXPECT_EQ(removed.status, 0) << removed.output;
  EXPECT_EQ(removed.output, "removed entry " + std::to_string(longer) + "\n");
  EXPECT_EQ(Get(client, "/api/v1/scores/" + std::to_string(longer)).status, 404);
  // With the longer throw gone, the shorter one moves from rank 2 to 1.
  EXPECT_EQ(Get(client, "/api/v1/scores/" + std::to_string(shorter)).body["rank"], 1);
  EXPECT_EQ(Get(client, "/api/v1/scores").body["total"], 1);
  // Sent again, the throw is a new entry.
  EXPECT_EQ(Submit(client, "Ann", ThrowScript(Long()), "17988.80").status, 201);

  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // A command that fails at its work exits with 1, and a command line that is wrong exits with 2.
  // The throw sent again has an id of its own, so the removed id still finds no entry. A bad
  // option has to end the process, because RunBoard reads until it exits.
  const Case cases[] = {
      {{"remove", std::to_string(longer)}, 1, "no entry"},
      {{"remove", "first"}, 2, "an entry's id"},
      {{"remove"}, 2, "needs a value"},
      {{"--submit-limit", "0"}, 2, "1 or more"},
      {{"--listen", "8080"}, 2, "HOST:PORT"},
      {{"--colour"}, 2, "unknown argument"},
  };
  for (const Case& c : cases) {
    const CommandResult result = RunBoard(server_.data_dir, c.args);
    EXPECT_EQ(result.status, c.status) << c.args[0] << ": " << result.output;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
  }
}

// Takes the backup while the server is running, then adds Cy. The copy has to hold Ann and Bo and
// serve them from another server.
TEST_F(Board, ABackupIsACopyThatServes) {
  ASSERT_TRUE(Start());
  httplib::Client client = Client(server_);
  ASSERT_EQ(Submit(client, "Ann", ThrowScript(Long()), "17988.80").status, 201);
  ASSERT_EQ(Submit(client, "Bo", ThrowScript(Short()), "480.00").status, 201);
  const std::string copy = scratch_.path + "/copy";
  std::filesystem::create_directories(copy);
  // The copy is named board.sqlite so that its folder can be given to a server as a data folder.
  const CommandResult backup = RunBoard(server_.data_dir, {"backup", copy + "/board.sqlite"});
  // For PostgreSQL the command refuses with 1 and points to pg_dump, so there is no copy to start
  // a server from.
  if (!TestDatabase().empty()) {
    EXPECT_EQ(backup.status, 1);
    EXPECT_NE(backup.output.find("pg_dump"), std::string::npos) << backup.output;
    return;
  }
  ASSERT_EQ(backup.status, 0) << backup.output;
  ASSERT_EQ(Submit(client, "Cy", ThrowScript(Short()), "480.00").status, 201);
  BoardProcess restored;
  ASSERT_TRUE(StartBoard(restored, copy));
  httplib::Client from_copy = Client(restored);
  const Reply list = Get(from_copy, "/api/v1/scores");
  EXPECT_EQ(list.body["total"], 2) << "the board as it was at the backup";
  EXPECT_EQ(list.body["scores"][0]["name"], "Ann");
  EXPECT_EQ(Get(from_copy, "/healthz").text, "ok\n");
}

TEST_F(Board, ServersStartingTogetherShareOneSchemaAndANewerOneIsRefused) {
  BoardProcess other;
  // Both processes are started before either is waited for, so that their first steps on the new
  // database can overlap. StartBoard would finish with one before the other began.
  ASSERT_TRUE(LaunchBoard(server_, scratch_.path + "/data"));
  ASSERT_TRUE(LaunchBoard(other, scratch_.path + "/data"));
  ASSERT_TRUE(AwaitBoard(server_));
  ASSERT_TRUE(AwaitBoard(other));
  httplib::Client one = Client(server_);
  httplib::Client two = Client(other);
  const Reply sent = Submit(one, "Ann", ThrowScript(Long()), "17988.80");
  ASSERT_EQ(sent.status, 201) << sent.text;
  EXPECT_EQ(Get(two, "/api/v1/scores").body["scores"][0]["id"], sent.body["id"])
      << "one database behind both";
  // Duplicates are found in the shared database and not in one server's memory, so the other
  // server answers 200 as well.
  EXPECT_EQ(Submit(two, "Ann", ThrowScript(Long()), "17988.80").status, 200)
      << "the same landing, whichever server takes it";
  EXPECT_EQ(StopBoard(server_, SIGTERM), 0);
  EXPECT_EQ(StopBoard(other, SIGTERM), 0);

  // Both servers have stopped by now, and the database stays behind with a schema version above
  // the one they wrote.
  ASSERT_TRUE(RunSql(scratch_.path + "/data", "UPDATE board_schema SET version = 99"));
  // RunBoard returns only when the process ends, so this relies on the server giving up on the
  // schema instead of starting to listen.
  const CommandResult newer = RunBoard(scratch_.path + "/data", {"--listen", "127.0.0.1:0"});
  EXPECT_EQ(newer.status, 1);
  EXPECT_NE(newer.output.find("schema is version 99, newer than this server's"),
            std::string::npos)
      << newer.output;
}

TEST_F(Board, AClientThatStopsHalfwayLosesItsThreadToTheTimeout) {
  // One thread: while the half-sent request holds it, nobody else is served.
  ASSERT_TRUE(Start({"--threads", "1", "--timeout", "1"}));
  const int fd = ConnectTo(server_.port);
  ASSERT_GE(fd, 0);
  // The empty line that ends the headers is missing, so the server has to wait for more.
  const std::string half = "GET /healthz HTTP/1.1\r\nHost: x\r\n";
  ASSERT_EQ(send(fd, half.data(), half.size(), MSG_NOSIGNAL), static_cast<ssize_t>(half.size()));
  // Lets the one thread pick up the half request before the second client connects.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  httplib::Client client = Client(server_);
  // The client waits up to 30 seconds for its answer, well beyond the server's timeout of 1, so it
  // outlasts the wait for the thread.
  EXPECT_EQ(Take(client.Get("/healthz")).text, "ok\n") << "served once the half request is dropped";
  std::string answer;
  char buffer[4096];
  // Nothing more is sent on this connection, so the loop ends only because the server closes it.
  for (ssize_t got = 0; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << "refused, then closed: " << answer;
}

}  // namespace
