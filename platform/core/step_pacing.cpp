#include "core/step_pacing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr double kLockTolerance = 0.03;
constexpr std::int64_t kSlotNs = kNsPerSecond / kStepsPerSecond;
}  // namespace

StepPacer StartStepPacing(std::int64_t retrace_ns) {
  StepPacer pacer;
  pacer.retrace_ns = retrace_ns;
  const double per_step =
      static_cast<double>(kSlotNs) / static_cast<double>(retrace_ns);
  const double whole = std::round(per_step);
  if (whole >= 1 && std::fabs(per_step - whole) <= kLockTolerance * whole) {
    pacer.locked_retraces = static_cast<int>(whole);
    pacer.step_ns = retrace_ns * pacer.locked_retraces;
  } else if (per_step <= 0.5 * (1 + kLockTolerance)) {
    pacer.two_each_retrace = true;
    pacer.step_ns = retrace_ns / 2;
  } else {
    pacer.step_ns = kSlotNs;
  }
  return pacer;
}

namespace {

// The retrace nearest a slot ahead_ns after the last one, halves going to
// the later one.
std::int64_t NearestRetrace(const StepPacer& pacer, std::int64_t ahead_ns) {
  return (2 * ahead_ns + pacer.retrace_ns) / (2 * pacer.retrace_ns);
}

// How late a step may be shown and still count as on time: half a step, or
// on a display slower than the steps, where the nearest retrace may itself
// be half a retrace away, half a step more than that.
std::int64_t OnTimeWithin(const StepPacer& pacer) {
  return pacer.retrace_ns > pacer.step_ns ? (pacer.retrace_ns + pacer.step_ns) / 2
                                          : pacer.step_ns / 2;
}

}  // namespace

int RetracesForStep(const StepPacer& pacer, std::int64_t last_retrace_ns) {
  if (pacer.locked_retraces > 0) return pacer.locked_retraces;
  if (pacer.next_slot_ns < 0) return 1;
  if (pacer.two_each_retrace) return pacer.skipped == 0 ? 0 : 1;
  const std::int64_t ahead = pacer.next_slot_ns - last_retrace_ns;
  std::int64_t retraces = NearestRetrace(pacer, ahead);
  const bool slower = pacer.retrace_ns > pacer.step_ns;
  if (retraces < 1) {
    // Late (a long frame, a pause): shown at the next retrace, and never
    // two steps run to catch up.
    if (!slower || pacer.retrace_ns - ahead > OnTimeWithin(pacer)) return 1;
    retraces = 1;  // only as late as the display's coarse retraces make it
  }
  if (slower && pacer.skipped == 0 &&
      NearestRetrace(pacer, ahead + pacer.step_ns) <= retraces) {
    return 0;
  }
  return static_cast<int>(retraces);
}

void StepSkipped(StepPacer& pacer) {
  ++pacer.skipped;
  if (pacer.next_slot_ns >= 0) pacer.next_slot_ns += pacer.step_ns;
}

void StepShown(StepPacer& pacer, std::int64_t shown_ns) {
  pacer.skipped = 0;
  if (pacer.next_slot_ns < 0 || shown_ns - pacer.next_slot_ns > OnTimeWithin(pacer)) {
    pacer.next_slot_ns = shown_ns + pacer.step_ns;
  } else {
    pacer.next_slot_ns += pacer.step_ns;
  }
}

double StepsPerSecond(const StepPacer& pacer) {
  return static_cast<double>(kNsPerSecond) / static_cast<double>(pacer.step_ns);
}

void SetRetracePeriod(StepClock& clock, std::int64_t period_ns) {
  clock.period_ns = period_ns;
  clock.steps = StartStepPacing(period_ns);
  clock.last_shown_ns = -1;
}

int RetracesForNextStep(const StepClock& clock) {
  return clock.last_shown_ns < 0 ? 1 : RetracesForStep(clock.steps, clock.last_shown_ns);
}

