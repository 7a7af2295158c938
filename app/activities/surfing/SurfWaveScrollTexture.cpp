/*
 * Two small per-update movers: one scrolls a material's main texture, the other slides its object
 * down local z and adds a SelfDestructor that is given its lifetime.
 */
#include "app/activities/surfing/SurfWaveScrollTexture.h"

#include "app/core/SelfDestructor.h"

#include "engine/fx/Material.h"
#include "engine/fx/Renderer.h"
#include "engine/scene/Registry.h"

void SurfWaveScrollTexture::Update() {
    // The step is a fixed thirtieth of the speed per update: a speed of 3 adds 0.1 each time.
    currOffset += ScrollSpeed / 30.0f;
    if (SurfWaveMeshRenderer) SurfWaveMeshRenderer->material().SetMainTextureOffset(currOffset);
}

void WaveMover::Start() {
    auto* destructor = sceneObject().AddComponent<SelfDestructor>();
    destructor->SelfDestructionTime = kLifetime;
}

void WaveMover::Update() {
    const float z = transform().localPosition().z;
    // Writes x and y as zero on each update, so a sideways offset set elsewhere does not last.
    transform().SetLocalPosition(glm::vec3(0.0f, 0.0f, z - moveSpeed / 30.0f));
}

REGISTER_TYPE(SurfWaveScrollTexture) {
    using S = SurfWaveScrollTexture;
    type.Field("SurfWaveMeshRenderer", &S::SurfWaveMeshRenderer);
    type.Field("ScrollSpeed", &S::ScrollSpeed);
    type.Field("currOffset", &S::currOffset);
}

REGISTER_TYPE(WaveMover) {
    type.Field("moveSpeed", &WaveMover::moveSpeed);
}
