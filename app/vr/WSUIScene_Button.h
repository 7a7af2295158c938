#pragma once
// One activity button of the VR scene select: the activity's picture and a mark saying whether
// the activity comes before, is, or comes after the current one.

#include "app/ui/ButtonHelper.h"
#include "app/ui/TweenAnimDirector.h"

#include "engine/core/Component.h"
#include "engine/ui/Image.h"

#include <functional>
#include <string>

class WSUIScene_Button : public engine::Behaviour {
public:
    engine::Ref<TweenAnimDirector> TweenDirector;
    engine::Ref<engine::SceneObject> RotationRoot;
    engine::Ref<engine::SceneObject> ComfortPosRoot;
    engine::Ref<engine::SceneObject> ComfortScaleRoot;
    engine::Ref<engine::Image> SceneImage;
    engine::Ref<engine::SceneObject> RewindIcon;
    engine::Ref<engine::SceneObject> RestartIcon;
    engine::Ref<engine::SceneObject> FastForwardIcon;
    engine::Ref<ButtonHelper> buttonHelper;
    int thisSceneIndex = 0;
    bool isReady = false;
    bool disableBecauseCurrent = false;
    std::function<void(int)> onClickSceneButton;

    // currentIndex -1 (no current activity) gives every button the fast-forward mark.
    void Populate(const std::string& sceneSprite, int thisIndex, int currentIndex);
    void ButtonIsReady() { isReady = true; }
    void OnClickSceneButton();
};
