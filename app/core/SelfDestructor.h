#pragma once
// Removes its own object after a delay; placed on short-lived effects.

#include "engine/core/Component.h"

class SelfDestructor : public engine::Behaviour {
public:
    float SelfDestructionTime = 2.5f;
    bool isDestoryOnStart = true;
    engine::SequenceHandle selfDestructCo;

    void Start() override;
    void StartCountdown();

private:
    engine::Sequence Countdown();
};
