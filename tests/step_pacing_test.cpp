// The step pacing on a fake display: retraces at exact times, presents that
// return a little after them, and a minute of play.
#include "core/step_pacing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

struct Display {
  const char* name;
  double hz;
  double expected_steps_per_second;
};

struct PacedMinute {
  std::int64_t steps = 0;
  int fewest_retraces = 1000;  // between two shown steps
  int most_retraces = 0;
  int most_steps_on_a_retrace = 0;  // the shown one and those run before it
  std::int64_t worst_slot_error_ns = 0;  // shown time against k / 60 s
  double logged_steps_per_second = 0;    // what the pacer says it aims at
};

// Plays one simulated minute: each step is shown at a retrace the pacer
// picks, the present returning up to jitter_ns after it.
PacedMinute PlayAMinute(double hz, std::int64_t jitter_ns, std::int64_t long_frame_at = -1) {
  const double period = 1e9 / hz;
  const auto retrace_time = [&](std::int64_t index) {
    return static_cast<std::int64_t>(static_cast<double>(index) * period);
  };
  StepPacer pacer = StartStepPacing(static_cast<std::int64_t>(period));
  PacedMinute run;
  run.logged_steps_per_second = StepsPerSecond(pacer);
  int steps_on_this_retrace = 0;
  std::int64_t retrace = 0;  // index of the retrace that showed the last step
  std::int64_t first_shown = -1;
  std::uint32_t noise = 12345;
  std::int64_t returned = 0;  // the last shown step's present, as timed
  while (retrace_time(retrace) < 60 * kNsPerSecond) {
    noise = noise * 1103515245u + 12345u;
    // A step that was not shown leaves the last present's time as it was.
    if (steps_on_this_retrace == 0) {
      returned = retrace_time(retrace) + (jitter_ns > 0 ? (noise >> 8) % jitter_ns : 0);
    }
    int retraces = RetracesForStep(pacer, returned);
    ++steps_on_this_retrace;
    if (retraces == 0) {  // not shown: the next step runs at once
      StepSkipped(pacer);
      ++run.steps;
      continue;
    }
    run.most_steps_on_a_retrace = std::max(run.most_steps_on_a_retrace, steps_on_this_retrace);
    steps_on_this_retrace = 0;
    if (run.steps == long_frame_at) retraces += 5;  // a frame that ran long
    if (run.steps > 0) {  // the first step has no slot yet: the next retrace
      run.fewest_retraces = std::min(run.fewest_retraces, retraces);
      run.most_retraces = std::max(run.most_retraces, retraces);
    }
    retrace += retraces;
    const std::int64_t shown = retrace_time(retrace) +
                               (jitter_ns > 0 ? (noise >> 16) % jitter_ns : 0);
    StepShown(pacer, shown);
    if (first_shown < 0) first_shown = shown;
    const auto ideal = first_shown + static_cast<std::int64_t>(
                                         static_cast<double>(run.steps) * 1e9 / 60);
    if (long_frame_at < 0) {
      run.worst_slot_error_ns =
          std::max<std::int64_t>(run.worst_slot_error_ns, std::llabs(shown - ideal));
    }
    ++run.steps;
  }
  return run;
}

// From 30 Hz up; a slower display shows two steps a retrace and the game
// slows, as the log then says.
TEST(StepPacing, SixtyStepsASecondOnEveryDisplay) {
  for (const Display& d : {Display{"60 Hz", 60, 60}, Display{"59.94 Hz", 59.94, 59.94},
                           Display{"75 Hz", 75, 60}, Display{"120 Hz", 120, 60},
                           Display{"144 Hz", 144, 60}, Display{"143.86 Hz", 143.86, 60},
                           Display{"165 Hz", 165, 60}, Display{"240 Hz", 240, 60},
                           Display{"50 Hz", 50, 60}, Display{"48 Hz", 48, 60},
                           Display{"30 Hz", 30, 60}, Display{"29.97 Hz", 29.97, 59.94},
                           Display{"24 Hz", 24, 48}}) {
    for (std::int64_t jitter : {std::int64_t{0}, std::int64_t{1500000}}) {
      SCOPED_TRACE(std::string(d.name) + (jitter != 0 ? ", jittery presents" : ""));
      const PacedMinute run = PlayAMinute(d.hz, jitter);
      const double expected = d.expected_steps_per_second * 60;
      EXPECT_NEAR(static_cast<double>(run.steps), expected, 2.0);
      EXPECT_NEAR(run.logged_steps_per_second, d.expected_steps_per_second, 0.01);
      // Faster displays: one step a retrace at most; slower ones: a new
      // picture at every retrace, and two steps at some.
      if (d.hz >= 59) {
        EXPECT_GE(run.fewest_retraces, 1);
        EXPECT_EQ(run.most_steps_on_a_retrace, 1) << "two steps in one retrace";
      } else {
        EXPECT_EQ(run.most_retraces, 1) << "a retrace without a new step";
        EXPECT_EQ(run.most_steps_on_a_retrace, 2);
      }
      // Every step at the retrace nearest its slot: never more than half a
      // retrace (plus the jitter, and 10 us for a minute of whole-nanosecond
      // steps) away from it.
      if (d.expected_steps_per_second == 60) {
        EXPECT_LE(run.worst_slot_error_ns,
                  static_cast<std::int64_t>(1e9 / d.hz / 2) + 2 * jitter + 10000);
      }
    }
  }
}

