/*
 * Runs two independent hints on one shared screen layer. ShowHint raises a hint's flag and brings
 * the layer in if neither flag was up; when a hint's hide tweens end, its flag drops, and the
 * layer is hidden once both are down. The tap hint is driven by a looping sequence that poses
 * hand, finger and lines frame by frame, the audio hint by a timer that starts when its show
 * animation completes. Hiding the layer from outside stops both sequences and drops both flags.
 */
#include "app/ui/UIScreen_Hints.h"

#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"
#include "engine/ui/CanvasGroup.h"

namespace {

constexpr float kTapPause = 0.3f;      // before the hand starts tapping
constexpr float kAudioHintTime = 2.0f; // on screen after its show animation
// Frame times are single precision: a tap within this of its second has reached it.
constexpr float kTapEpsilon = 1e-5f;

} // namespace

void UIScreen_Hints::ShowHint(HintType hintType, bool autoHide) {
    // Tested before either flag is raised below. With one hint already up the layer is showing,
    // and the second hint joins it without a new show animation.
    if (!isAudioHintShown && !isTapHintShown) ShowScreen(false);
    if (hintType == HintType::Tap) {
        isTapHintShown = true;
        // The lines stay off through the pause before the first tap; HandTap turns them on.
        if (LinesRoot) LinesRoot->SetActive(false);
        if (Tween_ShowTapHint) Tween_ShowTapHint->PlayShowTweens();
        autoHideTap = autoHide;
        // A repeated tap hint starts over with the pause. Two sequences running at once would both
        // write the same pose.
        if (tapSequence) StopSequence(tapSequence);
        tapSequence = StartSequence(HandTap());
    } else if (hintType == HintType::Audio) {
        isAudioHintShown = true;
        if (Tween_ShowAudioHint) {
            // Without autoHide a completion set by an earlier hint stays in place.
            if (autoHide) Tween_ShowAudioHint->onShowComplete = CallbackTo(&UIScreen_Hints::StartAudioTimer);
            Tween_ShowAudioHint->PlayShowTweens();
        } else if (autoHide) {
            // With no director there is no show animation to wait for, so the two seconds start at
            // once.
            StartAudioTimer();
        }
    }
}

// Poses the tap at p, from 0 to 1. Each curve turns p into a blend factor between the x and y of
// its limit: with limits 0 and 20 and a curve value of 0.5, the hand stands at 10 degrees.
void UIScreen_Hints::ApplyTapPose(float p) {
    using engine::math::Lerp;
    if (HandRoot)
        HandRoot->transform().SetLocalEulerAngles(
            {0.0f, 0.0f, Lerp(HandRotLimit.x, HandRotLimit.y, HandRotCurve.Evaluate(p))});
    if (FingerRoot)
        FingerRoot->transform().SetLocalEulerAngles(
            {0.0f, 0.0f, Lerp(FingerRotLimit.x, FingerRotLimit.y, FingerRotCurve.Evaluate(p))});
    if (LinesRoot) {
        const float s = Lerp(LinesScaleLimit.x, LinesScaleLimit.y, LinesScaleCurve.Evaluate(p));
        LinesRoot->transform().SetLocalScale({s, s, 1.0f});
        // The alpha curve is used directly, without a limit pair, so its values are the opacity
        // itself.
        if (auto* group = LinesRoot->GetComponent<engine::CanvasGroup>())
            group->alpha = LinesAlphaCurve.Evaluate(p);
    }
}

engine::Sequence UIScreen_Hints::HandTap() {
    co_await engine::Wait(kTapPause);
    if (LinesRoot) LinesRoot->SetActive(true);
    for (;;) {
        // One tap lasts a second; its first frame counts its own frame time.
        float t = 0.0f, p = 0.0f;
        while (p < 1.0f) {
            t += engine::Time::deltaTime();
            // p is set to exactly 1 at the end, so the last pose of a tap is the curves' end
            // value. With frames of 0.25 s, p runs 0.25, 0.5, 0.75, 1, and that last pose is held
            // until the next frame.
            p = t >= 1.0f - kTapEpsilon ? 1.0f : engine::math::Clamp01(t);
            ApplyTapPose(p);
            co_await engine::NextFrame();
        }
        // Read after a full tap, so the hint goes about 1.3 s after it was asked for: 0.3 s of
        // pause and one tap. Without autoHideTap the loop runs until the sequence is stopped from
        // outside.
        if (autoHideTap) {
            HideTapHint(); // stops this sequence
            co_return;
        }
    }
}

