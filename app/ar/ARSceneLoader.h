#pragma once
// The scene behind the catalogue's AR entry: replaces itself with the AR book scene.

#include "engine/core/Component.h"

class ARSceneLoader : public engine::Behaviour {
public:
    static constexpr const char* kBookScene = "ARBook";

    void Start() override;
};
