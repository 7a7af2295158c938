#pragma once
// Glides this object from one object's position to another's along a curve, in real time.

#include "engine/core/Component.h"
#include "engine/math/AnimationCurve.h"

class AtomDotBlender : public engine::Behaviour {
public:
    engine::AnimationCurve DotsToButtonsCurve;
    engine::AnimationCurve DotsFromButtonsCurve;
    bool isToButtons = false;

    // Replaces a blend in progress. Both positions are read afresh every frame; a curve that
    // overshoots 1 carries the object past toObject.
    void StartBlend(engine::SceneObject* fromObject, engine::SceneObject* toObject, bool isTo,
                    float totalTime);

private:
    engine::Sequence Blend(engine::Ref<engine::SceneObject> fromObject,
                           engine::Ref<engine::SceneObject> toObject, float totalTime);

    engine::SequenceHandle blendSequence;
};
