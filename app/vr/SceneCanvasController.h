#pragma once
// A small world-space panel of shortcuts some activity scenes place in view (leave VR, another
// activity, choose a seat). It is in view only while the look-down menu is closed; its buttons
// take it out, then open the menu straight onto the matching sub-screen or change the scene.

#include "app/ui/TweenAnimDirector.h"

#include "engine/core/Component.h"

class WorldSpace_UIManager;

class SceneCanvasController : public engine::Behaviour {
public:
    engine::Ref<TweenAnimDirector> TweenDirector;
    engine::Ref<WorldSpace_UIManager> WSUI_Manager;
    bool isSceneCanvasEnabled = false;

    void Update() override;
    void OnClickExitButton();
    void OnClickSceneSelectButton();
    void OnClickChooseSeatButton();

    bool IsReady() const { return isReady; }
    bool IsOpening() const { return isOpening; }

private:
    void BringIn();
    void TakeOut();
    // The panel goes out, then `then` runs if it was still ready when it went.
    void HideThen(void (SceneCanvasController::*then)());
    void ExitCallback();
    void SceneSelectCallback();
    void ChooseSeatCallback();

    bool isReady = false;
    bool isOpening = false;
};
