#pragma once
// One segment of the surf wave: after its start delay it plays the wave animation at its own
// speed and switches its particle effects on a fixed schedule, scaled by 2 - speed, until the
// wave has crashed and the segment hides itself.

#include "engine/core/Component.h"

#include <array>
#include <vector>

namespace engine {
class Animator;
}

class SurfWaveController : public engine::Behaviour {
public:
    // Seconds (before scaling by 2 - speed) at which each effect switches.
    static constexpr float kEdgeRisingMark = 0.25f;
    static constexpr float kEdgeMark = 11.0f;
    static constexpr float kMistMark = 12.0f;
    static constexpr float kLightMark = 13.0f;
    static constexpr float kCrushMark = 42.0f;
    static constexpr float kCrashedMark = 90.0f;
    static constexpr float kEndMark = 120.0f;

    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::SceneObject> MainObjectRoot;
    engine::Ref<engine::SceneObject> crushParticlesRoot;
    engine::Ref<engine::SceneObject> edgeRisingParticlesRoot;
    engine::Ref<engine::SceneObject> edgeParticlesRoot;
    std::vector<engine::Ref<engine::SceneObject>> mistRoots;
    engine::Ref<engine::SceneObject> lightParticlesMainRoot;
    engine::Ref<engine::SceneObject> lightParticlesOverrrideRoot;
    engine::Ref<engine::SceneObject> WaveGeoRoot;
    engine::SequenceHandle startWaveCo;
    engine::SequenceHandle trackWaveCo;

    void InitWave(float startDelay, float scaleAdj, float playSpeed, bool isFirst, bool isLast);

    // Seconds since the tracker started; -1 before it has.
    float trackedTime() const { return trackedTime_; }
    float playSpeed() const { return playSpeed_; }

private:
    void StartWave(float startDelay, float speed);
    // Times the drawn wave's rise and crash by the segment's marks.
    void ShapeWaveOnMarks(float speed);
    engine::Sequence StartAfterDelay(float startDelay, float speed);
    engine::Sequence TrackWave(float speed);

    float trackedTime_ = -1.0f;
    float playSpeed_ = 1.0f;
};
