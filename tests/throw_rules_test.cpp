// The rules of a throw, driven frame by frame as the game drives them:
// TakeFrameInput, then StepThrow. Linked with the rules alone: no kit, no
// files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "throw_rules.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The kit's button bits, as the readings carry them.
constexpr int kMouseLeft = 1 << 0;
constexpr int kMouseRight = 1 << 1;
constexpr int kMouseMiddle = 1 << 2;

// One game's rule state.
struct Throw {
  ThrowState state;
  FrameInput input;
  HighScoreRecord record;
  int landings = 0;  // steps that reported a landing

  Throw() { ResetThrow(state, Phase::Ready); }

  void Step(int x, int y, const int (&buttons)[kButtonReadings]) {
    TakeFrameInput(input, x, y, buttons);
    if (StepThrow(state, record, input)) ++landings;
  }
  // A frame whose three readings agree.
  void Frame(int buttons, int x = 0, int y = 0) {
    Step(x, y, {buttons, buttons, buttons});
  }
  void Frames(int count, int buttons, int x = 0, int y = 0) {
    for (int i = 0; i < count; ++i) Frame(buttons, x, y);
  }
  // From Ready: start the fall and press on its k-th frame (fruit at 10+10k).
  void PressOnFallingFrame(int k, int buttons = kMouseLeft) {
    Frame(kMouseLeft);
    Frames(k - 1, 0);
    Frame(buttons);
  }
  // Catch at height 340 (rating 1.2), hold for held frames, release, and
  // aim at (x, y) through the 81 wind-up frames: ends on the throw frame.
  void ThrowWith(int held, int x, int y) {
    PressOnFallingFrame(33);
    Frames(held, kMouseLeft);
    Frame(0, x, y);  // the release: Holding -> WindingUp
    Frames(81, 0, x, y);
  }
  // Flies until the landing; returns the number of flying frames.
  int FlyToLanding() {
    int frames = 0;
    while (state.phase == Phase::Flying && frames < 1000) {
      Frame(0);
      ++frames;
    }
    return frames;
  }
};

std::string Distance(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", std::fabs(300.0 - x));
  return text;
}

TEST(ThrowRules, FirstLeftPressStartsTheFall) {
  Throw t;
  t.Frame(kMouseRight);
  EXPECT_EQ(t.state.phase, Phase::Ready);
  t.Frame(kMouseLeft | kMouseRight);  // left goes down on this frame
  EXPECT_EQ(t.state.phase, Phase::Falling);
  EXPECT_EQ(t.state.fruit_y, 10.0) << "the start frame does not move the fruit";
  t.Frame(kMouseLeft);
  EXPECT_EQ(t.state.fruit_y, 20.0);
}

TEST(ThrowRules, CatchBandAndRatings) {
  struct Case {
    int falling_frame;
    bool caught;
    double rating;
  } cases[] = {
      {29, false, 0},  {30, true, 0.8}, {31, true, 1.0}, {32, true, 1.2},
      {33, true, 1.2}, {34, true, 1.2}, {35, true, 1.0}, {36, true, 0.8},
      {37, false, 0},  {86, true, 0.8}, {92, true, 0.8}, {93, false, 0},
  };
  for (const Case& c : cases) {
    Throw t;
    t.PressOnFallingFrame(c.falling_frame);
    const double y = t.state.fruit_y;
    SCOPED_TRACE("falling frame " + std::to_string(c.falling_frame) + ", y " +
                 std::to_string(y));
    EXPECT_EQ(t.state.phase, c.caught ? Phase::Holding : Phase::Falling);
    if (c.caught) {
      EXPECT_EQ(t.state.catch_rating, c.rating);
      EXPECT_EQ(t.state.catch_y, y);
    }
  }
}

TEST(ThrowRules, OnlyAFreshLeftPressCatches) {
  {
    Throw t;  // pressed before the band, held through it
    t.PressOnFallingFrame(28);
    t.Frames(10, kMouseLeft);
    EXPECT_EQ(t.state.phase, Phase::Falling);
  }
  for (int buttons : {kMouseRight, kMouseMiddle}) {
    Throw t;
    t.PressOnFallingFrame(33, buttons);
    EXPECT_EQ(t.state.phase, Phase::Falling) << "buttons " << buttons;
  }
}

TEST(ThrowRules, UncaughtFruitWrapsOnFrame50ThenEvery56) {
  Throw t;
  t.Frame(kMouseLeft);
  for (int k = 1; k <= 162; ++k) {
    t.Frame(0);
    const bool wraps = k == 50 || k == 106 || k == 162;
    if (wraps) {
      EXPECT_EQ(t.state.fruit_y, -50.0) << "frame " << k;
    }
    EXPECT_LE(t.state.fruit_y, 500.0) << "frame " << k;
  }
  EXPECT_EQ(t.state.phase, Phase::Falling);
}

