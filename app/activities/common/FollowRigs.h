#pragma once
// Camera rigs that follow an object across the ground at a fixed height and distance. The
// scenes know the same rig under six names, whose followed-object field is spelled `player` or
// `Player`.

#include "engine/core/Component.h"

class FollowRig : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> followed;
    float cameraHeight = 10.0f;
    float cameraDistance = 5.0f;
    void Update() override;
};

class follow_player final : public FollowRig {};
class dance_mocap_01_follow_player final : public FollowRig {};
class dance_mocap_02_follow_player final : public FollowRig {};
class dance_mocap_03_follow_player final : public FollowRig {};
class dance_mocap_05_follow_player final : public FollowRig {};
class dance_mocap_06_follow_player final : public FollowRig {};
