/*
 * Shows a list of objects one by one in list order and hides them in reverse, fading or scaling
 * each as its components ask. PlayShowTweens and PlayHideTweens both go through Play, which stops
 * the previous sequence and then starts a coroutine, or completes at once if the director is
 * inactive. The coroutines ask SettingsOf how to treat each object and record the newest tween in
 * finalTweenID. FinishWith hooks the completion to that tween, and the completion clears
 * isAnimPlaying before it calls the owner's callback.
 */
#include "app/ui/TweenAnimDirector.h"

#include "app/ui/TweenAnimConfig.h"

#include "engine/scene/Registry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"

namespace {

// A curve the assets left without keys would hold the value still: such tweens run linearly.
engine::TweenDescr Eased(engine::TweenDescr tween, const engine::AnimationCurve* curve) {
    if (curve && curve->length() > 0) tween.SetEase(*curve);
    return tween;
}

} // namespace

void TweenAnimDirector::Start() {
    // The reset comes before the show, so objects start from the hidden pose even when
    // isResetOnShowTweens is off.
    if (isResetOnStart) SetObjects(0.0f);
    if (isShowOnStart) PlayShowTweens();
}

void TweenAnimDirector::Update() {
    // Each flag works as a one-shot button, cleared before playing so one tick gives one run. If
    // both are set, show runs now and hide waits for the next Update.
    if (TestShow) {
        TestShow = false;
        PlayShowTweens();
    } else if (TestHide) {
        TestHide = false;
        PlayHideTweens();
    }
}

// An object with a config changes only in the channels its config enables, so one with neither
// flag is left alone. Without a config, a canvas group takes the alpha and other objects take the
// scale. Z stays at 1: scaleFactor 2 with value 0.5 gives (1, 1, 1). Active state is not touched
// here.
void TweenAnimDirector::SetObjects(float value) {
    const glm::vec3 scale(scaleFactor * value, scaleFactor * value, 1.0f);
    for (const auto& ref : TweenObjects) {
        engine::SceneObject* object = ref.get();
        if (!object) continue;
        auto* group = object->GetComponent<engine::CanvasGroup>();
        if (const auto* config = object->GetComponent<TweenAnimConfig>()) {
            if (config->tweenCanvasGroup && group) group->alpha = value;
            if (config->tweenLocalScale) object->transform().SetLocalScale(scale);
        } else if (group) {
            group->alpha = value;
        } else {
            object->transform().SetLocalScale(scale);
        }
    }
}

// Defaults are filled in first: fade if there is a canvas group, otherwise scale. A config then
// replaces them outright, so its tweenCanvasGroup being false stops the fade even on an object
// with a group. With delayDuration 0.05 and delayMultiplier 2 the delay becomes 0.1 s. The curve
// is a pointer into the director or the config, not a copy.
TweenAnimDirector::Settings TweenAnimDirector::SettingsOf(engine::SceneObject& object, bool show) const {
    Settings s;
    s.fade = object.GetComponent<engine::CanvasGroup>() != nullptr;
    s.scale = !s.fade;
    s.delay = delayDuration;
    s.curve = show ? &scaleUpCurve : &scaleDownCurve;
    if (const auto* config = object.GetComponent<TweenAnimConfig>()) {
        s.delay = delayDuration * config->delayMultiplier;
        s.fade = config->tweenCanvasGroup;
        s.scale = config->tweenLocalScale;
        s.split = config->splitScale;
        s.yFirst = config->splitScaleYFirst;
        s.justToggle = config->justTurnOnOrOff;
        if (show && config->useOverrideScaleUpCurve) s.curve = &config->overrideScaleUpCurve;
        if (!show && config->useOverrideScaleDownCurve) s.curve = &config->overrideScaleDownCurve;
    }
    return s;
}

void TweenAnimDirector::PlayShowTweens() {
    Play(true);
}

void TweenAnimDirector::PlayHideTweens() {
    Play(false);
}

void TweenAnimDirector::Play(bool show) {
    // Tweens the replaced sequence started run on, with any completion attached to them.
    if (sequence) StopSequence(sequence);
    sequence.reset();
    // Each call takes its own number, so it can tell after StartSequence whether a callback called
    // Play again. If run 1 completes inside StartSequence and its callback asks for a hide, the
    // nested call makes runCount_ 2 and stores its handle; run 1 then sees 1 != 2 and leaves that
    // handle in place.
    const std::uint64_t run = ++runCount_;
    // The root may be what holds this director's object down.
    if (show && mainRootToHideOnHide) mainRootToHideOnHide->SetActive(true);
    if (!sceneObject().activeInHierarchy()) {
        // Nothing can run on an inactive object; its owner still expects one completion.
        CompleteAtOnce(show);
        return;
    }
    engine::SequenceHandle started = StartSequence(show ? ShowTweens() : HideTweens());
    // A completion raised before the first wait may have started the next sequence already:
    // that one's handle is the one to keep.
    if (run == runCount_) sequence = std::move(started);
}

