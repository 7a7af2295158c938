#include "app/vr/HeadLookController.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

#include <algorithm>
#include <cmath>

namespace math = engine::math;

namespace {

// Zero counts as positive, so the result is never 0 and cannot cancel a product.
float Sign(float value) {
    return value < 0.0f ? -1.0f : 1.0f;
}

// A bone without a parent gets the identity rotation, which makes its parent space the same as
// world space.
glm::quat WorldRotationOfParent(engine::Transform& bone) {
    engine::Transform* parent = bone.parent();
    return parent ? parent->rotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// The first child's direction from the joint; zero without children.
glm::vec3 ChildDirection(engine::SceneObject& joint) {
    if (joint.children().empty()) return glm::vec3(0.0f);
    return joint.children().front()->transform().position() - joint.transform().position();
}

} // namespace

// Taking out the part along the axis leaves two directions in one plane, and the side their cross
// product falls on gives the sign. About +Y, going from +Z to +X gives +90.
float HeadLookController::AngleAroundAxis(glm::vec3 dirA, glm::vec3 dirB, glm::vec3 axis) {
    dirA -= math::Project(dirA, axis);
    dirB -= math::Project(dirB, axis);
    const float angle = math::Angle(dirA, dirB);
    return glm::dot(axis, glm::cross(dirA, dirB)) < 0.0f ? -angle : angle;
}

// With the default settings an angle of 50 gives max(30, 20) = 30, and 100 gives max(60, 70) = 70,
// because the chain may lag the target by at most 30. At 120 the goal of 90 is clamped to 80.
float HeadLookController::BendGoal(float a, const BendingSegment& s) {
    const float outside = std::max(0.0f, std::abs(a) - s.thresholdAngleDifference) * Sign(a);
    // Inside the dead zone the first term is 0, so with a threshold of 10 an angle of 5 gives no
    // bend. A negative multiplier turns the chain away from the target.
    float goal =
        std::max(std::abs(outside) * std::abs(s.bendingMultiplier), std::abs(a) - s.maxAngleDifference) *
        Sign(a) * Sign(s.bendingMultiplier);
    return std::clamp(goal, -s.maxBendingAngle, s.maxBendingAngle);
}

void HeadLookController::OnEnable() {
    if (!rootNode) rootNode = engine::Ref<engine::SceneObject>(&sceneObject());
    HeadtrackingEnabled = true;
    const glm::quat root = rootNode->transform().rotation();
    for (BendingSegment& s : segments) {
        if (!s.firstTransform || !s.lastTransform) continue;
        // The look and up vectors go from root space to world space and then into the space of the
        // first bone's parent, so the reference follows that parent as it moves.
        const glm::quat toParent = glm::inverse(WorldRotationOfParent(s.firstTransform->transform()));
        s.referenceLookDir = toParent * root * glm::normalize(headLookVector);
        s.referenceUpDir = toParent * root * glm::normalize(headUpVector);
        s.angleH = s.angleV = 0.0f;
        s.dirUp = s.referenceUpDir;

        // Counts from the last bone up to the first, both included: one bone used as both gives 1,
        // a parent and its child give 2. If the first bone is not an ancestor, the walk ends at
        // the top of the hierarchy.
        s.chainLength = 1;
        for (engine::Transform* t = &s.lastTransform->transform();
             t != &s.firstTransform->transform() && t->parent(); t = t->parent())
            ++s.chainLength;
        s.origRotations.assign(static_cast<std::size_t>(s.chainLength), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        // The last bone goes in the last slot and the top of the chain in slot 0. Bend restores
        // them in the same order.
        engine::Transform* t = &s.lastTransform->transform();
        for (int i = s.chainLength - 1; i >= 0 && t; --i, t = t->parent())
            s.origRotations[static_cast<std::size_t>(i)] = t->localRotation();
    }
}

void HeadLookController::OnDisable() {
    RestoreUnbent();
}

void HeadLookController::Start() {
    // The fades overwrite effect itself, so the set weight is kept here for FadeEffectIn to climb
    // back to.
    effectStored = effect;
}

// Unbent before the animation step, so an animator sees the pose it left and poses from it.
void HeadLookController::Update() {
    if (engine::Time::deltaTime() != 0.0f) RestoreUnbent();
}

// A bone still holding last frame's bend was not posed again since (an animator poses only the
// parts its clips name): it goes back to its unbent rotation, so bends never add up.
void HeadLookController::RestoreUnbent() {
    for (const BentBone& b : bent_)
        if (b.bone && b.bone->transform().localRotation() == b.bent)
            b.bone->transform().SetLocalRotation(b.unbent);
    bent_.clear();
}

void HeadLookController::RememberUnbent(engine::SceneObject* bone) {
    for (const BentBone& b : bent_)
        if (b.bone.get() == bone) return;
    const glm::quat rotation = bone->transform().localRotation();
    bent_.push_back({engine::Ref<engine::SceneObject>(bone), rotation, rotation});
}

void HeadLookController::RememberBent() {
    for (BentBone& b : bent_)
        if (b.bone) b.bent = b.bone->transform().localRotation();
}

void HeadLookController::LateUpdate() {
    const float dt = engine::Time::deltaTime();
    if (dt == 0.0f) return; // paused: the pose stays as it is
    RestoreUnbent();
    if (!HeadtrackingEnabled || effect == 0.0f) return;
    if (LookAtTargtObject) target = LookAtTargtObject->transform().position();

    for (BendingSegment& s : segments) {
        if (!s.firstTransform || !s.lastTransform || s.chainLength <= 0) continue;
        engine::Transform* t = &s.lastTransform->transform();
        for (int i = 0; i < s.chainLength && t; ++i, t = t->parent())
            RememberUnbent(&t->sceneObject());
    }
    for (const NonAffectedJoints& j : nonAffectedJoints)
        if (j.joint) RememberUnbent(j.joint.get());

    std::vector<glm::vec3> oldDirections;
    oldDirections.reserve(nonAffectedJoints.size());
    for (const NonAffectedJoints& j : nonAffectedJoints)
        oldDirections.push_back(j.joint ? ChildDirection(*j.joint) : glm::vec3(0.0f));

    for (BendingSegment& s : segments)
        if (s.firstTransform && s.lastTransform && s.chainLength > 0) Bend(s, dt);

    for (std::size_t i = 0; i < nonAffectedJoints.size(); ++i) {
        const NonAffectedJoints& j = nonAffectedJoints[i];
        if (!j.joint) continue;
        const glm::vec3 newDirection = ChildDirection(*j.joint);
        const glm::vec3 combined = math::Slerp(oldDirections[i], newDirection, j.effect);
        engine::Transform& joint = j.joint->transform();
        joint.SetRotation(math::FromToRotation(newDirection, combined) * joint.rotation());
    }
    RememberBent();
}

void HeadLookController::Bend(BendingSegment& s, float dt) {
    engine::Transform& last = s.lastTransform->transform();
    // Starting from the recorded rotations keeps the turn from piling up frame after frame where
    // no animation poses the bones again.
    if (overrideAnimation) {
        engine::Transform* t = &last;
        for (int i = s.chainLength - 1; i >= 0 && t; --i, t = t->parent())
            t->SetLocalRotation(s.origRotations[static_cast<std::size_t>(i)]);
    }
    const glm::quat parent = WorldRotationOfParent(s.firstTransform->transform());
    const glm::quat toParent = glm::inverse(parent);

    const glm::vec3 toTarget = target - last.position();
    if (glm::length(toTarget) < 1e-6f) return; // no direction to turn to
    const glm::vec3 goal = toParent * glm::normalize(toTarget);
    // The goal is split into a turn about the up axis and a tilt from that level direction. With
    // up +Y and look +Z, a target above gives a negative v.
    const float h = AngleAroundAxis(s.referenceLookDir, goal, s.referenceUpDir);
    const float v = AngleAroundAxis(goal - math::Project(goal, s.referenceUpDir), goal,
                                    glm::cross(s.referenceUpDir, goal));
    // Closes part of the gap each frame. With a responsiveness of 5 at 60 frames a second that is
    // 5/60, about 8 percent.
    s.angleH = math::Lerp(s.angleH, BendGoal(h, s), dt * s.responsiveness);
    s.angleV = math::Lerp(s.angleV, BendGoal(v, s), dt * s.responsiveness);

    const glm::vec3 right = glm::cross(s.referenceUpDir, s.referenceLookDir);
    glm::vec3 look =
        math::AngleAxis(s.angleH, s.referenceUpDir) * math::AngleAxis(s.angleV, right) * s.referenceLookDir;
    glm::vec3 upGoal = s.referenceUpDir;
    math::OrthoNormalize(look, upGoal);
    // The up direction has its own fixed smoothing rate. The blend can leave it off square to the
    // look direction, so it is squared again below, using a copy so that look itself stays as it
    // is.
    s.dirUp = math::Slerp(s.dirUp, upGoal, dt * 5.0f);
    glm::vec3 lookCopy = look;
    math::OrthoNormalize(lookCopy, s.dirUp);

    // The world-space turn from the reference frame to the smoothed one. The parent's rotation is
    // in both factors, so the result can be applied to world rotations.
    const glm::quat turn = (parent * math::LookRotation(look, s.dirUp)) *
                           glm::inverse(parent * math::LookRotation(s.referenceLookDir, s.referenceUpDir));
    // Each bone takes an equal share and carries the bones below it, so the shares add up. A turn
    // of 60 over 3 bones at full effect is 20 each, and the last bone ends up turned by 60.
    const glm::quat share =
        math::Slerp(glm::quat(1.0f, 0.0f, 0.0f, 0.0f), turn, effect / static_cast<float>(s.chainLength));
    engine::Transform* t = &last;
    for (int i = 0; i < s.chainLength && t; ++i, t = t->parent())
        t->SetRotation(share * t->rotation());
}

void HeadLookController::EnableHeadTracking() {
    StartSequence(FadeEffectIn());
}
void HeadLookController::DisableHeadTracking() {
    StartSequence(FadeEffectOut());
}

engine::Sequence HeadLookController::FadeEffectIn() {
    while (effect < effectStored) {
        // The weight moves by 10 a second, so a full fade takes about a tenth of a second. The
        // assignment after the loop removes the overshoot.
        effect += 10.0f * engine::Time::deltaTime();
        co_await engine::NextFrame();
    }
    effect = effectStored;
}

engine::Sequence HeadLookController::FadeEffectOut() {
    while (effect > 0.0f) {
        effect -= 10.0f * engine::Time::deltaTime();
        co_await engine::NextFrame();
    }
    effect = 0.0f;
}

// origRotations has no entry, as OnEnable fills it again from the bones.
REGISTER_TYPE(BendingSegment) {
    type.Field("firstTransform", &BendingSegment::firstTransform);
    type.Field("lastTransform", &BendingSegment::lastTransform);
    type.Field("thresholdAngleDifference", &BendingSegment::thresholdAngleDifference);
    type.Field("bendingMultiplier", &BendingSegment::bendingMultiplier);
    type.Field("maxAngleDifference", &BendingSegment::maxAngleDifference);
    type.Field("maxBendingAngle", &BendingSegment::maxBendingAngle);
    type.Field("responsiveness", &BendingSegment::responsiveness);
    type.Field("angleH", &BendingSegment::angleH);
    type.Field("angleV", &BendingSegment::angleV);
    type.Field("dirUp", &BendingSegment::dirUp);
    type.Field("referenceLookDir", &BendingSegment::referenceLookDir);
    type.Field("referenceUpDir", &BendingSegment::referenceUpDir);
    type.Field("chainLength", &BendingSegment::chainLength);
}

REGISTER_TYPE(NonAffectedJoints) {
    type.Field("joint", &NonAffectedJoints::joint);
    type.Field("effect", &NonAffectedJoints::effect);
}

REGISTER_TYPE(HeadLookController) {
    using H = HeadLookController;
    type.Field("rootNode", &H::rootNode);
    type.Field("segments", &H::segments);
    type.Field("nonAffectedJoints", &H::nonAffectedJoints);
    type.Field("headLookVector", &H::headLookVector);
    type.Field("headUpVector", &H::headUpVector);
    type.Field("target", &H::target);
    type.Field("LookAtTargtObject", &H::LookAtTargtObject);
    type.Field("effect", &H::effect);
    type.Field("overrideAnimation", &H::overrideAnimation);
    type.Field("DrawDebugRays", &H::DrawDebugRays); // kept for the assets: nothing draws debug rays
    type.Field("HeadtrackingEnabled", &H::HeadtrackingEnabled);
    type.Property("enabled", [](const H& h) { return h.enabled(); });
    type.Operation("EnableHeadTracking", &H::EnableHeadTracking);
    type.Operation("DisableHeadTracking", &H::DisableHeadTracking);
}
