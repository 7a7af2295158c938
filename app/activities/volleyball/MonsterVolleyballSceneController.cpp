#include "app/activities/volleyball/MonsterVolleyballSceneController.h"

#include "app/activities/common/ActivityParts.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/scene/Registry.h"

void MonsterVolleyballSceneController::Start() {
    activity::ExpectCharacter(*this, GromAnim.get(), "GromAnim", false);
    activity::ExpectCharacter(*this, MummyAnim.get(), "MummyAnim", false);
    activity::ExpectCharacter(*this, FennaAndPippoAnim.get(), "FennaAndPippoAnim", false);
    if (GromVolleyball) GromVolleyball->SetActive(false);
    if (MummyVolleyBall) MummyVolleyBall->SetActive(true);
    ShowTurns();
}

void MonsterVolleyballSceneController::GazeOnMummy() {
    if (MummyTriggered) return;
    engine::Log::Info("MUMMY TRIGGERED");
    // Grom's controller holds the serve too: he follows the ball from the same cue, unless he
    // has spiked already; the spike's clip carries the ball's flight and must play out.
    if (MummyAnim) MummyAnim->Play("OzzoVBallServe", -1, 0.0f);
    if (GromAnim && !GromTriggered) GromAnim->Play("OzzoVBallServe", -1, 0.0f);
    if (MummyVolleyBall) MummyVolleyBall->SetActive(false);
    GiveGromTheBall();
    ServeTheBall();
    MummyTriggered = true;
    TurnTaken();
}

void MonsterVolleyballSceneController::GazeOnFenna() {
    if (FennaLocked) return;
    engine::Log::Info("FENNA TRIGGERED");
    if (FennaAndPippoAnim) FennaAndPippoAnim->CrossFade("Kiss", 0.1f, -1, 0.0f);
    if (!FennaTriggered) {
        if (GromAnim) {
            GromAnim->Play("GromHitVBallToPlayerHold");
            engine::Transform& grom = GromAnim->sceneObject().transform();
            grom.SetPosition(glm::vec3(-4.28f, -1.573f, -123.2f));
            grom.SetEulerAngles(glm::vec3(0.0f, -40.2f, 0.0f));
        }
        // He goes into place with the ball in his hands, served or not: it is the ball he spikes.
        GiveGromTheBall();
        FennaTriggered = true;
        if (MummyAnim) MummyAnim->Play("OzzoInPoolIdle");
    }
    FennaLocked = true;
    StartSequence(UnlockFenna());
    TurnTaken();
}

void MonsterVolleyballSceneController::GiveGromTheBall() {
    if (GromVolleyball) GromVolleyball->SetActive(true);
}

engine::Sequence MonsterVolleyballSceneController::UnlockFenna() {
    co_await engine::Wait(kFennaLockTime);
    FennaLocked = false;
    ShowTurns();
}

void MonsterVolleyballSceneController::GazeOnGrom() {
    if (GromTriggered) return;
    if (!FennaTriggered) {
        PointToWhoComesFirst();
        return;
    }
    engine::Log::Info("GROM TRIGGERED");
    if (GromAnim) GromAnim->CrossFade("GromHitVBallToPlayerEnd", 0.1f);
    GromTriggered = true;
    TurnTaken();
    StartSequence(CueVolleyballSprite());
}

engine::Sequence MonsterVolleyballSceneController::CueVolleyballSprite() {
    co_await engine::Wait(kSpriteCueDelay);
    // Looked up after the wait, so the object needs to exist by then and not at the moment of the
    // look.
    engine::SceneObject* sprite = engine::SceneObject::Find("VolleyballSprite");
    if (!activity::Expect(*this, sprite != nullptr, "no object VolleyballSprite to cue")) co_return;
    if (auto* animator = sprite->GetComponent<engine::Animator>()) animator->SetBool("GromThrowCake", true);
}

REGISTER_TYPE(MonsterVolleyballSceneController) {
    using C = MonsterVolleyballSceneController;
    type.Field("GromAnim", &C::GromAnim);
    type.Field("MummyAnim", &C::MummyAnim);
    type.Field("FennaAndPippoAnim", &C::FennaAndPippoAnim);
    type.Field("MummyVolleyBall", &C::MummyVolleyBall);
    type.Field("GromVolleyball", &C::GromVolleyball);
    type.Field("Splash", &C::Splash);
    type.Field("MummyTriggered", &C::MummyTriggered);
    type.Field("FennaTriggered", &C::FennaTriggered);
    type.Field("FennaLocked", &C::FennaLocked);
    type.Field("GromTriggered", &C::GromTriggered);
    type.Operation("GazeOnMummy", &C::GazeOnMummy);
    type.Operation("GazeOnFenna", &C::GazeOnFenna);
    type.Operation("GazeOnGrom", &C::GazeOnGrom);
}
