#pragma once
// The ears of the scene: 3D sources are panned and attenuated as heard from this object's
// position and rotation. The first enabled listener hears; with none, the main camera does.

#include "engine/core/Component.h"

namespace engine {

class AudioListener final : public Behaviour {
public:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

} // namespace engine
