// The replay script reader on any text: it accepts it, or rejects it naming a
// line that exists; an accepted script has no more frames than lines, and
// printed back (FormatScript) it reads as the same frames.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "replay_script.h"

namespace {

// Lines as a reader counts them: the last one needs no newline.
std::size_t LineCount(std::string_view text) {
  std::size_t lines = 0;
  for (char c : text) {
    if (c == '\n') ++lines;
  }
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t lines = LineCount(text);
  std::vector<ScriptFrame> frames;
  ScriptError error;
  if (!ParseScript(text, &frames, &error)) {
    if (error.line < 1 || error.line > lines) {
      Fail("rejected at line " + std::to_string(error.line) + " of " +
           std::to_string(lines) + ": " + error.message);
    }
    if (error.message.empty()) Fail("rejected without a reason");
    return 0;
  }
  if (frames.size() > lines) {
    Fail(std::to_string(frames.size()) + " frames from " + std::to_string(lines) +
         " lines");
  }

  const std::string printed = FormatScript(frames);
  std::vector<ScriptFrame> again;
  if (!ParseScript(printed, &again, &error)) {
    Fail("printed script rejected at line " + std::to_string(error.line) + ": " +
         error.message);
  }
  if (again.size() != frames.size()) Fail("printed script has another frame count");
  if (FormatScript(again) != printed) Fail("a printed script prints differently");
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!(frames[i] == again[i])) {
      Fail("frame " + std::to_string(i + 1) + " changed in the round trip");
    }
  }
  return 0;
}
