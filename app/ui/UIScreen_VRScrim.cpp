/*
 * Runs the scrim as several coroutines, each held by a handle so that a new run replaces the one
 * under way. Populate resets the visuals, starts the delayed button and, if asked, the scrim,
 * whose sequence may in turn wait for the tongue's. A click or a hide goes through HideScreen,
 * which starts the exits and leaves Hiding to poll isButtonShown and isScrimShown. Once they allow
 * it, HideScreenComplete stops the sequences it owns and, after a click, runs the owner's action.
 */
#include "app/ui/UIScreen_VRScrim.h"

#include "app/ui/DismissAndAct.h"

#include "engine/core/Time.h"
#include "engine/scene/Registry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>

namespace {

// Sets the alpha at once, where FadeTo tweens it. Both skip a group that is not set.
void SetScrimAlpha(const engine::Ref<engine::CanvasGroup>& group, float alpha) {
    if (group) group->alpha = alpha;
}

void FadeTo(const engine::Ref<engine::CanvasGroup>& group, float alpha, float duration) {
    if (group) engine::Tween::Alpha(group.get(), alpha, duration);
}

} // namespace

// The old run is stopped before its handle is overwritten. Otherwise it would go on beside the new
// one, writing the same flags and alphas, with no handle left to stop it by.
void UIScreen_VRScrim::Restart(engine::SequenceHandle& handle, engine::Sequence sequence) {
    Stop(handle);
    handle = StartSequence(std::move(sequence));
}

// The handle is cleared after the stop, so a repeated Stop does nothing and callers need not test
// first.
void UIScreen_VRScrim::Stop(engine::SequenceHandle& handle) {
    if (handle) StopSequence(handle);
    handle.reset();
}

void UIScreen_VRScrim::Populate(const std::string& buttonText, float showButtonDelay, bool showScrim,
                                bool showSplats, engine::Color scrimColor, bool showTongue, float fadeTime) {
    // Sequences left from an earlier showing stop first, since a late reveal or hide would undo
    // the state set below.
    Stop(buttonSequence);
    Stop(scrimSequence);
    Stop(hidingSequence);
    SetLabelText(val_Button_Text, buttonText);
    isButtonShown = false;
    if (ButtonHolderRoot) ButtonHolderRoot->SetActive(false);
    if (CharacterHolderRoot) CharacterHolderRoot->SetActive(false);
    Restart(buttonSequence, ShowButton(showButtonDelay));
    if (ScrimBG) ScrimBG->color = engine::Color(0.0f);
    // The image itself is opaque black. It stays unseen because its canvas group goes to alpha 0
    // below, until ScrimSequence fades that group up.
    if (ScrimBGBlackout) ScrimBGBlackout->color = engine::Color(0.0f, 0.0f, 0.0f, 1.0f);
    SetScrimAlpha(ScrimBGCanvasGroup, 0.0f);
    SetScrimAlpha(ScrimBGBlackoutCanvasGroup, 0.0f);
    SetScrimAlpha(SplatsCanvasGroup, 0.0f);
    // This comes last because ShowScrim replaces the colour and starts a sequence that changes the
    // alphas just cleared.
    if (showScrim) ShowScrim(true, scrimColor, showSplats, showTongue, fadeTime);
}

engine::Sequence UIScreen_VRScrim::ShowButton(float showButtonDelay) {
    co_await engine::WaitRealtime(showButtonDelay); // 0 still waits for the next frame
    if (ButtonHolderRoot) ButtonHolderRoot->SetActive(true);
    if (CharacterHolderRoot) CharacterHolderRoot->SetActive(true);
    // Set only once the roots are active, because HideScreen reads it to decide whether there is a
    // button to tween out.
    isButtonShown = true;
    if (TweenShowButtonAndChar) TweenShowButtonAndChar->PlayShowTweens();
}

void UIScreen_VRScrim::ShowScrim(bool isFadeOut, engine::Color flatColor, bool showSplats, bool showTongue,
                                 float fadeTime) {
    // Set before the sequence runs, so a hide that arrives during the fade already counts the
    // scrim as up and takes it down.
    isScrimShown = true;
    if (ScrimBG) ScrimBG->color = flatColor;
    if (showSplats)
        for (const auto& splat : Splats)
            if (splat) splat->color = flatColor;
    Restart(scrimSequence, ScrimSequence(isFadeOut, showSplats, showTongue, fadeTime));
}

// Shares scrimSequence with ShowScrim, so it cuts short a scrim that is still coming up. The fade
// takes a fixed 1 second, and isScrimShown drops only when that time has passed.
void UIScreen_VRScrim::HideScrim() {
    Restart(scrimSequence, ScrimSequence(false, false, false, 1.0f));
}

