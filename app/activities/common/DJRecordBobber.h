#pragma once
// A floating record of the DJ battle (also the fetch game's frisbee): bobs up and down and
// sways its heading around where it was enabled; while its song plays it flies to the playing
// position, faces down and spins its rotator joint.

#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

class DJRecordBobber : public engine::Behaviour {
public:
    float amplitude = 0.0f;
    float rotationAmplitude = 0.0f;
    float speed = 0.0f;
    float rotationSpeed = 0.0f;
    float bobCenterHeight = 0.0f;
    float bobCenterYaw = 0.0f;
    glm::vec3 bobTargetPosition{0.0f};
    glm::vec3 bobTargetRotation{0.0f}; // Euler degrees: pitch and roll kept, yaw swayed
    float randomOffsetToSpeed = 0.2f;
    bool PlayingRecord = false;
    glm::vec3 PlayingRecordPos{0.0f, -10.75f, 0.95f};
    engine::Ref<engine::SceneObject> RotatorJoint;
    glm::quat InitialRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool lastPlayingRecord = false;
    float MinimumBobHeight = 0.4f;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void LateUpdate() override;
};
