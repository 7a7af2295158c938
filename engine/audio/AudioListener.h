#pragma once
// The ears of the scene: 3D sources are panned and attenuated as heard from this object's
// position and rotation. The first enabled listener hears; with none, the main camera does.
// Its volume scales everything heard (2D and 3D alike): a scene's master level.

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

namespace engine {

class AudioListener final : public Behaviour {
public:
    AudioVolume volume = 1.0f;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

} // namespace engine
