#include "core/step_pacing.h"

#include <cmath>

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
  } else {
    pacer.step_ns = kSlotNs;
  }
  return pacer;
}

int RetracesForStep(const StepPacer& pacer, std::int64_t last_retrace_ns) {
  if (pacer.locked_retraces > 0) return pacer.locked_retraces;
  if (pacer.next_slot_ns < 0) return 1;
  // Nearest retrace to the slot, halves going to the later one.
  const std::int64_t ahead = pacer.next_slot_ns - last_retrace_ns;
  const std::int64_t retraces = (2 * ahead + pacer.retrace_ns) / (2 * pacer.retrace_ns);
  return retraces < 1 ? 1 : static_cast<int>(retraces);
}

void StepShown(StepPacer& pacer, std::int64_t shown_ns) {
  if (pacer.next_slot_ns < 0 || shown_ns - pacer.next_slot_ns > pacer.step_ns / 2) {
    pacer.next_slot_ns = shown_ns + pacer.step_ns;
  } else {
    pacer.next_slot_ns += pacer.step_ns;
  }
}

double StepsPerSecond(const StepPacer& pacer) {
  return static_cast<double>(kNsPerSecond) / static_cast<double>(pacer.step_ns);
}
