/*
 * Each frame the rig is placed at a fixed offset along world x from the followed object, at a
 * fixed world height, and its rotation is left alone. With the default settings an object at (2,
 * 1, 7) puts the rig at (7, 10, 7).
 */
#include "app/activities/common/FollowRigs.h"

#include "engine/core/Log.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

void FollowRig::Update() {
    if (!followed) return;
    const glm::vec3 at = followed->transform().position();
    engine::Log::Info(engine::math::ToText(at.x));
    // The followed object's height is ignored.
    transform().SetPosition({at.x + cameraDistance, cameraHeight, at.z});
}

// The fields live in the base class, so the types differ just in their name and in the spelling of
// the followed field, which has to match the scene data.
#define REGISTER_FOLLOW_RIG(T, FIELD)                                                                        \
    REGISTER_TYPE(T) {                                                                                       \
        type.Field(FIELD, &FollowRig::followed);                                                             \
        type.Field("cameraHeight", &FollowRig::cameraHeight);                                                \
        type.Field("cameraDistance", &FollowRig::cameraDistance);                                            \
    }

REGISTER_FOLLOW_RIG(follow_player, "player")
REGISTER_FOLLOW_RIG(dance_mocap_01_follow_player, "Player")
REGISTER_FOLLOW_RIG(dance_mocap_02_follow_player, "Player")
REGISTER_FOLLOW_RIG(dance_mocap_03_follow_player, "Player")
REGISTER_FOLLOW_RIG(dance_mocap_05_follow_player, "player")
REGISTER_FOLLOW_RIG(dance_mocap_06_follow_player, "Player")
