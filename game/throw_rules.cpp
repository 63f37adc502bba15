#include "throw_rules.h"

// TODO(rules)
FruitPictures LoadFruitPictures() { return {}; }
void ResetThrow(ThrowState& state, Phase phase, const FruitPictures& fruit) {
  state = ThrowState{};
  state.phase = phase;
  state.fruit_image = fruit.whole;
}
void ReadFrameInput(FrameInput&) {}
void StepThrow(ThrowState&, HighScoreRecord&, const FrameInput&,
               const FruitPictures&) {}
const char* PhaseName(Phase) { return "Ready"; }