// Both directions start from a forced group alpha, 0 when the scrim comes up and 1 when it goes,
// whatever an interrupted run had reached.
engine::Sequence UIScreen_VRScrim::ScrimSequence(bool isFadeOut, bool showSplats, bool showTongue,
                                                 float fadeTime) {
    // Fading out brings the scrim up; otherwise it is taken away.
    SetScrimAlpha(ScrimBGCanvasGroup, isFadeOut ? 0.0f : 1.0f);
    if (engine::Image* bg = ScrimBG.get()) {
        engine::SceneObject& object = bg->sceneObject();
        object.SetActive(isFadeOut);
        object.transform().SetLocalPosition(glm::vec3(0.0f, 100.0f, 0.0f));
        // The colour drifts down the screen; a restart takes over from the drift under way.
        engine::Tween::Cancel(driftTween);
        // The move goes from y 100 to y -100 in 3 seconds, whatever fadeTime is. Its id is kept so
        // that the next run can cancel it.
        driftTween = engine::Tween::MoveLocal(&object, glm::vec3(0.0f, -100.0f, 0.0f), 3.0f).id();
    }
    // The qualified name calls the base class version directly, without virtual dispatch.
    UIScreen::ShowScreen(false);

    if (showTongue) {
        // Raised before the tongue sequence starts, so the loop below waits even if that sequence
        // has not yet taken its first step.
        isShowingTongueAnimFirstPart = true;
        Restart(tongueSequence, TongueSequence());
        while (isShowingTongueAnimFirstPart)
            co_await engine::NextFrame();
    }
    if (isFadeOut && showSplats) {
        SetScrimAlpha(SplatsCanvasGroup, 1.0f);
        if (TweenShowSplats) TweenShowSplats->PlayShowTweens();
        // With a tongue the wait has already happened above. Without one the splats get a 0.3
        // second lead over the colour.
        if (!showTongue) co_await engine::Wait(0.3f);
    }
    FadeTo(ScrimBGCanvasGroup, isFadeOut ? 1.0f : 0.0f, fadeTime);
    if (!isFadeOut) {
        // Hiding polls isScrimShown, so the flag must stay up for the whole fade or the screen
        // would complete while the scrim is still fading.
        co_await engine::Wait(fadeTime);
        isScrimShown = false;
        co_return;
    }
    // An example with splats, no tongue and fadeTime 1: the splats show at 0 s, the colour starts
    // to rise at 0.3 s, the splats start to fade at 0.8 s, the black starts to rise at 1.55 s and
    // the sequence ends at 2.55 s.
    if (!showSplats) co_return;
    // The splats land, fade, and the view goes black behind the button.
    co_await engine::Wait(0.5f);
    FadeTo(SplatsCanvasGroup, 0.0f, fadeTime);
    co_await engine::Wait(0.75f);
    FadeTo(ScrimBGBlackoutCanvasGroup, 1.0f, fadeTime);
    co_await engine::Wait(fadeTime);
}

engine::Sequence UIScreen_VRScrim::TongueSequence() {
    isShowingTongueAnimFirstPart = true;
    float t = 0.0f;
    for (;;) {
        // A tongueAnimTime of 0 or less gives p = 1 straight away, which avoids dividing by zero
        // and ends the loop after a single pose.
        const float p = tongueAnimTime > 0.0f ? std::clamp(t / tongueAnimTime, 0.0f, 1.0f) : 1.0f;
        if (tongueCG) tongueCG->alpha = std::lerp(0.0f, 1.0f, tongueCGCurve.Evaluate(p));
        if (tonguePosY)
            tonguePosY->transform().SetLocalPosition(glm::vec3(
                0.0f, std::lerp(tonguePosYToFrom.x, tonguePosYToFrom.y, tonguePosYCurve.Evaluate(p)), 0.0f));
        // Both scale axes go to this one object, each with its own range and curve.
        if (tongueScaleX)
            tongueScaleX->transform().SetLocalScale(glm::vec3(
                std::lerp(tongueScaleXToFrom.x, tongueScaleXToFrom.y, tongueScaleXCurve.Evaluate(p)),
                std::lerp(tongueScaleYToFrom.x, tongueScaleYToFrom.y, tongueScaleYCurve.Evaluate(p)), 1.0f));
        // Lets ScrimSequence go on while the tongue is still moving. With a time of 1 and a splat
        // time of 0.5, the first frame with t above 0.5 clears the flag, and the tongue keeps
        // going until t reaches 1.
        if (t > tongueAnimSplatTime) isShowingTongueAnimFirstPart = false;
        co_await engine::NextFrame();
        // Tested after the pose and the frame wait, so the end pose at p = 1 is applied and stays
        // for a frame before the loop ends.
        if (p >= 1.0f) break;
        t += engine::Time::deltaTime();
    }
    // A splat time at or past the animation's end must not hold the scrim back for ever.
    isShowingTongueAnimFirstPart = false;
}

