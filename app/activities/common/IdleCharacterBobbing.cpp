/*
 * An endless sequence picks one of four motions, plays it on targetObj over a random time, pauses
 * and picks again. All four share one frame loop: the chosen motion gets its own curve and the
 * other channels get nullCurve, so no branch per motion is needed when the pose is written. Update
 * handles a separate one-time request to take over the sprite's pose.
 */
#include "app/activities/common/IdleCharacterBobbing.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

#include <algorithm>
#include <cmath>

namespace math = engine::math;

void IdleCharacterBobbing::Start() {
    StartIdle();
}

void IdleCharacterBobbing::StartIdle() {
    // Two running loops would both write the same transform, so the old one is stopped first.
    if (idleSequence) StopSequence(idleSequence);
    idleSequence = StartSequence(Idle());
}

void IdleCharacterBobbing::Update() {
    if (!makeAssignment) return;
    // Cleared before the sprite is checked, so a request without a sprite is used up as well.
    makeAssignment = false;
    if (!spriteTargetObj) return;
    engine::Transform& sprite = spriteTargetObj->transform();
    transform().SetPosition(sprite.position());
    transform().SetRotation(sprite.rotation());
    if (targetObj) spriteTargetObj->SetParent(targetObj.get(), true);
}

engine::Sequence IdleCharacterBobbing::Idle() {
    while (true) {
        // Gives 0 squash, 1 stroll, 2 left lean or 3 right lean, the same order as the allowed
        // array. The limit of 3.99 keeps the index below 4; a draw of 2.7 gives 2.
        const int motion = static_cast<int>(std::floor(engine::Random::Range(0.0f, 3.99f)));
        const float strength = engine::Random::Range(intensityRange.x, intensityRange.y);
        const float length = engine::Random::Range(playTimeRange.x, playTimeRange.y);
        const bool allowed[] = {doJelloSquash, doStroll, doLeftLean, doRightLean};
        // The four pointers are set before the frame loop, which evaluates them without a null
        // check.
        heightCurve = motion == 0 ? &jelloScaleZ : &nullCurve;
        strollXCurve = motion == 1 ? &strollPosX : &nullCurve;
        strollYCurve = motion == 1 ? &strollPosZ : &nullCurve;
        leanCurve = motion >= 2 ? &leanRot : &nullCurve;
        float progress = allowed[motion] ? 0.0f : 1.0f; // a switched-off motion still costs its pause
        float elapsed = 0.0f;

        while (progress < 1.0f) {
            elapsed += engine::Time::deltaTime();
            // A length of zero or less jumps straight to the end pose instead of dividing by zero.
            progress = length > 0.0f ? std::clamp(elapsed / length, 0.0f, 1.0f) : 1.0f;
            // With jelloScaleMax.z at 0.8, a curve value of 1 and a strength of 0.5, h is 0.9 and
            // the width and depth become 1.1. Unclamped blending lets a curve or strength above 1
            // overshoot.
            const float h =
                math::LerpUnclamped(1.0f, jelloScaleMax.z, heightCurve->Evaluate(progress) * strength);
            const float x =
                math::LerpUnclamped(0.0f, StrollPosMax.x, strollXCurve->Evaluate(progress) * strength);
            const float y =
                math::LerpUnclamped(0.0f, StrollPosMax.y, strollYCurve->Evaluate(progress) * strength);
            float a = math::LerpUnclamped(0.0f, LeanRotMax.z, leanCurve->Evaluate(progress) * strength);
            if (motion == 3) a = -a;
            if (engine::SceneObject* target = targetObj.get()) {
                // Height h, width and depth 2 - h: the volume stays about the same.
                target->transform().SetLocalScale({2.0f - h, h, 2.0f - h});
                target->transform().SetLocalPosition({x, y, 0.0f});
                target->transform().SetLocalRotation(math::Euler(0.0f, 0.0f, a));
            }
            co_await engine::NextFrame();
        }
        co_await engine::Wait(engine::Random::Range(pauseRange.x, pauseRange.y));
    }
}

REGISTER_TYPE(IdleCharacterBobbing) {
    using B = IdleCharacterBobbing;
    type.Field("targetObj", &B::targetObj);
    type.Field("doJelloSquash", &B::doJelloSquash);
    type.Field("doStroll", &B::doStroll);
    type.Field("doLeftLean", &B::doLeftLean);
    type.Field("doRightLean", &B::doRightLean);
    type.Field("pauseRange", &B::pauseRange);
    type.Field("intensityRange", &B::intensityRange);
    type.Field("playTimeRange", &B::playTimeRange);
    type.Field("jelloScaleMax", &B::jelloScaleMax);
    type.Field("StrollPosMax", &B::StrollPosMax);
    type.Field("LeanRotMax", &B::LeanRotMax);
    type.Field("nullCurve", &B::nullCurve);
    type.Field("jelloScaleZ", &B::jelloScaleZ);
    type.Field("strollPosX", &B::strollPosX);
    type.Field("strollPosZ", &B::strollPosZ);
    type.Field("leanRot", &B::leanRot);
    type.Field("spriteTargetObj", &B::spriteTargetObj);
    type.Field("makeAssignment", &B::makeAssignment);
    type.Operation("StartIdle", &B::StartIdle);
}
