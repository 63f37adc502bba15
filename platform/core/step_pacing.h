// Which retrace of the display shows which step of the game, so that the
// game steps 60 times a second whatever the display's rate: every motion of
// the game is counted in steps. Pure (times are given, never read), so the
// desktop and browser backends share it and a test can drive it with a
// fake clock. Platform-internal.
#pragma once

#include <cstdint>

inline constexpr std::int64_t kNsPerSecond = 1000000000;
inline constexpr int kStepsPerSecond = 60;

struct StepPacer {
  std::int64_t retrace_ns = 0;  // the display's refresh period
  // Retraces per step when the display's rate is (within 3%) a whole
  // multiple of 60 Hz: then every step waits exactly this many, as a 60 Hz
  // display always did. 0: no such multiple, steps follow their slots.
  int locked_retraces = 0;
  // A display at 30 Hz or slower (within 3%): two steps each retrace, the
  // first run but not shown. Slower than 30 Hz the game slows with it.
  bool two_each_retrace = false;
  std::int64_t step_ns = 0;        // one step on screen
  std::int64_t next_slot_ns = -1;  // when the next step is due; -1 none yet
  int skipped = 0;  // steps run but not shown since the last shown one
};

// The pacer for a display refreshing every retrace_ns (> 0).
StepPacer StartStepPacing(std::int64_t retrace_ns);
// How many retraces after the one at last_retrace_ns (the last shown step's)
// the next step should
// be shown: the retrace nearest its slot, but at least the next one, so
// that none is skipped. 0 only on a display slower than 60 Hz, where the
// step after this one is nearest the same retrace: this step is not shown,
// the next runs at once and is shown in its place (never more than two
// steps to a retrace).
int RetracesForStep(const StepPacer& pacer, std::int64_t last_retrace_ns);
// The step went on screen at shown_ns. Moves the slot on by one step; a step
// shown more than half a step late (half a retrace more on a display slower
// than the steps; a long frame, a pause) starts the slots again from it, so
// the game slows for that moment and never catches up.
void StepShown(StepPacer& pacer, std::int64_t shown_ns);
// The step ran without being shown (RetracesForStep said 0).
void StepSkipped(StepPacer& pacer);
// The steps per second the pacer aims at (from the display's own rate when
// the steps are locked to it).
double StepsPerSecond(const StepPacer& pacer);

// A backend's steps over a run: the pacer for the display's current rate,
// the retrace of the last step shown, and the frame-rate summary that ends
// Log.txt.
struct StepClock {
  std::int64_t period_ns = 0;       // one refresh of the display
  StepPacer steps;                  // which retrace shows which step
  std::int64_t last_shown_ns = -1;  // the last shown step's retrace; -1 none yet
  bool paused = false;  // the game waited since the last step
  // The summary, over steps that ran (paused time left out). Timed from
  // the last step, shown or not, and never from the retrace bookkeeping,
  // which a new display rate starts again.
  std::int64_t last_step_ns = -1;
  std::int64_t steps_run = 0;
  std::int64_t steps_shown = 0;
  std::int64_t timed_steps = 0;  // intervals between two running steps
  std::int64_t timed_ns = 0;
  std::int64_t shortest_ns = 0;  // between two shown steps
};

// The display now refreshes every period_ns (> 0): the slots start again
// from the next step.
void SetRetracePeriod(StepClock& clock, std::int64_t period_ns);
// RetracesForStep for the next step: 1 for the first.
int RetracesForNextStep(const StepClock& clock);
// The step ended at at_ns, on screen or (RetracesForNextStep said 0) not.
void StepDone(StepClock& clock, std::int64_t at_ns, bool shown);
// Steps per second over the run, paused time left out; 0 before two steps.
double StepsPerSecondRun(const StepClock& clock);

// A backend that is called at every refresh of the display and cannot wait
// for one (the browser's animation frames), and is not told the display's
// rate: the rate is measured from the calls, and the same pacer as above
// decides which call runs which step.
inline constexpr int kMeasuredRefreshes = 16;
struct RefreshSteps {
  StepClock clock;                 // period_ns 0 until a rate is measured
  std::int64_t last_call_ns = -1;  // -1: none since the start or a pause
  std::int64_t intervals[kMeasuredRefreshes] = {};  // the latest between calls
  int measured = 0;                // intervals held, up to kMeasuredRefreshes
  int next = 0;                    // where the next interval goes
};

// The display refreshed at now_ns: how many steps to run now, each counted
// done. 0; 1, shown; or 2 on a display slower than 60 Hz, the first run
// but not shown. None until a few refreshes have given the rate, and never
// more than two, so that after a stall the game slows rather than races.
int StepsAtRefresh(RefreshSteps& steps, std::int64_t now_ns);
// The calls stopped for a while (a hidden page): no time passes for the
// game, and the step after starts the slots afresh.
void RefreshesPaused(RefreshSteps& steps);
