#pragma once
// Kicks deck chairs and loose props that enter its trigger volume up into the air, spinning.

#include "engine/core/Component.h"

class BrambleTestLauncher : public engine::Behaviour {
public:
    void OnTriggerEnter(engine::Collider& other) override;
};
