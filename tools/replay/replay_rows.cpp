/*
 * Turns the game's state into tab-separated text. FormatReplayRow fills the caller's buffer
 * through a RowCursor, which the Put helpers move forward as they write; WriteReplayRow lends it a
 * stack buffer and passes the bytes to stdio. The order of the Put calls has to match the column
 * names in kReplayHeader, so a new field needs a change in both and room in kReplayRowMax.
 */
#include "replay_rows.h"

#include <charconv>
#include <cstring>
#include <initializer_list>

const char kReplayHeader[] =
    "frame\tphase\tfruit_x\tfruit_y\tvel_x\tvel_y\tpower\tcatch_rating\t"
    "catch_y\tarm_angle\taim_angle\twindup_frames\tcamera_x\tcamera_y\t"
    "landing_x\tcrushed\tbest_x\tleft_press_frames\n";

namespace {

// Appends fields to a row. to_chars with a precision prints exactly what
// printf's %.Ng prints, several times faster, and never sees the locale.
struct RowCursor {
  char* at;
  char* end;
};

// Tabs and text are not checked against end; kReplayRowMax must leave room for them.
void PutTab(RowCursor& row) { *row.at++ = '\t'; }

void PutInt(RowCursor& row, long long value) {
  row.at = std::to_chars(row.at, row.end, value).ptr;
}

void PutDouble(RowCursor& row, double value, int precision) {
  row.at = std::to_chars(row.at, row.end, value, std::chars_format::general,
                         precision)
               .ptr;
}

void PutText(RowCursor& row, const char* text) {
  const std::size_t length = std::strlen(text);
  std::memcpy(row.at, text, length);
  row.at += length;
}

}  // namespace

std::size_t FormatReplayRow(int frame, const Game& game, char* row_start) {
  const ThrowState& state = game.throw_state;
  const char* phase = PhaseName(state.phase);
  RowCursor row{row_start, row_start + kReplayRowMax};
  PutInt(row, frame);
  PutTab(row);
  // Phase names are short words; anything else prints as ?.
  PutText(row, phase != nullptr && std::strlen(phase) < 32 ? phase : "?");
  for (double value :
       {state.fruit_x, state.fruit_y, state.vel_x, state.vel_y}) {
    PutTab(row);
    // 17 significant digits are enough to read the same double back.
    PutDouble(row, value, 17);
  }
  PutTab(row);
  PutInt(row, state.power);
  for (double value :
       {state.catch_rating, state.catch_y, state.arm_angle, state.aim_angle}) {
    PutTab(row);
    PutDouble(row, value, 17);
  }
  PutTab(row);
  PutInt(row, state.windup_frames);
  for (double value : {state.camera_x, state.camera_y, state.landing_x}) {
    PutTab(row);
    PutDouble(row, value, 17);
  }
  PutTab(row);
  // Any nonzero value prints as 1.
  PutInt(row, state.crushed != 0 ? 1 : 0);
  PutTab(row);
  // 9 digits do the same for a float.
  PutDouble(row, static_cast<double>(game.record.best_x), 9);
  PutTab(row);
  PutInt(row, game.input.left_press_frames);
  *row.at++ = '\n';
  // No null ends the row, so callers must use this length.
  return static_cast<std::size_t>(row.at - row_start);
}

void WriteReplayHeader(std::FILE* out) { std::fputs(kReplayHeader, out); }

void WriteReplayRow(std::FILE* out, int frame, const Game& game) {
  char row[kReplayRowMax];
  std::fwrite(row, 1, FormatReplayRow(frame, game, row), out);
}