// Sets the final pose without tweens. On hide, only objects marked justTurnOnOrOff are
// deactivated; the others stay active in the hidden pose. isAnimPlaying is true only until the
// completion at the end clears it, before the callback runs.
void TweenAnimDirector::CompleteAtOnce(bool show) {
    isAnimPlaying = true;
    SetObjects(show ? 1.0f : 0.0f);
    for (const auto& ref : TweenObjects) {
        engine::SceneObject* object = ref.get();
        if (!object) continue;
        const auto* config = object->GetComponent<TweenAnimConfig>();
        if (config && config->justTurnOnOrOff)
            object->SetActive(show);
        else if (show && isActivateIfDisabled)
            object->SetActive(true);
    }
    if (show)
        ShowCompleted();
    else
        HideCompleted();
}

void TweenAnimDirector::FinishWith(void (TweenAnimDirector::*completion)()) {
    // The tween may outlive this director, so the closure holds a Ref and does nothing once the
    // director is gone.
    engine::Ref<TweenAnimDirector> self(this);
    auto finish = [self, completion] {
        if (TweenAnimDirector* director = self.get()) (director->*completion)();
    };
    if (auto last = engine::Tween::Descr(finalTweenID)) {
        last->SetOnComplete(finish);
        return;
    }
    finish();
}

// Starts each object's tweens, then waits that object's delay before the next. With the default
// 0.05 s delay and 0.2 s duration, three plain objects start at 0, 0.05 and 0.1 s, and the last
// tween ends at about 0.3 s.
engine::Sequence TweenAnimDirector::ShowTweens() {
    using engine::Tween;
    isAnimPlaying = true;
    if (isResetOnShowTweens) SetObjects(0.0f);
    const glm::vec3 full(scaleFactor);
    if (TweenObjects.empty()) FinishWith(&TweenAnimDirector::ShowCompleted);
    for (std::size_t i = 0; i < TweenObjects.size(); ++i) {
        const bool last = i + 1 == TweenObjects.size();
        engine::SceneObject* object = TweenObjects[i].get();
        if (!object) {
            // A missing object in the last slot must still finish the sequence, or the owner would
            // never hear that the show ended.
            if (last) FinishWith(&TweenAnimDirector::ShowCompleted);
            continue;
        }
        if (isActivateIfDisabled) object->SetActive(true);
        const Settings s = SettingsOf(*object, true);
        if (s.justToggle) {
            object->SetActive(true);
        } else {
            if (s.fade)
                if (auto* group = object->GetComponent<engine::CanvasGroup>())
                    finalTweenID =
                        Tween::Alpha(group, 1.0f, animDuration).SetEase(engine::Ease::OutQuad).id();
            // Scale is started after fade, so its id overwrites the fade's in finalTweenID. Both
            // last animDuration, so waiting for the later one covers both.
            if (s.scale && !s.split) {
                finalTweenID = Eased(Tween::Scale(object, full, animDuration), s.curve).id();
            } else if (s.scale) {
                // A split scale grows one axis with a fixed ease and, delayDuration later, the
                // other with the chosen curve. By default the second axis starts at 0.05 s, while
                // the first still has 0.15 s to run. This inner wait ignores delayMultiplier.
                auto first = s.yFirst ? &Tween::ScaleY : &Tween::ScaleX;
                auto second = s.yFirst ? &Tween::ScaleX : &Tween::ScaleY;
                finalTweenID = first(object, scaleFactor, animDuration).SetEase(engine::Ease::OutQuad).id();
                co_await engine::WaitRealtime(delayDuration);
                // The object may have been destroyed during the wait, so the reference is checked
                // again before its raw pointer is used.
                if (TweenObjects[i])
                    finalTweenID = Eased(second(object, scaleFactor, animDuration), s.curve).id();
            }
        }
        // The completion is attached before the trailing delay, so that delay does not postpone
        // it. Toggled objects skip the delay, and the next object follows at once.
        if (last) FinishWith(&TweenAnimDirector::ShowCompleted);
        if (!s.justToggle) co_await engine::WaitRealtime(s.delay);
    }
}

