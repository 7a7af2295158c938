#pragma once
// Turns a humanoid character's head towards a target through its animator's look-at pass,
// with a weight that fades in and out over frames.

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"

class HeadTracker : public engine::Behaviour {
public:
    bool canlook = false;
    bool StartLooking = false;
    bool StopLooking = false;
    engine::Ref<engine::SceneObject> looktarget;

    void Start() override;
    void Update() override;
    void OnAnimatorIK(int layer) override;

    void StartTracking();
    void StopTracking();

    float fadevalue() const { return fadeval; }

private:
    engine::Sequence FadeIn();
    engine::Sequence FadeOut();

    engine::Ref<engine::Animator> myanimator;
    float fadeval = 0.0f;
};
