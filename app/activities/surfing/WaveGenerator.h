#pragma once
// Builds the surf wave: a holder with a row of segments 2.4 units apart, whose start delay,
// height and animation speed follow curves along the row.

#include "engine/core/Component.h"
#include "engine/math/AnimationCurve.h"
#include "engine/scene/Template.h"

#include <glm/glm.hpp>

#include <vector>

class SurfWaveController;

class WaveGenerator : public engine::Behaviour {
public:
    static constexpr float kSegmentSpacing = 2.4f;

    engine::TemplateRef WaveHolderTemplate;
    engine::TemplateRef SurfWaveTemplate;
    int numSegments = 0;
    glm::vec2 startDelayRange{0.0f, 0.0f};
    glm::vec2 scaleRange{1.0f, 1.0f};
    glm::vec2 playSpeedRange{1.0f, 1.0f};
    engine::AnimationCurve startDelayCurve;
    engine::AnimationCurve scaleCurve;
    engine::AnimationCurve playSpeedCurve;
    std::vector<engine::Ref<SurfWaveController>> waveSegs;
    bool TEST = false;

    void Update() override;

    void CreateWave(int segments);

    // The holder of the last wave built; null before the first.
    engine::SceneObject* waveHolder() const { return waveHolder_.get(); }

    // Start delay, height factor and speed of segment i of n.
    struct Segment {
        float startDelay;
        float scale;
        float playSpeed;
        bool isFirst;
        bool isLast;
    };
    Segment SegmentAt(int i, int n) const;

private:
    engine::Ref<engine::SceneObject> waveHolder_;
};
