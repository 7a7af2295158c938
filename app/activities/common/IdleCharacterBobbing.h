#pragma once
// Idle life for flat (sprite) characters: now and then a squash, a stroll or a lean, each shaped
// by a curve and scaled by a random strength, with random pauses between.

#include "engine/core/Component.h"
#include "engine/math/AnimationCurve.h"

#include <glm/glm.hpp>

class IdleCharacterBobbing : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> targetObj;
    bool doJelloSquash = true;
    bool doStroll = true;
    bool doLeftLean = true;
    bool doRightLean = true;
    glm::vec2 pauseRange{0.0f};
    glm::vec2 intensityRange{0.0f};
    glm::vec2 playTimeRange{0.0f};
    glm::vec3 jelloScaleMax{0.0f};
    glm::vec3 StrollPosMax{0.0f};
    glm::vec3 LeanRotMax{0.0f};
    engine::AnimationCurve nullCurve;
    engine::AnimationCurve jelloScaleZ;
    engine::AnimationCurve strollPosX;
    engine::AnimationCurve strollPosZ;
    engine::AnimationCurve leanRot;
    engine::Ref<engine::SceneObject> spriteTargetObj;
    bool makeAssignment = false;

    void Start() override;
    void Update() override;

    void StartIdle();

private:
    engine::Sequence Idle();

    const engine::AnimationCurve* heightCurve = nullptr;
    const engine::AnimationCurve* strollXCurve = nullptr;
    const engine::AnimationCurve* strollYCurve = nullptr;
    const engine::AnimationCurve* leanCurve = nullptr;
    engine::SequenceHandle idleSequence;
};
