#pragma once
// The cruising deck: looking at a character makes it act. The fishman walks off with his tray,
// Tavi fidgets, Selka turns into a bat and flies between three stops, and Grom gestures, then
// juggles a cake and a ball, and at last throws the cake at the player, which whites out the view
// and moves on to monster volleyball. Each character has its own busy flag; a gaze that comes
// while it is busy is ignored.

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/scene/Template.h"

#include <glm/glm.hpp>

class WorldSpace_UIManager;

namespace engine {
class Animator;
}

class LetsGetCruisingSceneController : public engine::Behaviour {
public:
    struct Stop {
        glm::vec3 position;
        glm::vec3 angles;
    };
    // Selka's three stops on the deck, in flight order.
    static constexpr Stop kSelkaStops[3] = {{{0.43107f, 3.405f, 75.659f}, {0.0f, 14.81f, 0.0f}},
                                            {{-16.12f, 0.071f, 93.30214f}, {0.0f, -62.741f, 0.0f}},
                                            {{18.82f, 0.05876708f, 80.73377f}, {0.0f, 90.0f, 0.0f}}};
    static constexpr const char* kBatFlights[3] = {"CruisinBatMoveToFirstStop", "CruisinBatMoveToSecondStop",
                                                   "CruisinBatMoveToThirdStop"};
    static constexpr float kFlightWaits[3] = {10.3043f, 11.6f, 9.43f};
    static constexpr float kCakeArrives = 0.9f; // of the way to the camera
    static constexpr int kMaxCakeSteps = 1001;

    engine::Ref<engine::Animator> GromAnim;
    engine::Ref<engine::Animator> PippoAnim;
    engine::Ref<engine::Animator> TaviAnim;
    engine::Ref<engine::Animator> FishmanAnim;
    engine::Ref<engine::Animator> SelkaAnim;
    engine::Ref<engine::SceneObject> GromAttachedHead;
    engine::Ref<engine::SceneObject> GromJuggleHead;
    engine::Ref<engine::SceneObject> JuggleCake; // its first child is the cake's model
    engine::Ref<engine::SceneObject> JuggleBall;
    engine::Ref<engine::SceneObject> TableCake;
    int TimesGromTriggered = 0;
    engine::Ref<engine::SceneObject> MainCameraGO;
    engine::Ref<WorldSpace_UIManager> UIManager;
    bool TaviBusy = false;
    engine::TemplateRef SmokePuffPrefab;
    engine::Ref<engine::Animator> BatSprite;
    engine::Ref<engine::SceneObject> SparkleTrailRoot;
    int SelkaPosition = 0;
    bool SelkaBusy = false;
    bool FishmanBusy = false;
    bool GromBusy = false;
    bool GromIsJuggling = false;
    engine::Ref<engine::AudioSource> CaptainLirGreetingAudioSource;

    void Start() override;

    // Gaze bindings.
    void FishManTriggered();
    void TaviTriggered();
    void SelkaTriggered();
    void GromTriggerJuggling();
    void GromGazetriggeredAnimAction();
    void GromGazetriggeredAnimAction(engine::SceneObject* GOTarget); // the target is not used
    // Grom's throw, through his animation-event relay.
    void StartFlyCakeToCamera(engine::SceneObject* ThrowTarget);
    // Pippo jumps into the juggle; started from the animation assets, if at all.
    void PippoLinkthenLerpToPosition();

    bool cakeFlying() const { return cakeFlight_.running(); }

private:
    engine::Sequence Greeting();
    engine::Sequence ClearTaviBusy();
    engine::Sequence SelkaFlight();
    engine::Sequence JuggleProps();
    engine::Sequence ClearGromBusyAfterGesture();
    engine::Sequence CakeFlight(engine::Ref<engine::SceneObject> target);
    engine::Sequence PippoLerp();
    void SmokePuff(const glm::vec3& point, float size);

    engine::SequenceHandle cakeFlight_;
};
