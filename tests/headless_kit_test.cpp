// The headless backend: scripted frames and mouse, the log, shots.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "headless.h"
#include "codecs/png_decode.h"
#include "kit_lifetime.h"
#include "kit_mouse.h"
#include "test_support.h"

namespace {

TEST(HeadlessKit, HandsOutTheScriptFrameByFrame) {
  ScratchDir dir;
  HeadlessSetScript({{10, -20, kMouseLeft, false},
                     {-1, 700, kMouseRight | kMouseMiddle, false},
                     {0, 0, 0, false}},
                    "");
  // No back buffer exists until StartKit, so a present at this point must report failure. The
  // script is set first and waits for the start.
  EXPECT_EQ(PresentFrame(), -1) << "before StartKit";
  ASSERT_EQ(StartKit(), 0);
  EXPECT_EQ(HeadlessFrameNumber(), 0);
  struct Expected {
    int x, y, buttons;
  };
  // The button sums are written as plain numbers, which pins the mask values: right and middle
  // together must read as 6, left alone as 1.
  const Expected expected[] = {{10, -20, 1}, {-1, 700, 6}, {0, 0, 0}};
  for (int frame = 1; frame <= 3; ++frame) {
    const Expected& e = expected[frame - 1];
    ASSERT_EQ(PumpMessages(), 0) << "frame " << frame;
    EXPECT_EQ(HeadlessFrameNumber(), frame);
    // 12345 occurs in no scripted frame, so a read that reports success without storing a position
    // is caught by the two checks after it.
    int x = 12345, y = 12345;
    EXPECT_EQ(ReadMousePosition(&x, &y), 0);
    EXPECT_EQ(x, e.x) << "frame " << frame;
    EXPECT_EQ(y, e.y) << "frame " << frame;
    // A caller may ask for one coordinate by passing null for the other.
    EXPECT_EQ(ReadMousePosition(nullptr, &y), 0);
    EXPECT_EQ(ReadMouseButtons(), e.buttons) << "frame " << frame;
    // Reading must not use up the state: within one frame a second read gives the same buttons.
    EXPECT_EQ(ReadMouseButtons(), e.buttons) << "frame " << frame << ", again";
    EXPECT_EQ(PresentFrame(), 0);
  }
  EXPECT_EQ(PumpMessages(), -1) << "after the last frame the window is closed";
  EXPECT_EQ(PumpMessages(), -1) << "and stays closed";
  EXPECT_EQ(HeadlessFrameNumber(), 3);

  HeadlessSetMouse(-7, 481, kMouseMiddle);
  int x = 0, y = 0;
  ReadMousePosition(&x, &y);
  EXPECT_EQ(x, -7);
  EXPECT_EQ(y, 481);
  EXPECT_EQ(ReadMouseButtons(), kMouseMiddle);
  EXPECT_EQ(EndKit(), 0);
}

TEST(HeadlessKit, StartRecreatesTheLogOnce) {
  ScratchDir dir;
  WriteFileBytes("Log.txt", "left over from an earlier run\n");
  HeadlessSetScript({}, "");
  ASSERT_EQ(StartKit(), 0);
  const std::string log = ReadFileBytes("Log.txt");
  EXPECT_EQ(log.find("left over"), std::string::npos);
  EXPECT_FALSE(log.empty()) << "the start is logged";
  EXPECT_EQ(StartKit(), 0) << "a second start does nothing";
  // Only the first log.size() bytes are compared, so the second start may append but must not
  // alter what the first one wrote.
  EXPECT_EQ(ReadFileBytes("Log.txt").substr(0, log.size()), log);
  EXPECT_EQ(PumpMessages(), -1) << "an empty script has no frame";
  EndKit();
}

// Paints every pixel with a value of its own and the frame's number.
void PaintBackBuffer(int frame) {
  const PixelTarget target = HeadlessBackBuffer();
  // ASSERT macros return from this helper alone, not from the test that called it, and they
  // compile only in a void function.
  ASSERT_NE(target.pixels, nullptr);
  ASSERT_EQ(target.width, 640);
  ASSERT_EQ(target.height, 480);
  for (int y = 0; y < target.height; ++y) {
    for (int x = 0; x < target.width; ++x) {
      // x stays below 1024 and y below 512, so the fields do not overlap: frame 2, y 3, x 5 gives
      // 0xFF200C05. A frame number must stay below 16 to keep out of the alpha byte.
      target.pixels[y * target.stride + x] =
          0xFF000000u | static_cast<std::uint32_t>(frame) << 20 |
          static_cast<std::uint32_t>(y) << 10 | static_cast<std::uint32_t>(x);
    }
  }
}

TEST(HeadlessKit, ShotsHoldTheBackBufferOfMarkedFramesAsPresented) {
  ScratchDir dir;
  std::filesystem::create_directory("shots");
  HeadlessSetScript({{0, 0, 0, false}, {0, 0, 0, true}, {0, 0, 0, false}},
                    "shots");
  ASSERT_EQ(StartKit(), 0);
  while (PumpMessages() == 0) {
    PaintBackBuffer(HeadlessFrameNumber());
    PresentFrame();
    // Drawn after the present: must not reach the shot.
    PaintBackBuffer(9);
    // The second present of the same frame shows the frame-9 paint. The shot must still hold what
    // the first present showed.
    PresentFrame();
  }
  EndKit();

  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("shots")) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::set<std::string>{"frame-00002.png"});
  KitImage shot;
  std::string error;
  ASSERT_TRUE(DecodePngFile("shots/frame-00002.png", &shot, &error, nullptr)) << error;
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);
  int wrong = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::uint32_t want = 0xFF000000u | 2u << 20 |
                                 static_cast<std::uint32_t>(y) << 10 |
                                 static_cast<std::uint32_t>(x);
      // wrong++ runs only for a differing pixel, so all of them are counted while only the first
      // five are printed.
      if (shot.pixels[y * 640 + x] != want && wrong++ < 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex
                      << shot.pixels[y * 640 + x] << ", want " << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_NE(ReadFileBytes("Log.txt").find("frame-00002.png"),
            std::string::npos);
}

}  // namespace