engine::Sequence TweenAnimDirector::HideTweens() {
    using engine::Tween;
    isAnimPlaying = true;
    if (isResetOnHideTweens) SetObjects(1.0f);
    if (TweenObjects.empty()) FinishWith(&TweenAnimDirector::HideCompleted);
    // Testing before decrementing lets the unsigned index reach 0 and stop without wrapping: a
    // size of 3 visits 2, 1, 0. Index 0 is therefore the last object and the one that finishes the
    // sequence.
    for (std::size_t n = TweenObjects.size(); n-- > 0;) {
        engine::SceneObject* object = TweenObjects[n].get();
        if (!object) {
            if (n == 0) FinishWith(&TweenAnimDirector::HideCompleted);
            continue;
        }
        const Settings s = SettingsOf(*object, false);
        // Here the delay comes before the object and is its own, unlike in ShowTweens. The first
        // object visited has nothing to wait for, and toggles switch off immediately.
        if (n + 1 != TweenObjects.size() && !s.justToggle) {
            co_await engine::WaitRealtime(s.delay);
            // The wait may have outlived the object, so the pointer is fetched again; if index 0
            // has gone, the sequence still has to finish.
            object = TweenObjects[n].get();
            if (!object) {
                if (n == 0) FinishWith(&TweenAnimDirector::HideCompleted);
                continue;
            }
        }
        if (s.justToggle) {
            object->SetActive(false);
        } else {
            if (s.fade)
                if (auto* group = object->GetComponent<engine::CanvasGroup>())
                    finalTweenID = Tween::Alpha(group, 0.0f, animDuration).SetEase(engine::Ease::InQuad).id();
            if (s.scale && !s.split) {
                finalTweenID =
                    Eased(Tween::Scale(object, glm::vec3(0.0f, 0.0f, scaleFactor), animDuration), s.curve)
                        .id();
            } else if (s.scale) {
                // The axes run opposite to the show: what grew last shrinks first, so yFirst
                // closes X and then Y. The curve and the fixed ease swap places too, and the gap
                // is half as long, 0.025 s by default.
                auto first = s.yFirst ? &Tween::ScaleX : &Tween::ScaleY;
                auto second = s.yFirst ? &Tween::ScaleY : &Tween::ScaleX;
                finalTweenID = Eased(first(object, 0.0f, animDuration), s.curve).id();
                co_await engine::WaitRealtime(delayDuration * 0.5f);
                if (TweenObjects[n])
                    finalTweenID = second(object, 0.0f, animDuration).SetEase(engine::Ease::InQuad).id();
            }
        }
        if (n == 0) FinishWith(&TweenAnimDirector::HideCompleted);
    }
}

// The callbacks are copied before they run: one may set the director's next callback.
void TweenAnimDirector::ShowCompleted() {
    // Cleared before the callback, because a callback that starts another sequence sets the flag
    // again and that value must stand.
    isAnimPlaying = false;
    if (auto callback = onShowComplete) callback();
}

void TweenAnimDirector::HideCompleted() {
    isAnimPlaying = false;
    // The root goes off before the callback, so a callback that shows the director again can
    // switch it back on and have it stay on.
    if (mainRootToHideOnHide) mainRootToHideOnHide->SetActive(false);
    if (auto callback = onHideComplete) callback();
}

REGISTER_TYPE(TweenAnimConfig) {
    type.Field("delayMultiplier", &TweenAnimConfig::delayMultiplier);
    type.Field("tweenCanvasGroup", &TweenAnimConfig::tweenCanvasGroup);
    type.Field("tweenLocalScale", &TweenAnimConfig::tweenLocalScale);
    type.Field("useOverrideScaleUpCurve", &TweenAnimConfig::useOverrideScaleUpCurve);
    type.Field("overrideScaleUpCurve", &TweenAnimConfig::overrideScaleUpCurve);
    type.Field("useOverrideScaleDownCurve", &TweenAnimConfig::useOverrideScaleDownCurve);
    type.Field("overrideScaleDownCurve", &TweenAnimConfig::overrideScaleDownCurve);
    type.Field("splitScale", &TweenAnimConfig::splitScale);
    type.Field("splitScaleYFirst", &TweenAnimConfig::splitScaleYFirst);
    type.Field("justTurnOnOrOff", &TweenAnimConfig::justTurnOnOrOff);
}

// The two completion callbacks are not registered, so owners set them from code. The play
// operations and SetObjects can be reached by name.
REGISTER_TYPE(TweenAnimDirector) {
    using D = TweenAnimDirector;
    type.Field("TweenObjects", &D::TweenObjects);
    type.Field("animDuration", &D::animDuration);
    type.Field("delayDuration", &D::delayDuration);
    type.Field("scaleUpCurve", &D::scaleUpCurve);
    type.Field("scaleDownCurve", &D::scaleDownCurve);
    type.Field("isResetOnStart", &D::isResetOnStart);
    type.Field("isResetOnShowTweens", &D::isResetOnShowTweens);
    type.Field("isResetOnHideTweens", &D::isResetOnHideTweens);
    type.Field("isShowOnStart", &D::isShowOnStart);
    type.Field("isActivateIfDisabled", &D::isActivateIfDisabled);
    type.Field("mainRootToHideOnHide", &D::mainRootToHideOnHide);
    type.Field("scaleFactor", &D::scaleFactor);
    type.Field("finalTweenID", &D::finalTweenID);
    type.Field("isAnimPlaying", &D::isAnimPlaying);
    type.Field("TestShow", &D::TestShow);
    type.Field("TestHide", &D::TestHide);
    type.Operation("PlayShowTweens", &D::PlayShowTweens);
    type.Operation("PlayHideTweens", &D::PlayHideTweens);
    type.Operation("SetObjects", &D::SetObjects);
}