TEST(StepPacing, WholeMultiplesOfSixtyKeepAFixedNumberOfRetraces) {
  struct Case {
    double hz;
    int retraces;
  };
  for (Case c : {Case{60, 1}, Case{59.94, 1}, Case{61, 1}, Case{119.88, 2},
                 Case{120, 2}, Case{180, 3}, Case{240, 4}}) {
    SCOPED_TRACE(c.hz);
    const PacedMinute run = PlayAMinute(c.hz, 2000000);
    EXPECT_EQ(run.fewest_retraces, c.retraces);
    EXPECT_EQ(run.most_retraces, c.retraces);
  }
}

TEST(StepPacing, OtherRatesMixTheNeighbouringCounts) {
  struct Case {
    double hz;
    int fewest, most;
  };
  for (Case c : {Case{75, 1, 2}, Case{144, 2, 3}, Case{165, 2, 3}}) {
    SCOPED_TRACE(c.hz);
    const PacedMinute run = PlayAMinute(c.hz, 0);
    EXPECT_EQ(run.fewest_retraces, c.fewest);
    EXPECT_EQ(run.most_retraces, c.most);
  }
}

TEST(StepPacing, ALongFrameSlowsTheGameWithoutCatchingUp) {
  // After a frame five retraces too long the steps go on at their usual
  // spacing from there: no step is pulled into the lost time.
  const PacedMinute run = PlayAMinute(144, 0, 100);
  EXPECT_GE(run.fewest_retraces, 2);
  EXPECT_GE(run.most_retraces, 2 + 5);
  EXPECT_LE(run.most_retraces, 3 + 5);
  EXPECT_NEAR(static_cast<double>(run.steps), 3600 - 2, 2.0);
  // Where some retraces run two steps, none runs more to make up for it.
  const PacedMinute slow = PlayAMinute(50, 1000000, 100);
  EXPECT_EQ(slow.most_steps_on_a_retrace, 2);
  EXPECT_NEAR(static_cast<double>(slow.steps), 3600 - 6, 2.0);
}

}  // namespace

namespace {

// Steps on a fake display for the given seconds from start_ns, as the
// desktop backend runs them: a step not to be shown ends a little after
// the last one, a shown one at its retrace. Returns the time it ends.
std::int64_t RunSteps(StepClock& clock, double hz, double seconds, std::int64_t start_ns) {
  const auto period = static_cast<std::int64_t>(1e9 / hz);
  std::int64_t now = start_ns;
  while (now < start_ns + static_cast<std::int64_t>(seconds * 1e9)) {
    const int retraces = RetracesForNextStep(clock);
    if (retraces == 0) {
      StepDone(clock, now + 200000, false);
    } else {
      now += retraces * period;
      StepDone(clock, now, true);
    }
  }
  return now;
}

TEST(StepClock, TheSummaryTellsTheStepsPerSecondThatRan) {
  // Steady clocks count from boot: a run starts hours into it.
  constexpr std::int64_t kBoot = 3 * 3600 * kNsPerSecond;
  struct Case {
    const char* name;
    double first_hz, then_hz;  // the display's rate, halfway changed to then_hz
    bool pause_halfway;
    double steps_per_second;
  };
  for (Case c : {Case{"60 Hz", 60, 60, false, 60}, Case{"50 Hz", 50, 50, false, 60},
                 Case{"30 Hz", 30, 30, false, 60}, Case{"60 then 144 Hz", 60, 144, false, 60},
                 Case{"144 then 50 Hz", 144, 50, false, 60},
                 Case{"a pause halfway", 60, 60, true, 60}}) {
    SCOPED_TRACE(c.name);
    StepClock clock;
    SetRetracePeriod(clock, static_cast<std::int64_t>(1e9 / c.first_hz));
    std::int64_t now = RunSteps(clock, c.first_hz, 10, kBoot);
    if (c.pause_halfway) {
      clock.paused = true;
      now += 5 * kNsPerSecond;
    }
    if (c.then_hz != c.first_hz) {
      SetRetracePeriod(clock, static_cast<std::int64_t>(1e9 / c.then_hz));
    }
    RunSteps(clock, c.then_hz, 10, now);
    EXPECT_NEAR(StepsPerSecondRun(clock), c.steps_per_second, 0.2);
    EXPECT_NEAR(static_cast<double>(clock.timed_ns) / 1e9, 20, 0.1);
    EXPECT_NEAR(static_cast<double>(clock.steps_run), 20 * c.steps_per_second, 3);
    // Between two pictures: a step run at once and not shown is no frame
    // of 0.2 ms.
    EXPECT_GE(static_cast<double>(clock.shortest_ns) / 1e6, 13.8);
  }
}

}  // namespace

