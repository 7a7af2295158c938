#pragma once
// Small behaviours that liven the activity scenes: random pitch, camera-facing billboards,
// ripples that follow a target across the water, and a pulsing scale.

#include "engine/core/Component.h"

#include <glm/glm.hpp>

// Gives the object's audio source a random pitch on start.
class RandomAudioPitch : public engine::Behaviour {
public:
    glm::vec2 pitchRange{1.0f, 1.0f};
    void Start() override;
};

// Keeps the object turned towards the camera (the main camera unless one is set).
class MakeCameraFacing : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> TargetCamera;
    void OnEnable() override;
    void Update() override;
};

// Follows the target across the water, keeping its own height.
class PoolRippleScript : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> TargetCenter;
    void Update() override;
};

// Pulses the object's width and depth with a sine of time.
class BrambleTestToungeScaler : public engine::Behaviour {
public:
    float amplitude = 0.0f;
    float speed = 0.0f;
    void Start() override;
    void Update() override;

private:
    glm::vec3 storedScale{1.0f};
};
