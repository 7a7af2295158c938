#pragma once
// Brings a list of objects in one after another (fade and/or scale) and takes them out again in
// reverse order, reporting the end of each sequence exactly once.

#include "engine/core/Component.h"
#include "engine/math/AnimationCurve.h"

#include <cstdint>
#include <functional>
#include <vector>

class TweenAnimDirector : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::SceneObject>> TweenObjects;
    float animDuration = 0.2f;
    float delayDuration = 0.05f;
    engine::AnimationCurve scaleUpCurve;
    engine::AnimationCurve scaleDownCurve;
    bool isResetOnStart = true;
    bool isResetOnShowTweens = true;
    bool isResetOnHideTweens = false;
    bool isShowOnStart = false;
    bool isActivateIfDisabled = false;
    engine::Ref<engine::SceneObject> mainRootToHideOnHide;
    float scaleFactor = 1.0f;
    std::function<void()> onShowComplete;
    std::function<void()> onHideComplete;
    int finalTweenID = 0;
    bool isAnimPlaying = false;
    bool TestShow = false;
    bool TestHide = false;

    void Start() override;
    void Update() override;

    // 0 puts every object in the hidden pose, 1 in the shown pose.
    void SetObjects(float value);
    void PlayShowTweens();
    void PlayHideTweens();

private:
    struct Settings {
        bool fade = false, scale = false, justToggle = false, split = false, yFirst = false;
        float delay = 0.0f;
        const engine::AnimationCurve* curve = nullptr;
    };
    Settings SettingsOf(engine::SceneObject& object, bool show) const;
    void Play(bool show);
    // An inactive director cannot run a sequence: it poses the objects as the sequence would
    // have left them and completes in the same call.
    void CompleteAtOnce(bool show);
    engine::Sequence ShowTweens();
    engine::Sequence HideTweens();
    // Attaches the completion to the last tween, or raises it now when that tween has ended or
    // none was started, so that every sequence completes exactly once.
    void FinishWith(void (TweenAnimDirector::*completion)());
    void ShowCompleted();
    void HideCompleted();

    engine::SequenceHandle sequence;
    std::uint64_t runCount_ = 0; // counts sequences asked for, to spot one started from inside another
};