namespace {

// The browser's animation frames on a fake display: a call at every
// refresh, up to jitter_ns late, each running the steps it is given.
struct FrameCalls {
  std::int64_t steps = 0;
  std::int64_t calls = 0;
  int most_in_a_call = 0;
  std::int64_t calls_without_a_step = 0;  // after the first step
  std::int64_t now_ns = 0;                // the last call's time
};

void CallEveryRefresh(RefreshSteps& steps, double hz, double seconds, std::int64_t jitter_ns,
                      std::int64_t start_ns, FrameCalls& run) {
  const double period = 1e9 / hz;
  std::uint32_t noise = 777;
  for (std::int64_t i = 0; static_cast<double>(i) * period < seconds * 1e9; ++i) {
    noise = noise * 1103515245u + 12345u;
    run.now_ns = start_ns + static_cast<std::int64_t>(static_cast<double>(i) * period) +
                 (jitter_ns > 0 ? (noise >> 8) % jitter_ns : 0);
    const int ran = StepsAtRefresh(steps, run.now_ns);
    if (ran == 0 && run.steps > 0) ++run.calls_without_a_step;
    run.steps += ran;
    ++run.calls;
    run.most_in_a_call = std::max(run.most_in_a_call, ran);
  }
}

TEST(RefreshSteps, SixtyStepsASecondFromTheAnimationFramesOfAnyDisplay) {
  constexpr std::int64_t kPageLoaded = 2 * kNsPerSecond;
  struct Case {
    const char* name;
    double hz, then_hz;  // halfway the page moves to a display of then_hz
    int most_in_a_call;
    double share_without_a_step;  // of the calls
  };
  const Case cases[] = {
      {"60 Hz", 60, 60, 1, 0},
      {"120 Hz", 120, 120, 1, 0.5},
      {"144 Hz", 144, 144, 1, 84.0 / 144},
      {"50 Hz", 50, 50, 2, 0},
      {"30 Hz", 30, 30, 2, 0},
      {"60 then 144 Hz", 60, 144, 1, 84.0 / 204},
      {"144 then 50 Hz", 144, 50, 2, 84.0 / 194},
  };
  for (const Case& c : cases) {
    for (std::int64_t jitter : {std::int64_t{0}, std::int64_t{1000000}}) {
      SCOPED_TRACE(std::string(c.name) + (jitter != 0 ? ", jittery calls" : ""));
      RefreshSteps steps;
      FrameCalls run;
      CallEveryRefresh(steps, c.hz, 30, jitter, kPageLoaded, run);
      CallEveryRefresh(steps, c.then_hz, 30, jitter, run.now_ns + 1, run);
      // The first few refreshes go to measuring the rate: at 30 Hz, 100 ms.
      EXPECT_LE(run.steps, 3600);
      EXPECT_GE(run.steps, 3600 - 10);
      EXPECT_EQ(run.most_in_a_call, c.most_in_a_call);
      EXPECT_NEAR(static_cast<double>(run.calls_without_a_step),
                  c.share_without_a_step * static_cast<double>(run.calls), 6.0);
      EXPECT_NEAR(StepsPerSecondRun(steps.clock), 60, 0.5);
    }
  }
}

TEST(RefreshSteps, AStallOrAHiddenPageSlowsTheGameAndNeverRacesIt) {
  struct Case {
    const char* name;
    double hz;
    bool hidden;  // the page said so: the calls stopped
  };
  for (Case c : {Case{"a stall at 60 Hz", 60, false}, Case{"a stall at 50 Hz", 50, false},
                 Case{"a hidden page at 144 Hz", 144, true},
                 Case{"a hidden page at 50 Hz", 50, true}}) {
    SCOPED_TRACE(c.name);
    RefreshSteps steps;
    FrameCalls before;
    CallEveryRefresh(steps, c.hz, 10, 0, 0, before);
    if (c.hidden) RefreshesPaused(steps);
    const std::int64_t gap = c.hidden ? 5 * kNsPerSecond : kNsPerSecond / 4;
    FrameCalls after;
    CallEveryRefresh(steps, c.hz, 10, 0, before.now_ns + gap, after);
    EXPECT_LE(after.most_in_a_call, c.hz < 60 ? 2 : 1);
    // The lost time is not made up: ten seconds' steps after the gap, less
    // the few the rate's measure took at the start.
    EXPECT_NEAR(static_cast<double>(before.steps + after.steps), 1200, 6.0);
    if (c.hidden) {
      EXPECT_NEAR(StepsPerSecondRun(steps.clock), 60, 0.5);
    }
  }
}

}  // namespace
