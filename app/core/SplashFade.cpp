/*
 * Runs the splash screens as one sequence: Splash calls Phase to hold a picture and FadeAway to
 * remove it, first for the logo and then for the warning, and finally loads the next scene.
 * ScreenTapped is the state they share: Phase sets it, FadeAway reads it to choose its speed, and
 * Splash clears it between the pictures. A missing image is skipped, but its timing still runs.
 */
#include "app/core/SplashFade.h"

#include "app/core/GameData.h"

#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Image.h"

namespace {

// The primary pointer button, or a touch that has not ended, is down in this frame.
bool TapDown() {
    if (engine::Input::GetMouseButton(0)) return true;
    // Checked first because GetTouch(0) needs a touch to exist.
    if (engine::Input::touchCount() == 0) return false;
    const engine::TouchPhase phase = engine::Input::GetTouch(0).phase;
    return phase != engine::TouchPhase::Ended && phase != engine::TouchPhase::Canceled;
}

} // namespace

void SplashFade::Start() {
    StartSequence(Splash());
}

void SplashFade::FadeIn() {
    if (splashImage) splashImage->CrossFadeAlpha(1.0f, 0.75f, false);
}

// Splash does not use this; it fades through FadeAway, whose length depends on a tap.
void SplashFade::FadeOut() {
    if (splashImage) splashImage->CrossFadeAlpha(0.0f, 1.0f, false);
}

void SplashFade::LoadNextScene() {
    GameData::LoadNextSceneByIndexNumber();
}

engine::Sequence SplashFade::Splash() {
    // A zero-length fade hides both pictures at once, before the logo starts to appear.
    if (splashImage) splashImage->CrossFadeAlpha(0.0f, 0.0f, false);
    if (warningImage) warningImage->CrossFadeAlpha(0.0f, 0.0f, false);
    FadeIn();
    // The fade-in counts toward the display time.
    co_await Phase(ShowLogoTime);
    co_await FadeAway(splashImage.get());

    if (warningImage) warningImage->CrossFadeAlpha(1.0f, 0.5f, false);
    // Cleared only after the logo's FadeAway has read it. Left set, it would end the warning phase
    // before its first frame.
    ScreenTapped = false;
    co_await Phase(ShowWarningTime);
    co_await FadeAway(warningImage.get());
    LoadNextScene();
}

engine::Sequence SplashFade::Phase(float showTime) {
    float t = 0.0f;
    // The condition is tested before any wait, so a show time of zero or less returns immediately.
    while (t < showTime && !ScreenTapped) {
        // This tests for a pointer held down, not a new press, so a finger still resting on the
        // screen also ends the following phase.
        if (TapDown()) {
            co_await engine::Wait(0.1f);
            ScreenTapped = true;
        }
        t += engine::Time::deltaTime();
        co_await engine::NextFrame();
    }
}

engine::Sequence SplashFade::FadeAway(engine::Image* image) {
    // A tap shortens the fade from 0.5 s to 0.1 s.
    const float duration = ScreenTapped ? 0.1f : 0.5f;
    // The raw pointer is used only before the wait, so the image may disappear during the fade
    // without harm here.
    if (image) image->CrossFadeAlpha(0.0f, duration, false);
    co_await engine::Wait(duration);
}

REGISTER_TYPE(SplashFade) {
    type.LoadsNextSceneInBuild();
    type.Field("ShowLogoTime", &SplashFade::ShowLogoTime);
    type.Field("ShowWarningTime", &SplashFade::ShowWarningTime);
    type.Field("ScreenTapped", &SplashFade::ScreenTapped);
    type.Field("splashImage", &SplashFade::splashImage);
    type.Field("warningImage", &SplashFade::warningImage);
    type.Operation("FadeIn", &SplashFade::FadeIn);
    type.Operation("FadeOut", &SplashFade::FadeOut);
    type.Operation("LoadNextScene", &SplashFade::LoadNextScene);
}
