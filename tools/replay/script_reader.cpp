#include "script_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A word for a message: long words cut short, control bytes escaped.
std::string Quote(std::string_view word) {
  constexpr std::size_t kMaxShown = 40;
  std::string quoted = "\"";
  for (char c : word.substr(0, kMaxShown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  if (word.size() > kMaxShown) quoted += "...";
  return quoted + "\"";
}

// One field: an optional sign, then decimal digits only, within int.
bool ParseField(std::string_view word, const char* name, int* value,
                std::string* message) {
  const char* first = word.data();
  const char* last = first + word.size();
  // from_chars takes a minus sign but not a plus sign.
  if (first != last && *first == '+' && last - first > 1 && first[1] != '-') {
    ++first;
  }
  const auto [end, status] = std::from_chars(first, last, *value);
  if (end != last || status == std::errc::invalid_argument) {
    *message = std::string(name) + " is not a decimal integer: " + Quote(word);
    return false;
  }
  if (status == std::errc::result_out_of_range) {
    *message = std::string(name) + " is out of range: " + Quote(word);
    return false;
  }
  return true;
}

constexpr char kFrameForm[] = "(a frame is X Y BUTTONS[/B2[/B3]] [shot])";

// One button reading: a mask of the five buttons the kit reports.
bool ParseReading(std::string_view word, const char* name, int* value,
                  std::string* message) {
  if (!ParseField(word, name, value, message)) return false;
  if (*value < 0 || *value > kButtonMaskMax) {
    *message = std::string(name) +
               " is out of range 0 to 31 (1 left, 2 right, 4 middle, 8 and "
               "16 the side buttons): " +
               Quote(word);
    return false;
  }
  return true;
}

// BUTTONS, or BUTTONS/B2 and BUTTONS/B2/B3: the frame's button readings.
bool ParseReadings(std::string_view word, ScriptFrame* frame,
                   std::string* message) {
  static const char* const kNames[] = {"BUTTONS", "B2", "B3"};
  int readings[kMaxButtonReadings] = {};
  int count = 0;
  while (true) {
    const std::size_t slash = std::min(word.find('/'), word.size());
    if (count == kMaxButtonReadings) {
      *message = "more than 3 button readings in " + Quote(word) +
                 " (the game reads the buttons three times a frame)";
      return false;
    }
    if (!ParseReading(word.substr(0, slash), kNames[count], &readings[count],
                      message)) {
      return false;
    }
    ++count;
    if (slash == word.size()) break;
    word.remove_prefix(slash + 1);
  }
  SetButtonReadings(*frame, readings, count);
  return true;
}

// Splits a line into at most five words, enough to see one too many; a
// word that starts with # begins a comment that runs to the end of the line.
std::size_t SplitWords(std::string_view line, std::string_view (&words)[5]) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (count < 5) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size() || line[at] == '#') break;
    const std::size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    words[count++] = line.substr(start, at - start);
  }
  return count;
}

// One line that holds a word: a frame, or false with the reason in message.
// The words there are are checked in order before a missing one is named,
// so that a line of one stray word is reported as that word.
bool ParseFrameLine(std::string_view line, ScriptFrame* frame,
                    std::string* message) {
  static const char* const kNames[] = {"X", "Y", "BUTTONS"};
  std::string_view words[5];
  const std::size_t count = SplitWords(line, words);
  if ((count > 0 && !ParseField(words[0], kNames[0], &frame->x, message)) ||
      (count > 1 && !ParseField(words[1], kNames[1], &frame->y, message)) ||
      (count > 2 && !ParseReadings(words[2], frame, message))) {
    return false;
  }
  if (count < 3) {
    *message = std::string("missing ") + kNames[count] + " " + kFrameForm;
    return false;
  }
  if (count > 3 && words[3] != "shot") {
    *message =
        "expected shot or nothing after BUTTONS, found " + Quote(words[3]);
    if (words[3].starts_with("/") || words[2].ends_with("/")) {
      *message += " (button readings are joined by / without blanks)";
    }
    return false;
  }
  if (count > 4) {
    *message = "extra word " + Quote(words[4]) + " " + kFrameForm;
    return false;
  }
  frame->shot = count == 4;
  return true;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string_view CleanScriptLine(std::string_view line, std::size_t line_number) {
  if (line_number == 1 && line.starts_with(kByteOrderMark)) {
    line.remove_prefix(kByteOrderMark.size());
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::vector<std::string_view> ScriptHeaderComments(std::string_view text) {
  std::vector<std::string_view> comments;
  std::size_t line_number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = CleanScriptLine(text.substr(0, end), ++line_number);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    if (line[first] != '#') break;  // the first frame ends the header
    comments.push_back(line);
  }
  return comments;
}

bool TakeScriptLine(std::string_view line, std::size_t line_number,
                    std::vector<ScriptFrame>* frames, ScriptError* error) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || line[first] == '#') return true;
  ScriptFrame frame;
  if (!ParseFrameLine(line, &frame, &error->message)) {
    error->line = line_number;
    return false;
  }
  frames->push_back(frame);
  return true;
}

bool ParseScript(std::string_view text, std::vector<ScriptFrame>* frames,
                 ScriptError* error) {
  frames->clear();
  std::size_t line_number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = CleanScriptLine(text.substr(0, end), ++line_number);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!TakeScriptLine(line, line_number, frames, error)) return false;
  }
  return true;
}

std::string FormatScript(const std::vector<ScriptFrame>& frames) {
  std::string text;
  text.reserve(frames.size() * 16);
  char line[kScriptLineMax];
  for (const ScriptFrame& frame : frames) {
    text.append(line, FormatScriptLine(frame, line));
  }
  return text;
}
