// A copy of the desktop backend without the game, for window_test: it keeps
// a known pattern in the back buffer and answers "mouse" on standard input
// with "X Y BUTTONS", read with the kit's own calls between two frames.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/back_buffer.h"
#include "kit_lifetime.h"
#include "kit_mouse.h"

// The pattern window_test expects at (x, y).
static std::uint32_t PatternPixel(int x, int y) {
  return 0xFF000000u | static_cast<std::uint32_t>((x * 7) & 0xFF) << 16 |
         static_cast<std::uint32_t>((y * 5) & 0xFF) << 8 |
         static_cast<std::uint32_t>((x ^ y) & 0xFF);
}

// Answers every complete line waiting on standard input.
static void AnswerCommands(std::string& pending) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  while (poll(&input, 1, 0) == 1 && (input.revents & POLLIN)) {
    char chunk[256];
    ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    if (got <= 0) return;
    pending.append(chunk, static_cast<size_t>(got));
  }
  size_t end;
  while ((end = pending.find('\n')) != std::string::npos) {
    if (pending.compare(0, end, "mouse") == 0) {
      int x = 0, y = 0;
      ReadMousePosition(&x, &y);
      std::printf("%d %d %d\n", x, y, ReadMouseButtons());
      std::fflush(stdout);
    }
    pending.erase(0, end + 1);
  }
}

int main() {
  ChangeWindowMode(1);
  SetScreenMode(640, 480, 32, 60);
  SetWindowCaption("Pelora probe");
  if (StartKit() == -1) return -1;
  PixelTarget buffer = KitBackBuffer();
  for (int y = 0; y < buffer.height; ++y) {
    for (int x = 0; x < buffer.width; ++x) {
      buffer.pixels[y * buffer.stride + x] = PatternPixel(x, y);
    }
  }
  std::string pending;
  while (PumpMessages() == 0) {
    AnswerCommands(pending);
    PresentFrame();
  }
  EndKit();
  return 0;
}
