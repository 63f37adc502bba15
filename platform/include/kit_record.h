// Recording the mouse as the game reads it, so that pelora-replay can run
// the same frames again (pelora --record FILE).
#pragma once

#include <cstddef>

// Before StartKit: opens the file at path for writing, creating it when it
// is missing but leaving what it holds, so that a copy that is then refused
// (another copy runs, perhaps recording to the same file) changes nothing.
// 0, or -1 with errno set when the file cannot be opened or created.
int OpenMouseRecording(const char* path);
// Once StartKit has succeeded: empties the opened file and writes header
// (comment lines, each ending in a newline). From then on every frame that
// runs adds its line, `X Y BUTTONS[/B2[/B3]]`: the position read and every
// button reading of that frame. Written as the game runs, flushed at least
// once a second and whenever the game pauses, complete after EndKit.
// 0, or -1 with errno set (nothing is recorded then).
int BeginMouseRecording(const char* header);
// When the kit did not start: closes the opened file unchanged, and removes
// it when OpenMouseRecording made it.
void DropMouseRecording();
// Both steps at once.
int StartMouseRecording(const char* path, const char* header);

// One frame as the recorder takes it: the position read, the three button
// readings (the last repeats past those the frame made), and its script line.
struct RecordedFrame {
  int x = 0;
  int y = 0;
  int buttons[3] = {};
  const char* line = nullptr;  // newline included, not terminated
  std::size_t line_length = 0;
};
// Hands every frame that runs to listener (null stops it), whether or not a
// file is being written: the page cuts each throw out of them.
void ListenToRecordedFrames(void (*listener)(const RecordedFrame& frame, void* context),
                            void* context);
