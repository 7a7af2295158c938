#pragma once
// On Grom's animated model: relays his animation events (throwing the cake, hitting the
// volleyball, splashing into the water) to whoever owns the scene. The references set in the
// scene asset decide where an event goes: an AR target in the AR scene, the deck controller in
// the deck scene, or the relay's own ball flight in the VR volleyball scene.

#include "engine/core/Component.h"
#include "engine/scene/Template.h"

class AR_Booklet_Target;
class ARSceneDirector;
class LetsGetCruisingSceneController;
class WorldSpace_UIManager;

namespace engine {
class Animator;
}

class GromAnimActions : public engine::Behaviour {
public:
    // AR scene.
    engine::Ref<AR_Booklet_Target> GromAR;                    // the food-fight target
    engine::Ref<AR_Booklet_Target> arBookletTargetVolleyball; // the full-book volleyball target
    engine::Ref<ARSceneDirector> arSceneDirector;             // found on start, may be none

    // VR scenes; in the AR scene they stay empty.
    engine::Ref<LetsGetCruisingSceneController> GetCruisingSceneController;
    engine::Ref<engine::SceneObject> VolleyBall; // carries a sound group
    engine::TemplateRef WaterSplash;
    engine::Ref<WorldSpace_UIManager> UIManager; // found on "WSUI_ZV4_UI_Manager"
    engine::Ref<engine::Animator> GromAnim;      // its object carries a sound group
    engine::Ref<engine::SceneObject> GromPelvis;

    void Start() override;

    // Animation events.
    void GromThrowCakeAnimAction();
    void FlyVolleyBallToCamera();
    void GromWaterSplash();

    // The VR volleyball flight toward the main camera.
    void StartFlyVolleyBallToCamera();

private:
    engine::Sequence FlyVolleyBallToCameraVR(engine::Ref<engine::SceneObject> cameraObject);
    engine::Sequence WaterSplashAt(engine::TemplateRef splash, glm::vec3 point);
};
