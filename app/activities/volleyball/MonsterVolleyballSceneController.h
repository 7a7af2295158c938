#pragma once
// Monster volleyball by the pool: looking at the mummy makes him serve, looking at Fenna and
// Pippo makes them kiss (and, the first time, sends Grom into place with the ball), and then
// looking at Grom makes him spike the ball at the player. The ball's flight and the scene change
// belong to Grom's animation-event relay, started from his spike.

#include "engine/core/Component.h"

namespace engine {
class Animator;
}

class MonsterVolleyballSceneController : public engine::Behaviour {
public:
    static constexpr float kFennaLockTime = 3.0f;
    static constexpr float kSpriteCueDelay = 0.15f;
    static constexpr float kTurnHintSeconds = 4.0f; // real time
    // The serve's ball, timed to the mummy's serve: tossed from 0.3 s, hit at 0.8 s as his arm
    // comes over, in Grom's hands 1 s later, before the serve's 2.2 s are out.
    static constexpr float kServeTossTime = 0.3f;
    static constexpr float kServeHitTime = 0.8f;
    static constexpr float kServeFlightTime = 1.0f;
    static constexpr float kServeTossHeight = 0.5f;
    static constexpr float kServeArcHeight = 2.5f; // over the net
    static constexpr float kServeHurryTime = 0.4f; // the rest of the way once Grom spikes

    engine::Ref<engine::Animator> GromAnim;
    engine::Ref<engine::Animator> MummyAnim;
    engine::Ref<engine::Animator> FennaAndPippoAnim;
    engine::Ref<engine::SceneObject> MummyVolleyBall;
    engine::Ref<engine::SceneObject> GromVolleyball;
    engine::Ref<engine::SceneObject> Splash; // carried for the scene asset
    bool MummyTriggered = false;
    bool FennaTriggered = false;
    bool FennaLocked = false;
    bool GromTriggered = false;

    void Start() override;

    void GazeOnMummy();
    void GazeOnFenna();
    void GazeOnGrom();

private:
    void GiveGromTheBall();
    // The serve's flight (see MonsterVolleyballSceneController_Serve.cpp).
    void ServeTheBall();
    engine::Sequence FlyServeToGrom();
    // Grey for whoever cannot act on a look now (see MonsterVolleyballSceneController_Turns.cpp).
    void ShowTurns();
    // A look at Grom before his turn: who comes first says so and beckons.
    void PointToWhoComesFirst();
    void TurnTaken();
    void HideTurnHint();
    engine::Sequence EndTurnHint();
    engine::Sequence UnlockFenna();
    engine::Sequence CueVolleyballSprite();

    engine::Ref<engine::Animator> beckoned; // the player the turn hint points to
    engine::SequenceHandle turnHint;
};
