#pragma once
// Floats a UI element forward along its depth axis, bobs it there, and sinks it back on request.

#include "engine/core/Component.h"

class ARUI_FloatEffect : public engine::Behaviour {
public:
    float startZ = 0.0f;
    float endZ = -100.0f;
    float bobRange = -20.0f;
    float floatTime = 3.0f;
    float bobTime = 1.0f;
    float sinkTime = 3.0f;
    int tweenID = 0;

    void Awake() override { StartFloat(); }

    // From startZ to endZ, then BobLoop.
    void StartFloat();
    // Between endZ and endZ + bobRange, forever.
    void BobLoop();
    // Back to startZ; the bob (or float) in progress is paused and never resumes.
    void StartSink();
};
