// The board's own rules, in process: which names it takes, how it counts
// clients, and what a recording replays to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "names.h"
#include "rate_limit.h"
#include "script_reader.h"
#include "verify.h"
#include "board_data.h"

namespace {

// Each case pairs a name with its fault and with the code points counted. A name that is too long
// is counted to its end, 25 for the script tag, while a forbidden or invalid character stops the
// count before itself: the tab in "a\tb" leaves 1. The literal after the U+FEFF bytes is split
// because a hex escape would take the A of Ann as one more digit.
TEST(BoardNames, TakenAsTypedOrRefusedWithTheReason) {
  struct Case {
    const char* name;
    NameFault fault;
    std::size_t code_points;
  };
  const Case cases[] = {
      {"Ann", NameFault::kNone, 3},
      {"O'Brien \"the arm\"", NameFault::kNone, 17},
      {"'); DROP TABLE x;--", NameFault::kNone, 19},
      {"<script>alert(1)</script>", NameFault::kTooLong, 25},
      {"<b>&amp;</b>", NameFault::kNone, 12},
      {"ペローラ名人", NameFault::kNone, 6},
      // 20 code points of three bytes each: counted as 20, not 60.
      {"あいうえおかきくけこさしすせそたちつてと", NameFault::kNone, 20},
      {"あいうえおかきくけこさしすせそたちつてとな", NameFault::kTooLong, 21},
      {"😀🍑", NameFault::kNone, 2},
      {"abcdefghijklmnopqrst", NameFault::kNone, 20},
      {"abcdefghijklmnopqrstu", NameFault::kTooLong, 21},
      {"", NameFault::kEmpty, 0},
      {"a\tb", NameFault::kForbidden, 1},
      {"a\x7F", NameFault::kForbidden, 1},
      {"a\xC2\x85", NameFault::kForbidden, 1},         // U+0085, C1 control
      {"soft\xC2\xAD", NameFault::kForbidden, 4},      // U+00AD soft hyphen
      {"\xE2\x80\x8B", NameFault::kForbidden, 0},      // U+200B zero width space
      {"ab\xE2\x80\xAE", NameFault::kForbidden, 2},    // U+202E right-to-left override
      {"\xE2\x81\xA0", NameFault::kForbidden, 0},      // U+2060 word joiner
      {"\xEF\xBB\xBF" "Ann", NameFault::kForbidden, 0},  // U+FEFF
      {"\xEE\x80\x80", NameFault::kForbidden, 0},      // U+E000 private use
      {"\xF3\xA0\x80\x81", NameFault::kForbidden, 0},  // U+E0001 language tag
      {"\xF3\xB0\x80\x80", NameFault::kForbidden, 0},  // U+F0000 plane 15
      {"\xF4\x8F\xBF\xBD", NameFault::kForbidden, 0},  // U+10FFFD plane 16
      {"\xD8\x9C", NameFault::kForbidden, 0},          // U+061C Arabic letter mark
      {"\xE1\xA0\x8E", NameFault::kForbidden, 0},      // U+180E
      {"\xC3\xA9t\xC3\xA9", NameFault::kNone, 3},      // été
      {"\xC3", NameFault::kInvalidUtf8, 0},            // cut short
      {"\xC0\xAF", NameFault::kInvalidUtf8, 0},        // overlong /
      {"\xE0\x80\xAF", NameFault::kInvalidUtf8, 0},    // overlong /
      {"\xED\xA0\x80", NameFault::kInvalidUtf8, 0},    // a surrogate
      {"\xF4\x90\x80\x80", NameFault::kInvalidUtf8, 0},  // past U+10FFFF
      {"a\x80", NameFault::kInvalidUtf8, 1},           // a lone continuation
      {"\xFF", NameFault::kInvalidUtf8, 0},
  };
  for (const Case& c : cases) {
    const NameCheck check = CheckName(c.name);
    EXPECT_EQ(check.fault, c.fault) << c.name;
    EXPECT_EQ(check.code_points, c.code_points) << c.name;
    // The message is empty exactly when there is no fault, so a caller can show it without looking
    // at the fault first.
    EXPECT_EQ(NameFaultMessage(check).empty(), c.fault == NameFault::kNone) << c.name;
  }
  EXPECT_EQ(NameFaultMessage(CheckName("ab\xE2\x80\xAE")),
            "the name holds U+202E, a control, format or private-use character");
}

// One IPv6 subscriber usually holds a whole /64, so addresses that differ only in the lower 64
// bits share a key. An IPv4 address mapped into IPv6 counts as the plain IPv4 one, brackets are
// dropped, and text that is no address is its own key.
TEST(BoardRateLimit, AddressesCountAsTheirSubscriberHoldsThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"192.0.2.7", "192.0.2.7"},
      {"::ffff:192.0.2.7", "192.0.2.7"},
      {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:ffff::1", "2001:db8:1:2::/64"},
      {"[2001:db8:1:3::1]", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
      {"not an address", "not an address"},
  };
  for (const auto& [address, key] : cases) EXPECT_EQ(RateKey(address), key) << address;
}

TEST(BoardRateLimit, TheRightmostForwardedEntryOnlyBehindATrustedProxy) {
  // The proxy appends the peer it saw, so the last entry is the one it vouches for. Blanks around
  // it are trimmed, and an empty header falls back to the connection's own address.
  EXPECT_EQ(ClientAddress("10.0.0.1", "198.51.100.1, 203.0.113.9", true), "203.0.113.9");
  EXPECT_EQ(ClientAddress("10.0.0.1", " 203.0.113.9 ", true), "203.0.113.9");
  EXPECT_EQ(ClientAddress("10.0.0.1", "", true), "10.0.0.1");
  // Without the proxy, the header is the client's own word: ignored.
  EXPECT_EQ(ClientAddress("10.0.0.1", "203.0.113.9", false), "10.0.0.1");
}

TEST(BoardRateLimit, EachKindHasItsOwnLimitPerMinute) {
  RateTable table;
  // In order: submissions per window, reads per window, and the number of addresses the table
  // holds.
  table.limits = {2, 3, 100};
  const std::int64_t t = 1000;
  EXPECT_EQ(CountRequest(table, "a", RequestKind::kSubmission, t), 0);
  EXPECT_EQ(CountRequest(table, "a", RequestKind::kSubmission, t + 1), 0);
  // The window opens with the address's first request and lasts 60 seconds: opened at 1000 and
  // asked at 1020, it has 40 left. Windows cut at whole minutes would have begun a new one at
  // 1020.
  EXPECT_EQ(CountRequest(table, "a", RequestKind::kSubmission, t + 20), 40)
      << "refused, with the seconds left in the window";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CountRequest(table, "a", RequestKind::kRead, t + 20), 0);
  // Reads share the window that the first submission opened. They began at 1020, yet at 1059 the
  // wait is 1 second, up to 1060, not 21.
  EXPECT_EQ(CountRequest(table, "a", RequestKind::kRead, t + 59), 1);
  EXPECT_EQ(CountRequest(table, "b", RequestKind::kSubmission, t + 20), 0)
      << "another address counts apart";
  EXPECT_EQ(CountRequest(table, "a", RequestKind::kSubmission, t + 60), 0)
      << "a new window";
}

