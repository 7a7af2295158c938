#pragma once
// A stretch of breaking wave over its life, on the object that draws the wave shape
// (MeshShape::Wave): from the moment it is enabled it rises from the water over `riseSeconds`,
// stands curled until `crashAt`, then topples forward over its face and sinks into the water
// over `crashSeconds`, drifting `travel` units along its local x (the way the face looks) over
// the whole of it. It moves, turns and scales its own object relative to the pose it had when
// first enabled; enabled again it starts over. Times are scaled game time.

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace engine {

class WaveSurface final : public Behaviour {
public:
    float riseSeconds = 11.0f;
    float crashAt = 42.0f;
    float crashSeconds = 48.0f;
    float travel = 3.0f;

    void OnEnable() override;
    void Update() override;

    // 0 (flat) .. 1 (standing) and 0 (standing) .. 1 (crashed) at `seconds` into its life.
    float RiseAt(float seconds) const;
    float CrashAt(float seconds) const;
    float age() const { return age_; }

private:
    void Pose();

    bool hasBase_ = false;
    Vector3 basePosition_{0.0f}, baseScale_{1.0f};
    Quaternion baseRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    float age_ = 0.0f;
};

} // namespace engine
