#pragma once
// A styled button showing an activity's picture and whether that activity lies before, at or
// after the current one (the column menu's scene picker).

#include "app/ui/ButtonHelper.h"

#include <string>

class SceneButtonHelper : public ButtonHelper {
public:
    engine::Ref<engine::Image> SceneImage;
    engine::Ref<engine::Image> PrevIcon;
    engine::Ref<engine::Image> NextIcon;
    engine::Ref<engine::Image> CurrentIcon;

    void Populate(const std::string& sceneSprite, int sceneIndex, int currentSceneIndex);
};