// The table holds two addresses. The refused request at 1 still counts as a sighting of a, so when
// c arrives at 2, b is the one seen longest ago.
TEST(BoardRateLimit, AFullTableForgetsTheAddressSeenLeastRecently) {
  RateTable table;
  table.limits = {1, 1, 2};
  EXPECT_EQ(CountRequest(table, "a", RequestKind::kSubmission, 0), 0);
  EXPECT_EQ(CountRequest(table, "b", RequestKind::kSubmission, 0), 0);
  EXPECT_NE(CountRequest(table, "a", RequestKind::kSubmission, 1), 0);  // a: seen last
  EXPECT_EQ(CountRequest(table, "c", RequestKind::kSubmission, 2), 0);  // b goes
  EXPECT_EQ(table.by_key.size(), 2u);
  // a is refused because its window from 0 still holds its one submission. A forgotten address
  // would have been let in, as b is on the next line.
  EXPECT_NE(CountRequest(table, "a", RequestKind::kSubmission, 3), 0) << "a was kept";
  EXPECT_EQ(CountRequest(table, "b", RequestKind::kSubmission, 3), 0) << "b starts afresh";
}

TEST(BoardVerify, EachRecordedThrowReplaysToItsLanding) {
  for (const RecordedThrow& t : RecordedThrows()) {
    const Verification v = VerifyRecording(ThrowScript(t));
    EXPECT_EQ(v.verdict, Verdict::kLanded) << t.distance;
    EXPECT_EQ(v.distance_text, t.distance);
    // Landing frames count from 1 within the slice: frames 4 to 197 land on 194.
    EXPECT_EQ(v.landing_frame, t.last - t.first + 1) << "the slice ends on its landing";
  }
}

TEST(BoardVerify, RecordingsThatAreNoOneThrow) {
  const std::string whole = ReadRecordedGame();
  struct Case {
    std::string text;
    Verdict verdict;
  };
  const Case cases[] = {
      {whole, Verdict::kManyLandings},
      {"", Verdict::kNoLanding},
      {"# a header only\n", Verdict::kNoLanding},
      {"100 100 1\n100 100 0\n", Verdict::kNoLanding},
      {"100 100 1\n100 y 0\n", Verdict::kMalformed},
      {RepeatLine("0 0 0\n", kMaxRecordingFrames + 1), Verdict::kTooManyFrames},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VerifyRecording(c.text).verdict, c.verdict) << c.text.substr(0, 40);
  }
  const Verification malformed = VerifyRecording("100 100 1\n100 y 0\n");
  EXPECT_EQ(malformed.error.line, 2u);
  EXPECT_EQ(malformed.error.message, "Y is not a decimal integer: \"y\"");
  // The landings are counted to the end of the recording, not just up to the second one that
  // already rules it out.
  EXPECT_EQ(VerifyRecording(whole).landings, 3u);
}

TEST(BoardVerify, TheVersionComesFromTheHeader) {
  const std::string throw_script = ThrowScript(RecordedThrows()[0]);
  EXPECT_EQ(VerifyRecording("# version: 1.1.0\n# date: x\n" + throw_script).version, "1.1.0");
  EXPECT_EQ(VerifyRecording("\xEF\xBB\xBF# version: 1.1.0\r\n" + throw_script).version, "1.1.0")
      << "a byte-order mark and CRs, as pelora-replay reads them";
  EXPECT_EQ(VerifyRecording(throw_script).version, "");
  EXPECT_EQ(VerifyRecording(throw_script + "# version: 9\n").version, "")
      << "only the comment lines before the first frame are the header";
}

TEST(BoardVerify, DistancesPrintAsTheGameShowsThem) {
  // 10000.125 is exact in binary, so it is a true tie. Rounding halves to even would print
  // 10000.12.
  EXPECT_EQ(FormatDistance(10000.125), "10000.13") << "halfway rounds away from zero";
  EXPECT_EQ(FormatDistance(0.0), "0.00");
  // The exact distance lies below the printed one, which is why claims have to be compared with a
  // tolerance.
  EXPECT_EQ(FormatDistance(17988.796513385729), "17988.80");
}

}  // namespace
