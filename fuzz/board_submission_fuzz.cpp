// The board's submission reader on any body: it takes it, or refuses it
// with a status the API names and a reason. A body taken holds a name the
// board accepts and a recording that replays to one landing within a
// hundredth of a metre of the claim; every answer prints as JSON.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "names.h"
#include "submission.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  Submission submission;
  Refusal refusal;
  if (!ReadSubmission(body, &submission, &refusal)) {
    if (refusal.status != 400 && refusal.status != 413 && refusal.status != 422) {
      Fail("refused with status " + std::to_string(refusal.status));
    }
    if (!refusal.body.contains("error") || !refusal.body["error"].is_string() ||
        refusal.body["error"].get<std::string>().empty()) {
      Fail("refused without a reason: " + refusal.body.dump());
    }
    // What the server sends: bytes of a cut word are replaced, never thrown.
    (void)refusal.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
  }
  if (CheckName(submission.name).fault != NameFault::kNone) Fail("a refused name taken");
  const Verification& replay = submission.replay;
  if (replay.verdict != Verdict::kLanded || replay.landings != 1) {
    Fail("taken without exactly one landing");
  }
  if (replay.frames > kMaxRecordingFrames) Fail("taken with too many frames");
  if (std::fabs(std::strtod(replay.distance_text.c_str(), nullptr) - replay.distance) > 0.005 + 1e-9) {
    Fail("distance " + replay.distance_text + " printed apart from its value");
  }
  return 0;
}
