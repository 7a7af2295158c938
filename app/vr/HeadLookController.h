#pragma once
// Bends chains of bones towards a target after the animation has posed them: each chain turns
// a limited share of the way, with a dead zone, limits and smoothing, spread evenly over its
// bones. Chosen joints can keep their child pointing where the animation put it.

#include "engine/core/Component.h"
#include "engine/core/Sequence.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <vector>

class BendingSegment {
public:
    engine::Ref<engine::SceneObject> firstTransform;
    engine::Ref<engine::SceneObject> lastTransform;
    float thresholdAngleDifference = 0.0f;
    float bendingMultiplier = 0.6f;
    float maxAngleDifference = 30.0f;
    float maxBendingAngle = 80.0f;
    float responsiveness = 5.0f;
    float angleH = 0.0f;
    float angleV = 0.0f;
    glm::vec3 dirUp{0.0f};
    glm::vec3 referenceLookDir{0.0f};
    glm::vec3 referenceUpDir{0.0f};
    int chainLength = 0;
    std::vector<glm::quat> origRotations;
};

class NonAffectedJoints {
public:
    engine::Ref<engine::SceneObject> joint;
    float effect = 0.0f;
};

class HeadLookController : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> rootNode;
    std::vector<BendingSegment> segments;
    std::vector<NonAffectedJoints> nonAffectedJoints;
    glm::vec3 headLookVector{0.0f, 0.0f, 1.0f};
    glm::vec3 headUpVector{0.0f, 1.0f, 0.0f};
    glm::vec3 target{0.0f};
    engine::Ref<engine::SceneObject> LookAtTargtObject;
    float effect = 1.0f;
    bool overrideAnimation = false;
    bool DrawDebugRays = false;
    bool HeadtrackingEnabled = true;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    void EnableHeadTracking();
    void DisableHeadTracking();

    // Signed angle in degrees from dirA to dirB about axis, both taken in the plane normal to it.
    static float AngleAroundAxis(glm::vec3 dirA, glm::vec3 dirB, glm::vec3 axis);
    // The bend a chain aims for, given the angle a to the target.
    static float BendGoal(float a, const BendingSegment& segment);

private:
    engine::Sequence FadeEffectIn();
    engine::Sequence FadeEffectOut();
    void Bend(BendingSegment& segment, float dt);
    // What a bend changed, so the next frame's bend starts from the unbent pose.
    void RememberUnbent(engine::SceneObject* bone);
    void RememberBent();
    void RestoreUnbent();

    float effectStored = 1.0f;
    struct BentBone {
        engine::Ref<engine::SceneObject> bone;
        glm::quat unbent;
        glm::quat bent;
    };
    std::vector<BentBone> bent_;
};
