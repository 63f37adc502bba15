#include "scene.h"

// TODO(scene)
void LoadSceneImages(SceneAssets&) {}
void FollowCamera(ThrowState&) {}
void DrawScene(const ThrowState&, const SceneAssets&) {}
