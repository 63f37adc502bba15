// The recorder behind StartMouseRecording: the backends report every mouse
// reading and the end of every frame here. Platform-internal.
#pragma once

// From ReadMousePosition and ReadMouseButtons, with what they return.
void KitRecordPosition(int x, int y);
void KitRecordButtons(int buttons);
// From PresentFrame, once per frame that ran: writes the frame's line.
void KitRecordFrameEnd();
// When the game pauses: a run killed while paused keeps every frame.
void KitRecordFlush();
// From KitCoreEnd: the last lines out, the file closed.
void KitRecordStop();
