// A POST /api/v1/scores body read and checked: the JSON, the name, the
// recording replayed, the claim against the replay. Everything but the
// store, so that it can be fuzzed alone.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "verify.h"

struct Submission {
  std::string name;
  std::string recording;
  Verification replay;
};

struct Refusal {
  int status = 0;  // 400, 413 or 422
  nlohmann::json body;  // {"error": ...} and what else the status carries
};

// true with submission filled in, else false with the refusal to send.
bool ReadSubmission(std::string_view body, Submission* submission, Refusal* refusal);
