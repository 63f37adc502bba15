/*
 * Reads a replay script in chunks and hands it on line by line. ReadScript cuts each chunk at its
 * newlines and carries an unfinished line over in partial; ReadLine cleans a line, keeps the
 * savedata.dat line and lets TakeScriptLine add the frame. Reading stops at the first malformed
 * line.
 */
#include "replay_script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "recording.h"

namespace {

// What ReadScript keeps between lines.
struct ScriptReader {
  std::vector<ScriptFrame>* frames;
  std::string* savedata_line;
  ScriptError* error;
  std::size_t line_number = 0;
};

bool ReadLine(ScriptReader& reader, std::string_view raw) {
  // Counted up first, so the first line is 1, where CleanScriptLine looks for a byte order mark.
  const std::string_view line = CleanScriptLine(raw, ++reader.line_number);
  if (reader.frames->empty() && reader.savedata_line->empty() &&
      line.starts_with(kSavedataLinePrefix)) {
    reader.savedata_line->assign(line);
    reader.savedata_line->push_back('\n');
  }
  return TakeScriptLine(line, reader.line_number, reader.frames, reader.error);
}

}  // namespace

ScriptRead ReadScript(const char* path, std::vector<ScriptFrame>* frames,
                      std::string* savedata_line, ScriptError* error,
                      std::string* read_error) {
  frames->clear();
  savedata_line->clear();
  const bool from_stdin = std::strcmp(path, "-") == 0;
  std::FILE* file = from_stdin ? stdin : std::fopen(path, "rb");
  if (file == nullptr) {
    *read_error = std::strerror(errno);
    return ScriptRead::kUnreadable;
  }
  ScriptReader reader{frames, savedata_line, error};
  ScriptRead result = ScriptRead::kOk;
  std::string partial;  // a line that runs on into the next chunk
  char chunk[1 << 16];
  std::size_t got = 0;
  while (result == ScriptRead::kOk &&
         (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    std::string_view rest(chunk, got);
    for (std::size_t end = rest.find('\n'); end != std::string_view::npos;
         end = rest.find('\n')) {
      bool taken = false;
      if (partial.empty()) {
        taken = ReadLine(reader, rest.substr(0, end));
      } else {
        // A line split as "10 2" and "0 1" is joined to "10 20 1" before it is parsed.
        partial.append(rest.substr(0, end));
        taken = ReadLine(reader, partial);
        partial.clear();
      }
      rest.remove_prefix(end + 1);
      if (!taken) {
        result = ScriptRead::kMalformed;
        break;
      }
    }
    if (result == ScriptRead::kOk) partial.append(rest);
  }
  // Tested before the leftover text, so a line cut short by a read error is not parsed; otherwise
  // a last line without a newline still counts.
  if (result == ScriptRead::kOk && std::ferror(file) != 0) {
    *read_error = std::strerror(errno);
    result = ScriptRead::kUnreadable;
  } else if (result == ScriptRead::kOk && !partial.empty() && !ReadLine(reader, partial)) {
    result = ScriptRead::kMalformed;
  }
  if (!from_stdin) std::fclose(file);
  return result;
}

