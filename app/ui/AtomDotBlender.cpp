/*
 * Runs one sequence per blend that places this object between two others until its progress
 * reaches 1. StartBlend sets isToButtons before it starts the sequence, because Blend reads that
 * flag at each step to choose the curve.
 */
#include "app/ui/AtomDotBlender.h"

#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

void AtomDotBlender::StartBlend(engine::SceneObject* fromObject, engine::SceneObject* toObject, bool isTo,
                                float totalTime) {
    if (blendSequence) StopSequence(blendSequence);
    blendSequence.reset();
    isToButtons = isTo;
    blendSequence = StartSequence(Blend(engine::Ref<engine::SceneObject>(fromObject),
                                        engine::Ref<engine::SceneObject>(toObject), totalTime));
}

engine::Sequence AtomDotBlender::Blend(engine::Ref<engine::SceneObject> fromObject,
                                       engine::Ref<engine::SceneObject> toObject, float totalTime) {
    float p = 0.0f;
    // Progress moves before the first placement: with 0.1 s frames and a totalTime of 0.5, the
    // first step evaluates the curve at 0.2. The step that reaches 1 still places the object.
    while (p < 1.0f) {
        // A blend of no length (or a negative one) arrives at once rather than dividing by zero.
        p = totalTime > 0.0f ? engine::math::Clamp01(p + engine::Time::unscaledDeltaTime() / totalTime)
                             : 1.0f;
        // Tested at each step, since either end may go away between frames; this object then stays
        // where it was.
        if (!fromObject || !toObject) co_return;
        const float c = isToButtons ? DotsToButtonsCurve.Evaluate(p) : DotsFromButtonsCurve.Evaluate(p);
        transform().SetPosition(engine::math::LerpUnclamped(fromObject->transform().position(),
                                                            toObject->transform().position(), c));
        co_await engine::NextFrame();
    }
}

REGISTER_TYPE(AtomDotBlender) {
    type.Field("DotsToButtonsCurve", &AtomDotBlender::DotsToButtonsCurve);
    type.Field("DotsFromButtonsCurve", &AtomDotBlender::DotsFromButtonsCurve);
    type.Field("isToButtons", &AtomDotBlender::isToButtons);
}
