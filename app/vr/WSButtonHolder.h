#pragma once
// Groups the parts of a world-space button for the scene: no behaviour of its own.

#include "app/ui/ButtonHelper.h"

#include "engine/core/Component.h"
#include "engine/ui/Button.h"

class WSButtonHolder : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> rotationRoot;
    engine::Ref<engine::SceneObject> posScaleRoot;
    engine::Ref<engine::Button> button;
    engine::Ref<ButtonHelper> buttonHelper;
};
