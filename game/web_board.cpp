#include "web_board.h"

#include <emscripten/emscripten.h>

#include <string>
#include <string_view>

#include "kit_record.h"
#include "recording.h"
#include "throw_cut.h"

namespace {

// recording is empty when the throw ran too long to keep.
EM_JS(void, web_board_landed, (const char* recording, const char* distance), {
  if (Module.peloraBoard) Module.peloraBoard.landed(UTF8ToString(recording), UTF8ToString(distance));
});

struct BoardWatch {
  ThrowCut cut;
  std::string header;  // the recording's comment lines, taken as the throw starts
};

void TakeFrame(const RecordedFrame& frame, void* context) {
  BoardWatch& watch = *static_cast<BoardWatch*>(context);
  const CutEvent event = CutFrame(watch.cut, frame.x, frame.y, frame.buttons,
                                  std::string_view(frame.line, frame.line_length));
  // The record as it is before the throw, which a replay starts from.
  if (event == CutEvent::kStarted) watch.header = RecordingHeader();
  if (event != CutEvent::kLanded) return;
  const std::string recording = CutKept(watch.cut) ? watch.header + watch.cut.frames : "";
  web_board_landed(recording.c_str(), CutDistance(watch.cut).c_str());
}

}  // namespace

void WatchThrowsForBoard() {
  static BoardWatch watch;  // for the page's whole life
  ListenToRecordedFrames(TakeFrame, &watch);
}
