#pragma once
// Keeps an object of the VR interface facing the interface camera while its driver is shown.

#include "engine/core/Component.h"

namespace engine {
class Camera;
}

class WSUI_LookAtCamera : public engine::Behaviour {
public:
    engine::Ref<engine::Camera> UICamera;
    engine::Ref<engine::SceneObject> LookVisDriver;

    void Update() override;
    void LookAtCam();
};