TEST(ThrowRules, ChargingAndCrushing) {
  {
    Throw t;
    t.PressOnFallingFrame(33);
    t.Frames(25, kMouseLeft);
    EXPECT_EQ(t.state.phase, Phase::Holding);
    EXPECT_EQ(t.state.power, 50);
    EXPECT_FALSE(t.state.fruit_broken);
  }
  {
    Throw t;
    t.PressOnFallingFrame(33);
    t.Frames(10, kMouseLeft);
    t.Frames(16, kMouseRight);  // any button keeps charging
    EXPECT_EQ(t.state.phase, Phase::Result);
    EXPECT_EQ(t.state.power, 52);
    EXPECT_EQ(t.state.crushed, 1);
    EXPECT_TRUE(t.state.fruit_broken);
    EXPECT_EQ(t.record.best_x, -9700.0f);
    EXPECT_EQ(t.state.landing_x, 0.0);
    EXPECT_EQ(t.landings, 0) << "a crush is no landing: nothing to save";
  }
}

// While holding, the second reading charges and a release must show in the
// second and the third; the first is the left press's alone.
TEST(ThrowRules, AReleaseMustShowInTwoReadings) {
  struct Case {
    const char* what;
    int readings[kButtonReadings];
    Phase phase;
    int power;
  } cases[] = {
      {"held", {kMouseMiddle, kMouseMiddle, kMouseMiddle}, Phase::Holding, 4},
      {"released in all three", {0, 0, 0}, Phase::WindingUp, 2},
      {"released in the second and third", {kMouseLeft, 0, 0}, Phase::WindingUp, 2},
      {"down at the second only", {0, kMouseRight, 0}, Phase::Holding, 4},
      {"down again at the third", {0, 0, kMouseRight}, Phase::Holding, 2},
  };
  for (const Case& c : cases) {
    Throw t;
    t.PressOnFallingFrame(33);
    t.Frame(kMouseLeft);
    t.Step(0, 0, c.readings);
    EXPECT_EQ(t.state.phase, c.phase) << c.what;
    EXPECT_EQ(t.state.power, c.power) << c.what;
  }
}

TEST(ThrowRules, TheLeftPressIsCountedByTheFirstReading) {
  struct Case {
    const char* what;
    std::int32_t before;
    int readings[kButtonReadings];
    std::int32_t after;
  } cases[] = {
      {"pressed", 0, {kMouseLeft, 0, 0}, 1},
      {"held on", 4, {kMouseLeft | kMouseRight, 0, 0}, 5},
      {"up at the first reading", 4, {kMouseRight, kMouseLeft, kMouseLeft}, 0},
      {"held for ever", INT32_MAX, {kMouseLeft, kMouseLeft, kMouseLeft}, INT32_MAX},
  };
  for (const Case& c : cases) {
    FrameInput input;
    input.left_press_frames = c.before;
    TakeFrameInput(input, -5, 700, c.readings);
    EXPECT_EQ(input.left_press_frames, c.after) << c.what;
    EXPECT_EQ(input.mouse_x, -5) << c.what;
    EXPECT_EQ(input.mouse_y, 700) << c.what;
    for (int i = 0; i < kButtonReadings; ++i) {
      EXPECT_EQ(input.buttons[i], c.readings[i]) << c.what << ", reading " << i;
    }
  }
}

TEST(ThrowRules, WindUpTurnsTheArmFor81FramesThenThrows) {
  Throw t;
  t.PressOnFallingFrame(33);
  t.Frames(25, kMouseLeft);
  t.Frame(0);
  ASSERT_EQ(t.state.phase, Phase::WindingUp);
  EXPECT_EQ(t.state.aim_angle, 0.0) << "the aim is first taken on the next frame";
  for (int frame = 1; frame <= 81; ++frame) {
    // Buttons pressed during the wind-up change nothing.
    t.Frame(frame % 3 == 0 ? kMouseLeft | kMouseRight : 0, 100, 330);
    EXPECT_EQ(t.state.phase, frame < 81 ? Phase::WindingUp : Phase::Flying)
        << "wind-up frame " << frame;
    EXPECT_EQ(t.state.power, 50);
  }
  EXPECT_NEAR(t.state.arm_angle, -79 * 0.32, 1e-9);
  EXPECT_EQ(t.state.windup_frames, -1);
  EXPECT_EQ(t.state.fruit_x, 300.0) << "the throw frame does not move the fruit";
  EXPECT_EQ(t.state.fruit_y, 340.0);
  // The maths library's own cosine and sine, as the game gets them: the
  // compiler's folding of sin(pi) need not agree with every library's.
  volatile double aim = kPi;
  EXPECT_EQ(t.state.vel_x, std::cos(aim) * 100.0 * 1.2);
  EXPECT_EQ(t.state.vel_y, std::sin(aim) * 100.0 * 1.2);
}

