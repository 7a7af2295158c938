#pragma once
// Per-object tuning of how a tween director brings this object in and out.

#include "engine/core/Component.h"
#include "engine/math/AnimationCurve.h"

class TweenAnimConfig : public engine::Behaviour {
public:
    float delayMultiplier = 1.0f;
    bool tweenCanvasGroup = false;
    bool tweenLocalScale = false;
    bool useOverrideScaleUpCurve = false;
    engine::AnimationCurve overrideScaleUpCurve;
    bool useOverrideScaleDownCurve = false;
    engine::AnimationCurve overrideScaleDownCurve;
    bool splitScale = false;
    bool splitScaleYFirst = false;
    bool justTurnOnOrOff = false;
};
