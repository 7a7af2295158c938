// While the menu is up, where the atom was: two arrows bobbing upwards with the word "MENU".
// The menu rises from the look-down band to the horizon; a child who keeps looking down would
// otherwise see the atom go and nothing in its place.

#include "app/vr/WorldSpace_UIManager.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

#include <cmath>
#include <numbers>

namespace {

// The arrows come in as the atom goes (0.3 s) and the panel starts to rise.
constexpr float kCueFadeSeconds = 0.3f;
constexpr float kCueBobHeight = 8.0f; // canvas units
constexpr float kCueBobSeconds = 0.9f;

} // namespace

void WorldSpace_UIManager::ShowMenuAboveCue(bool isOn) {
    engine::CanvasGroup* cue = menuAboveCue.get();
    if (!cue) return;
    engine::Tween::Alpha(cue, isOn ? 1.0f : 0.0f, isOn ? kCueFadeSeconds : kCueFadeSeconds * 0.5f)
        .SetDelay(isOn ? kCueFadeSeconds : 0.0f)
        .SetIgnoreTimeScale();
}

void WorldSpace_UIManager::BobMenuAboveCue() {
    engine::CanvasGroup* cue = menuAboveCue.get();
    if (!cue || !(cue->alpha > 0.0f)) return;
    auto* rect = cue->sceneObject().GetComponent<engine::RectTransform>();
    if (!rect) return;
    const float phase = std::fmod(engine::Time::unscaledTime() / kCueBobSeconds, 1.0f);
    rect->SetAnchoredPosition(
        {0.0f, kCueBobHeight * 0.5f * (1.0f - std::cos(2.0f * std::numbers::pi_v<float> * phase))});
}