void StepDone(StepClock& clock, std::int64_t at_ns, bool shown) {
  if (shown) {
    StepShown(clock.steps, at_ns);
  } else {
    StepSkipped(clock.steps);
  }
  if (clock.steps_run++ > 0 && !clock.paused) {
    ++clock.timed_steps;
    clock.timed_ns += at_ns - clock.last_step_ns;
    if (shown && clock.last_shown_ns >= 0) {
      const std::int64_t interval = at_ns - clock.last_shown_ns;
      if (clock.shortest_ns == 0 || interval < clock.shortest_ns) {
        clock.shortest_ns = interval;
      }
    }
  }
  clock.paused = false;
  clock.last_step_ns = at_ns;
  if (shown) {
    ++clock.steps_shown;
    clock.last_shown_ns = at_ns;
  }
}

double StepsPerSecondRun(const StepClock& clock) {
  if (clock.timed_steps < 1 || clock.timed_ns <= 0) return 0;
  return static_cast<double>(clock.timed_steps) * 1e9 / static_cast<double>(clock.timed_ns);
}

namespace {

// Intervals measured before the first step: one alone may be a late call.
constexpr int kIntervalsBeforeSteps = 3;

// The display's period from the latest intervals: their mean, leaving out
// those far from the middle one, such as a dropped or a late call's.
std::int64_t MeasuredPeriod(const RefreshSteps& steps) {
  std::int64_t sorted[kMeasuredRefreshes];
  const int count = std::min(steps.measured, kMeasuredRefreshes);
  for (int i = 0; i < count; ++i) {
    int j = i;
    for (; j > 0 && sorted[j - 1] > steps.intervals[i]; --j) sorted[j] = sorted[j - 1];
    sorted[j] = steps.intervals[i];
  }
  const std::int64_t middle = sorted[count / 2];
  std::int64_t total = 0;
  int used = 0;
  for (int i = 0; i < count; ++i) {
    if (std::llabs(sorted[i] - middle) * 5 > middle) continue;
    total += sorted[i];
    ++used;
  }
  return total / used;  // the middle one itself is always used
}

}  // namespace

int StepsAtRefresh(RefreshSteps& steps, std::int64_t now_ns) {
  if (steps.last_call_ns >= 0 && now_ns > steps.last_call_ns) {
    steps.intervals[steps.next] = now_ns - steps.last_call_ns;
    steps.next = (steps.next + 1) % kMeasuredRefreshes;
    steps.measured = std::min(steps.measured + 1, kMeasuredRefreshes);
  }
  steps.last_call_ns = now_ns;
  if (steps.measured < kIntervalsBeforeSteps) return 0;
  StepClock& clock = steps.clock;
  const std::int64_t period = MeasuredPeriod(steps);
  // A new rate (another display), not the calls' jitter. The slots start
  // again, from the last step shown.
  if (clock.period_ns == 0 ||
      std::llabs(period - clock.period_ns) * 100 > 3 * clock.period_ns) {
    const std::int64_t last_shown_ns = clock.last_shown_ns;
    SetRetracePeriod(clock, period);
    clock.last_shown_ns = last_shown_ns;
  }
  int retraces = RetracesForNextStep(clock);
  int run = 1;
  if (retraces == 0) {
    // This step shares the next one's refresh: both run at that one, the
    // second shown.
    StepPacer after = clock.steps;
    StepSkipped(after);
    retraces = RetracesForStep(after, clock.last_shown_ns);
    run = 2;
  }
  if (clock.last_shown_ns >= 0) {
    const std::int64_t since = now_ns - clock.last_shown_ns;
    const std::int64_t refreshes = (2 * since + clock.period_ns) / (2 * clock.period_ns);
    if (refreshes < retraces) return 0;
  }
  if (run == 2) StepDone(clock, now_ns, false);
  StepDone(clock, now_ns, true);
  return run;
}

void RefreshesPaused(RefreshSteps& steps) {
  steps.last_call_ns = -1;
  steps.clock.last_shown_ns = -1;
  steps.clock.paused = true;
}