void UIScreen_Hints::HideTapHint() {
    // The tapping stops first, so the hand keeps its pose while the hint tweens out.
    if (tapSequence) StopSequence(tapSequence);
    tapSequence.reset();
    if (!Tween_ShowTapHint) {
        OnTapHintHidden();
        return;
    }
    // isTapHintShown stays up until the tweens end. An audio hint arriving meanwhile finds the
    // layer still in, and OnTapHintHidden then leaves the layer to it.
    Tween_ShowTapHint->onHideComplete = CallbackTo(&UIScreen_Hints::OnTapHintHidden);
    Tween_ShowTapHint->PlayHideTweens();
}

void UIScreen_Hints::OnTapHintHidden() {
    isTapHintShown = false;
    if (LinesRoot) LinesRoot->SetActive(false);
    if (!isAudioHintShown) HideScreen(false);
}

void UIScreen_Hints::HideAudioHint() {
    if (!Tween_ShowAudioHint) {
        OnAudioHintHidden();
        return;
    }
    Tween_ShowAudioHint->onHideComplete = CallbackTo(&UIScreen_Hints::OnAudioHintHidden);
    Tween_ShowAudioHint->PlayHideTweens();
}

void UIScreen_Hints::OnAudioHintHidden() {
    isAudioHintShown = false;
    if (!isTapHintShown) HideScreen(false);
}

void UIScreen_Hints::StartAudioTimer() {
    // A hint shown again while the timer runs gets its full two seconds from now.
    if (audioSequence) StopSequence(audioSequence);
    audioSequence = StartSequence(AudioTimer());
}

engine::Sequence UIScreen_Hints::AudioTimer() {
    co_await engine::Wait(kAudioHintTime);
    HideAudioHint();
}

void UIScreen_Hints::HideScreen(bool instant) {
    // Hidden from outside (a cleared screen), the hints end here; otherwise their flags would
    // keep the layer from coming back with the next hint.
    if (tapSequence) StopSequence(tapSequence);
    tapSequence.reset();
    if (audioSequence) StopSequence(audioSequence);
    audioSequence.reset();
    // Both flags go down before the base hide: a flag left up would make ShowHint skip ShowScreen.
    isTapHintShown = false;
    isAudioHintShown = false;
    if (LinesRoot) LinesRoot->SetActive(false);
    UIScreen::HideScreen(instant);
}

void UIScreen_Hints::HideScreenComplete() {
    UIScreen::HideScreenComplete();
    // Neither hint may still stand when the layer comes back for the other one.
    if (Tween_ShowAudioHint) Tween_ShowAudioHint->SetObjects(0.0f);
    if (Tween_ShowTapHint) Tween_ShowTapHint->SetObjects(0.0f);
}

// The numbers match the HintType enum in the header.
REGISTER_TYPE(HintType) {
    type.Enum({{"Audio", 0}, {"Tap", 1}});
}

REGISTER_TYPE(UIScreen_Hints) {
    using S = UIScreen_Hints;
    RegisterScreenFields(type);
    type.Field("AudioHint_Root", &S::AudioHint_Root);
    type.Field("TapHint_Root", &S::TapHint_Root);
    type.Field("Tween_ShowAudioHint", &S::Tween_ShowAudioHint);
    type.Field("Tween_ShowTapHint", &S::Tween_ShowTapHint);
    type.Field("HandRoot", &S::HandRoot);
    type.Field("FingerRoot", &S::FingerRoot);
    type.Field("LinesRoot", &S::LinesRoot);
    type.Field("HandRotLimit", &S::HandRotLimit);
    type.Field("FingerRotLimit", &S::FingerRotLimit);
    type.Field("LinesScaleLimit", &S::LinesScaleLimit);
    type.Field("HandRotCurve", &S::HandRotCurve);
    type.Field("FingerRotCurve", &S::FingerRotCurve);
    type.Field("LinesScaleCurve", &S::LinesScaleCurve);
    type.Field("LinesAlphaCurve", &S::LinesAlphaCurve);
    type.Field("isAudioHintShown", &S::isAudioHintShown);
    type.Field("isTapHintShown", &S::isTapHintShown);
    type.Field("autoHideTap", &S::autoHideTap);
    type.Operation("HideAudioHint", &S::HideAudioHint);
    type.Operation("HideTapHint", &S::HideTapHint);
}