void UIScreen_VRScrim::HideScreen(bool instant) {
    // A reveal still pending would bring the button up after the hide began, and the hide would
    // wait for it to go out for ever.
    Stop(buttonSequence);
    // isButtonShown stays true until the callback clears it, and that is what holds Hiding back.
    if (isButtonShown && !instant)
        DismissThen(TweenShowButtonAndChar.get(),
                    CallbackTo(&UIScreen_VRScrim::OnHideButtonAndCharacterComplete));
    // After a click the scrim stays up, and Hiding leaves it out of its wait by the same
    // isButtonClicked test. The two tests must agree, or Hiding would wait for a flag that nothing
    // is going to clear.
    if (isScrimShown && !instant && !isButtonClicked) HideScrim();
    // An instant hide completes inside this call, so a pending click action also runs before
    // HideScreen returns.
    if (instant) {
        HideScreenComplete();
        return;
    }
    Restart(hidingSequence, Hiding());
}

// Polls once a frame because the button and the scrim finish independently and in either order.
// After a click only the button counts.
engine::Sequence UIScreen_VRScrim::Hiding() {
    while (isButtonShown || (isScrimShown && !isButtonClicked))
        co_await engine::NextFrame();
    HideScreenComplete();
}

void UIScreen_VRScrim::OnHideButtonAndCharacterComplete() {
    isButtonShown = false;
}

void UIScreen_VRScrim::HideScreenComplete() {
    UIScreen::HideScreenComplete();
    Stop(buttonSequence);
    // After a click the blackout steps may still lie ahead in this sequence. Stopping it keeps
    // them from starting later.
    Stop(scrimSequence);
    Stop(hidingSequence);
    if (MainRoot) MainRoot->SetActive(false);
    // Without a click the screen ends here with MainRoot off. Only the clicked path turns it on
    // again.
    if (!isButtonClicked) return;
    // With the main root off while the callback runs, a bulk hide inside it leaves the scrim
    // alone, and the scrim colour stays up behind the next screen.
    isButtonClicked = false;
    // The click flag is already down, so a HideScreenComplete reached from inside the action
    // returns early and does not run the action twice.
    if (onActionButton) onActionButton();
    if (MainRoot) MainRoot->SetActive(true);
}

// The flag must go up before HideScreen, which reads it to leave the scrim in place.
void UIScreen_VRScrim::OnClickButton() {
    isButtonClicked = true;
    HideScreen(false);
}

// onActionButton, the sequence handles and driftTween have no entry here, so they are set from
// code alone.
REGISTER_TYPE(UIScreen_VRScrim) {
    using S = UIScreen_VRScrim;
    RegisterScreenFields(type);
    type.Field("ScrimBGCanvasGroup", &S::ScrimBGCanvasGroup);
    type.Field("ScrimBGBlackoutCanvasGroup", &S::ScrimBGBlackoutCanvasGroup);
    type.Field("SplatsCanvasGroup", &S::SplatsCanvasGroup);
    type.Field("ScrimBG", &S::ScrimBG);
    type.Field("ScrimBGBlackout", &S::ScrimBGBlackout);
    type.Field("Splats", &S::Splats);
    type.Field("CharacterImage", &S::CharacterImage);
    type.Field("val_Button_Text", &S::val_Button_Text);
    type.Field("tongueCG", &S::tongueCG);
    type.Field("tonguePosY", &S::tonguePosY);
    type.Field("tongueScaleX", &S::tongueScaleX);
    type.Field("tongueScaleY", &S::tongueScaleY);
    type.Field("tonguePosYToFrom", &S::tonguePosYToFrom);
    type.Field("tongueScaleXToFrom", &S::tongueScaleXToFrom);
    type.Field("tongueScaleYToFrom", &S::tongueScaleYToFrom);
    type.Field("tongueCGCurve", &S::tongueCGCurve);
    type.Field("tonguePosYCurve", &S::tonguePosYCurve);
    type.Field("tongueScaleXCurve", &S::tongueScaleXCurve);
    type.Field("tongueScaleYCurve", &S::tongueScaleYCurve);
    type.Field("tongueAnimTime", &S::tongueAnimTime);
    type.Field("tongueAnimSplatTime", &S::tongueAnimSplatTime);
    type.Field("ButtonHolderRoot", &S::ButtonHolderRoot);
    type.Field("CharacterHolderRoot", &S::CharacterHolderRoot);
    type.Field("TweenShowButtonAndChar", &S::TweenShowButtonAndChar);
    type.Field("TweenShowSplats", &S::TweenShowSplats);
    type.Field("isButtonShown", &S::isButtonShown);
    type.Field("isScrimShown", &S::isScrimShown);
    type.Field("isButtonClicked", &S::isButtonClicked);
    type.Field("isShowingTongueAnimFirstPart", &S::isShowingTongueAnimFirstPart);
    type.Operation("HideScrim", &S::HideScrim);
    type.Operation("OnClickButton", &S::OnClickButton);
}
