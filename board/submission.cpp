/*
 * Turns a request body into a Submission, or into a status and JSON error at the first check that
 * fails. Cheap checks on the fields and the name come before the replay, which is the costly step.
 * The submission is filled along the way, so after false it may hold a name, a recording or a
 * failed replay and must not be used as a result.
 */
#include "submission.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "names.h"

namespace {

using Json = nlohmann::json;

// The claimed distance: "12345.67" as the game prints it (a JSON number is
// taken too). false when it is neither.
bool ReadClaim(const Json& value, double* claim) {
  if (value.is_number()) {
    *claim = value.get<double>();
    return std::isfinite(*claim);
  }
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  // from_chars skips no leading space and stops at the first character it can't use, so the end
  // test turns away "12.5m". It does accept "inf" and "nan", hence the finite test.
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), *claim);
  return status == std::errc() && end == text.data() + text.size() && std::isfinite(*claim);
}

// Always false, so a caller can return it directly. It replaces the whole body: extra keys must be
// added after the call.
bool Refuse(Refusal* refusal, int status, const std::string& message) {
  refusal->status = status;
  refusal->body = Json{{"error", message}};
  return false;
}

}  // namespace

bool ReadSubmission(std::string_view body, Submission* submission, Refusal* refusal) {
  // The false turns off exceptions: bad JSON comes back as a discarded value.
  const Json json = Json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return Refuse(refusal, 400, "the body is not a JSON object");
  }
  const auto name = json.find("name");
  const auto recording = json.find("recording");
  const auto distance = json.find("distance");
  if (name == json.end() || !name->is_string()) {
    return Refuse(refusal, 400, "\"name\" is missing or not a string");
  }
  if (recording == json.end() || !recording->is_string()) {
    return Refuse(refusal, 400, "\"recording\" is missing or not a string");
  }
  double claim = 0.0;
  if (distance == json.end() || !ReadClaim(*distance, &claim)) {
    return Refuse(refusal, 400, "\"distance\" is missing or not a number such as \"123.45\"");
  }
  submission->name = name->get<std::string>();
  const NameCheck check = CheckName(submission->name);
  if (check.fault != NameFault::kNone) return Refuse(refusal, 400, NameFaultMessage(check));
  submission->recording = recording->get<std::string>();
  // The verdict is read before distance_text, which is filled only for kLanded.
  const Verification& replay = submission->replay = VerifyRecording(submission->recording);
  switch (replay.verdict) {
    case Verdict::kMalformed:
      Refuse(refusal, 400,
             "the recording is malformed: line " + std::to_string(replay.error.line) + ": " +
                 replay.error.message);
      refusal->body["line"] = replay.error.line;
      refusal->body["message"] = replay.error.message;
      return false;
    case Verdict::kTooManyFrames:
      return Refuse(refusal, 413,
                    "the recording holds " + std::to_string(replay.frames) +
                        " frames, more than " + std::to_string(kMaxRecordingFrames));
    case Verdict::kNoLanding:
      return Refuse(refusal, 422, "the recording replays to no landing");
    case Verdict::kManyLandings:
      return Refuse(refusal, 422,
                    "the recording replays to " + std::to_string(replay.landings) +
                        " landings; send one throw");
    case Verdict::kLanded:
      break;
  }
  // The page's maths may round the last digit apart from ours.
  if (std::fabs(claim - std::strtod(replay.distance_text.c_str(), nullptr)) > 0.01 + 1e-9) {
    Refuse(refusal, 422,
           "the recording replays to " + replay.distance_text + " m, not the distance claimed");
    refusal->body["distance"] = replay.distance_text;
    return false;
  }
  return true;
}
