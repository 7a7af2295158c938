// Whose turn it is, shown. A player who cannot act on a look (Grom before Fenna and Pippo have
// been looked at, the mummy once he has served, Fenna and Pippo while their kiss runs) is grey
// under the gaze; a look at Grom before his turn names who comes first, in the rally's order,
// and makes that player beckon.

#include "app/activities/volleyball/MonsterVolleyballSceneController.h"

#include "app/vr/WorldSpace_UIManager.h"

#include "engine/anim/Animator.h"
#include "engine/xr/GazeHighlight.h"

namespace {

engine::GazeHighlight* HighlightOf(const engine::Ref<engine::Animator>& player) {
    return player ? player->sceneObject().GetComponent<engine::GazeHighlight>() : nullptr;
}

void SetWaiting(const engine::Ref<engine::Animator>& player, bool waiting) {
    if (engine::GazeHighlight* highlight = HighlightOf(player)) highlight->waiting = waiting;
}

} // namespace

void MonsterVolleyballSceneController::ShowTurns() {
    SetWaiting(MummyAnim, MummyTriggered);
    SetWaiting(FennaAndPippoAnim, FennaLocked);
    SetWaiting(GromAnim, GromTriggered || !FennaTriggered);
}

void MonsterVolleyballSceneController::PointToWhoComesFirst() {
    // The mummy serves first, then Fenna and Pippo send Grom into place.
    const bool mummyFirst = !MummyTriggered;
    beckoned = mummyFirst ? MummyAnim : FennaAndPippoAnim;
    if (engine::GazeHighlight* highlight = HighlightOf(beckoned)) highlight->Beckon(kTurnHintSeconds);
    if (WorldSpace_UIManager* manager = WorldSpace_UIManager::Find())
        manager->ShowVRHelp(mummyFirst ? "Look at Ozzo the mummy first!" : "Now look at Fenna and Pippo!");
    if (turnHint) StopSequence(turnHint);
    turnHint = StartSequence(EndTurnHint());
}

engine::Sequence MonsterVolleyballSceneController::EndTurnHint() {
    co_await engine::WaitRealtime(kTurnHintSeconds);
    HideTurnHint();
}

void MonsterVolleyballSceneController::TurnTaken() {
    ShowTurns();
    // The rally has moved on: what the hint said may no longer hold.
    if (!beckoned) return;
    if (turnHint) StopSequence(turnHint);
    HideTurnHint();
}

void MonsterVolleyballSceneController::HideTurnHint() {
    if (engine::GazeHighlight* highlight = HighlightOf(beckoned)) highlight->Beckon(0.0f);
    beckoned = {};
    turnHint.reset();
    if (WorldSpace_UIManager* manager = WorldSpace_UIManager::Find()) manager->HideVRHelp();
}
