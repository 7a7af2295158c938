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
