/*
 * Sends each animation event to the AR target or deck controller set for it, or handles the event
 * itself when the target is empty. The code's own part is a ball flight and a water splash, both
 * run as sequences over several frames. Objects are held by reference and tested again after a
 * wait, since they may be gone by then. The ball flight ends by loading another scene, so a flight
 * that breaks off early also skips that load.
 */
#include "app/ar/GromAnimActions.h"

#include "app/activities/common/ActivityParts.h"
#include "app/activities/deck/LetsGetCruisingSceneController.h"
#include "app/ar/ARSceneDirector.h"
#include "app/ar/AR_Booklet_Target.h"
#include "app/core/GameData.h"
#include "app/core/PlayAudioSoundGroupOnAnimCall.h"
#include "app/vr/WorldSpace_UIManager.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/scene/Registry.h"
#include "engine/xr/Camera.h"

#include <glm/glm.hpp>

#include <string>

namespace {

constexpr float kBallArrives = 0.94f; // of the way to the camera
// Counted in frames, as the bound for a flight whose progress does not grow.
constexpr int kMaxFlightSteps = 1000;

// An empty object, or one without a sound group, simply stays silent.
void PlayEntry(engine::SceneObject* object, int entry) {
    if (!object) return;
    if (auto* group = object->GetComponent<PlayAudioSoundGroupOnAnimCall>())
        group->PlayCharAudioEevent(entry);
}

} // namespace

void GromAnimActions::Start() {
    UIManager = activity::FindUIManager();
    for (engine::Component* found :
         engine::World::Current().FindComponents(engine::TypeOf<ARSceneDirector>(), false)) {
        // The first one found is kept; with none in the world the reference stays empty.
        arSceneDirector = engine::Ref<ARSceneDirector>(static_cast<ARSceneDirector*>(found));
        break;
    }
}

void GromAnimActions::GromThrowCakeAnimAction() {
    // The AR target comes first: when both references are set, the deck controller is not called.
    // With neither set, the event is dropped.
    if (AR_Booklet_Target* foodFight = GromAR.get()) {
        foodFight->GromThrowCakeAnimAction(engine::SceneObject::Find("ARCamera"));
    } else if (LetsGetCruisingSceneController* deck = GetCruisingSceneController.get()) {
        deck->StartFlyCakeToCamera(engine::SceneObject::Find("Main Camera"));
    }
}

void GromAnimActions::FlyVolleyBallToCamera() {
    if (AR_Booklet_Target* volleyball = arBookletTargetVolleyball.get())
        volleyball->StartFlyVolleyBallToCamera();
    else
        StartFlyVolleyBallToCamera();
}

void GromAnimActions::StartFlyVolleyBallToCamera() {
    engine::Camera* camera = engine::Camera::main();
    if (!camera || !VolleyBall) return; // nothing to fly, or nowhere to fly to
    StartSequence(FlyVolleyBallToCameraVR(engine::Ref<engine::SceneObject>(&camera->sceneObject())));
}