TEST(ThrowRules, AimFollowsTheCursorWithItsLimits) {
  struct Case {
    const char* where;
    int x, y;
    double aim;
  } cases[] = {
      {"above and to the left", 520, 230, std::atan2(-100.0, -100.0)},
      {"straight above", 620, 0, -kPi / 2},
      {"above and to the right", 621, 0, -1.57075},
      {"level and to the left", 0, 330, kPi},
      {"level and to the right", 639, 330, 0.0},
      {"on the origin", 620, 330, 0.0},
      {"straight below", 620, 331, 3.1415},
      {"below and to the right", 639, 479, 3.1415},
      {"outside, above and left", -100, -1000, std::atan2(-1330.0, -720.0)},
      {"outside, right and below", 2000, 900, 3.1415},
  };
  for (const Case& c : cases) {
    Throw t;
    t.PressOnFallingFrame(33);
    t.Frame(0);
    t.Frame(0, c.x, c.y);
    EXPECT_EQ(t.state.aim_angle, c.aim) << c.where;
  }
}

TEST(ThrowRules, WorkedFlights) {
  struct Case {
    const char* what;
    int held, x, y;
    int flying_frames;
    const char* distance;
  } cases[] = {
      {"level to the left", 25, 0, 400, 12, "1440.00"},
      {"up and to the left at 45 degrees", 25, 520, 230, 212, "17988.80"},
      {"above and to the right", 25, 621, 0, 300, "1.67"},
      {"straight up", 25, 620, 0, 300, "0.00"},
      {"released before the first held frame", 0, 0, 400, 12, "0.00"},
      {"level to the right", 25, 639, 330, 12, "1440.00"},
  };
  for (const Case& c : cases) {
    Throw t;
    t.ThrowWith(c.held, c.x, c.y);
    ASSERT_EQ(t.state.phase, Phase::Flying) << c.what;
    EXPECT_EQ(t.FlyToLanding(), c.flying_frames) << c.what;
    EXPECT_EQ(t.state.phase, Phase::Result) << c.what;
    EXPECT_EQ(t.state.landing_x, t.state.fruit_x) << c.what;
    EXPECT_EQ(Distance(t.state.landing_x), c.distance) << c.what;
    EXPECT_TRUE(t.state.fruit_broken) << c.what;
    EXPECT_EQ(t.landings, 1) << c.what;
  }
}

TEST(ThrowRules, BestXOnlyFallsAndTheLandingIsReported) {
  Throw t;
  t.ThrowWith(25, 520, 230);  // the long throw, past -9700
  float lowest = t.record.best_x;
  while (t.state.phase == Phase::Flying) {
    EXPECT_EQ(t.landings, 0) << "reported on the landing step only";
    t.Frame(kMouseLeft, 0, 0);  // buttons and motion in flight change nothing
    EXPECT_LE(t.record.best_x, lowest);
    lowest = t.record.best_x;
    if (t.state.fruit_x < -9700.0) {
      EXPECT_EQ(t.record.best_x, static_cast<float>(t.state.fruit_x));
    }
  }
  EXPECT_EQ(t.landings, 1);
  EXPECT_EQ(t.record.best_x, static_cast<float>(t.state.landing_x))
      << "the landing frame's own position is the record to save";

  // A shorter throw keeps the record, and still reports its landing.
  t.Frame(0);
  t.Frame(kMouseLeft);
  ASSERT_EQ(t.state.phase, Phase::Falling);
  t.Frames(32, 0);
  t.Frame(kMouseLeft);
  t.Frame(0);
  t.Frames(81, 0, 0, 400);
  t.FlyToLanding();
  EXPECT_EQ(t.record.best_x, lowest);
  EXPECT_EQ(t.landings, 2);
}

TEST(ThrowRules, OnlyAPressBegunAfterTheEndRestarts) {
  Throw t;
  t.ThrowWith(25, 0, 400);
  for (int i = 0; i < 11; ++i) t.Frame(0);
  t.Frame(kMouseLeft);  // pressed on the landing frame itself
  ASSERT_EQ(t.state.phase, Phase::Result);
  EXPECT_TRUE(t.state.fruit_broken);
  t.Frames(5, kMouseLeft);
  EXPECT_EQ(t.state.phase, Phase::Result) << "a held press does not restart";
  t.Frame(kMouseRight);
  EXPECT_EQ(t.state.phase, Phase::Result);
  t.Frame(kMouseLeft);
  EXPECT_EQ(t.state.phase, Phase::Falling);
  EXPECT_EQ(t.state.fruit_x, 300.0);
  EXPECT_EQ(t.state.fruit_y, 10.0);
  EXPECT_EQ(t.state.power, 0);
  EXPECT_EQ(t.state.windup_frames, 80);
  EXPECT_EQ(t.state.arm_angle, 0.0);
  EXPECT_EQ(t.state.landing_x, 0.0);
  EXPECT_FALSE(t.state.fruit_broken);
  EXPECT_EQ(t.input.left_press_frames, 1) << "a restart leaves the input alone";
}

}  // namespace