engine::Sequence GromAnimActions::FlyVolleyBallToCameraVR(engine::Ref<engine::SceneObject> cameraObject) {
    engine::Log::Info(std::string(79, 'G'));
    // Detached first, so that a moving parent no longer carries the ball while the flight sets its
    // position.
    VolleyBall->SetParent(nullptr, true);
    co_await engine::NextFrame();

    // Either object may have gone during the frame waited. Ending here also leaves out the fade
    // and the scene load.
    if (!VolleyBall || !cameraObject) co_return;
    PlayEntry(VolleyBall.get(), 0);
    if (engine::SceneObject* sprite = engine::SceneObject::Find("VolleyballSprite"))
        if (auto* spriteAnim = sprite->GetComponent<engine::Animator>()) spriteAnim->Play("VolleyballScream");
    const glm::vec3 start = VolleyBall->transform().position();
    // Start and end are read once, so the ball flies to where the camera was at launch and does
    // not follow it.
    const glm::vec3 end = cameraObject->transform().position();
    float progress = 0.0f;
    // Progress is a share of the way, not a distance. At 1.0 the flight takes about 0.94 seconds
    // however far the camera is: at 60 frames per second each step adds 1/60, and the 57th step
    // reaches 0.95.
    const float speed = 1.0f;
    int count = 0;
    while (true) {
        // Tested on every round, because the ball can vanish during the frame wait below.
        if (!VolleyBall) co_return;
        const int before = count;
        engine::Transform& ball = VolleyBall->transform();
        ball.LookAt(end, glm::vec3(0.0f, 0.0f, 1.0f));
        progress += speed * engine::Time::deltaTime();
        ball.SetPosition(glm::mix(start, end, progress));
        ++count;
        // `before` is the count from before this step, so a flight that makes no progress breaks
        // off in step 1002, when `before` is 1001.
        if (before > kMaxFlightSteps) break; // a stalled clock still ends the flight
        co_await engine::NextFrame();
        // Tested after the frame wait, so the last position is held for a frame before the ball is
        // attached to the camera.
        if (progress >= kBallArrives) break;
    }

    // From here the ball moves with the camera. If the camera has gone, the ball stays where it is
    // and the rest still runs.
    if (VolleyBall && cameraObject) VolleyBall->SetParent(cameraObject.get(), true);
    if (GromAnim) PlayEntry(&GromAnim->sceneObject(), 2);
    activity::FadeOutView(UIManager.get(), true);
    // Leaves three seconds between the start of the fade and the scene change.
    co_await engine::Wait(3.0f);
    GameData::LoadSceneWithLoadingBar(SceneName::ZV4_DolphinSurfing);
}

void GromAnimActions::GromWaterSplash() {
    if (AR_Booklet_Target* volleyball = arBookletTargetVolleyball.get()) {
        const ARMonsterVolleyballData& data = volleyball->arMonsterVolleyballData;
        // An AR target without its animator gives no splash at all; the relay's own GromPelvis is
        // not used in its place.
        if (data.GromAnim)
            StartSequence(
                WaterSplashAt(data.WaterSplash, data.GromAnim->sceneObject().transform().position()));
    } else if (GromPelvis) {
        StartSequence(WaterSplashAt(WaterSplash, GromPelvis->transform().position()));
    }
}

engine::Sequence GromAnimActions::WaterSplashAt(engine::TemplateRef splash, glm::vec3 point) {
    if (!splash) co_return;
    // The quaternion takes w first, so these four numbers mean no rotation.
    engine::Ref<engine::SceneObject> copy(
        engine::Instantiate(splash, point, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)));
    // The copy spends one frame at the given point before it is lowered, and is tested again
    // afterwards in case it has gone.
    co_await engine::NextFrame();
    // Down onto the water surface.
    if (copy) {
        // Only the height changes: a copy at (2, 1.5, 4) ends at (2, 0, 4). The water is thus
        // taken to lie at world height zero.
        const glm::vec3 at = copy->transform().position();
        copy->transform().SetPosition(glm::vec3(at.x, 0.0f, at.z));
    }
}

REGISTER_TYPE(GromAnimActions) {
    using G = GromAnimActions;
    // Names the scene that FlyVolleyBallToCameraVR loads at its end; the two must be changed
    // together.
    LoadsSceneWithLoadingBar(type, SceneName::ZV4_DolphinSurfing);
    type.Field("GromAR", &G::GromAR);
    type.Field("GetCruisingSceneController", &G::GetCruisingSceneController);
    type.Field("arBookletTargetVolleyball", &G::arBookletTargetVolleyball);
    type.Field("VolleyBall", &G::VolleyBall);
    type.Field("WaterSplash", &G::WaterSplash);
    type.Property("UIManager", [](const G& g) { return g.UIManager; }); // found on start
    type.Field("arSceneDirector", &G::arSceneDirector);
    type.Field("GromAnim", &G::GromAnim);
    type.Field("GromPelvis", &G::GromPelvis);
    type.Operation("GromThrowCakeAnimAction", &G::GromThrowCakeAnimAction);
    type.Operation("FlyVolleyBallToCamera", &G::FlyVolleyBallToCamera);
    type.Operation("GromWaterSplash", &G::GromWaterSplash);
    type.Operation("StartFlyVolleyBallToCamera", &G::StartFlyVolleyBallToCamera);
}
