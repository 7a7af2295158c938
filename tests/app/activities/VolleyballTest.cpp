// Monster volleyball: the serve once on both animators, the kiss every 3 s with Grom moved only
// the first time, and Grom's spike only after Fenna.

#include "app/activities/volleyball/MonsterVolleyballSceneController.h"
#include "tests/app/activities/JourneyTestSupport.h"

#include <glm/glm.hpp>

namespace {

using engine::Ref;
using engine::SceneObject;

class VolleyballTest : public JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        grom = MakeCharacter("Grom", "Volley_Grom");
        mummy = MakeCharacter("Mummy", "Volley_Mummy");
        fenna = MakeCharacter("FennaAndPippo", "Volley_FennaPippo");
        sprite = MakeCharacter("VolleyballSprite", "Volley_Sprite");
        mummyBall = SceneObject::Create("MummyBall");
        gromBall = SceneObject::Create("GromBall");
        game = SceneObject::Create("Controller")->AddComponent<MonsterVolleyballSceneController>();
        game->GromAnim = Ref<engine::Animator>(grom);
        game->MummyAnim = Ref<engine::Animator>(mummy);
        game->FennaAndPippoAnim = Ref<engine::Animator>(fenna);
        game->MummyVolleyBall = Ref<SceneObject>(mummyBall);
        game->GromVolleyball = Ref<SceneObject>(gromBall);
        Frame();
    }
    engine::Animator *grom, *mummy, *fenna, *sprite;
    SceneObject *mummyBall, *gromBall;
    MonsterVolleyballSceneController* game = nullptr;
};

TEST_F(VolleyballTest, TheMummyServesOnceOnBothAnimators) {
    EXPECT_FALSE(gromBall->activeSelf());
    EXPECT_TRUE(mummyBall->activeSelf());
    game->GazeOnMummy();
    EXPECT_EQ(State(mummy), "OzzoVBallServe");
    EXPECT_EQ(State(grom), "OzzoVBallServe");
    EXPECT_FALSE(mummyBall->activeSelf());
    EXPECT_TRUE(gromBall->activeSelf());
    Seconds(0.5f);
    game->GazeOnMummy();
    EXPECT_EQ(LogCount("MUMMY TRIGGERED"), 1);
    EXPECT_GT(mummy->GetCurrentStateNormalizedTime(0), 0.1f) << "not restarted";
}

TEST_F(VolleyballTest, GromBeforeFennaDoesNothing) {
    game->GazeOnGrom();
    EXPECT_FALSE(game->GromTriggered);
    EXPECT_EQ(LogCount("GROM TRIGGERED"), 0);
    EXPECT_EQ(State(grom), "GromPoolIdle");
}

TEST_F(VolleyballTest, TheKissRepeatsEveryThreeSecondsAndMovesGromOnlyTheFirstTime) {
    game->GazeOnFenna();
    EXPECT_EQ(Heading(fenna), "Kiss");
    EXPECT_EQ(State(grom), "GromHitVBallToPlayerHold");
    EXPECT_EQ(State(mummy), "OzzoInPoolIdle");
    const glm::vec3 placed = grom->sceneObject().transform().position();
    EXPECT_NEAR(placed.x, -4.28f, 1e-4f);
    EXPECT_NEAR(placed.z, -123.2f, 1e-3f);
    EXPECT_NEAR(grom->sceneObject().transform().eulerAngles().y, 360.0f - 40.2f, 1e-2f);

    Seconds(1.0f);
    game->GazeOnFenna();
    EXPECT_EQ(LogCount("FENNA TRIGGERED"), 1) << "locked for 3 s";
    grom->sceneObject().transform().SetPosition({1.0f, 0.0f, 0.0f});
    Seconds(2.0f + kFrame);
    EXPECT_FALSE(game->FennaLocked);
    game->GazeOnFenna();
    EXPECT_EQ(LogCount("FENNA TRIGGERED"), 2);
    EXPECT_EQ(grom->sceneObject().transform().position(), glm::vec3(1.0f, 0.0f, 0.0f)) << "Grom stays";
}

TEST_F(VolleyballTest, GromSpikesOnceAfterFennaAndCuesTheSprite) {
    game->GazeOnFenna();
    game->GazeOnGrom();
    EXPECT_TRUE(game->GromTriggered);
    EXPECT_EQ(Heading(grom), "GromHitVBallToPlayerEnd");
    EXPECT_FALSE(sprite->GetBool("GromThrowCake"));
    Seconds(0.15f);
    EXPECT_TRUE(sprite->GetBool("GromThrowCake"));
    game->GazeOnGrom();
    EXPECT_EQ(LogCount("GROM TRIGGERED"), 1);
}

TEST_F(VolleyballTest, AServeAfterTheSpikeLeavesGromsAnimatorToTheSpike) {
    game->GazeOnFenna();
    game->GazeOnGrom();
    Seconds(0.3f);
    game->GazeOnMummy();
    EXPECT_EQ(State(mummy), "OzzoVBallServe") << "the mummy still serves";
    EXPECT_EQ(Heading(grom), "GromHitVBallToPlayerEnd");
    Seconds(0.5f);
    // Grom here has no relay, so the flight event shows as one unheard event.
    EXPECT_EQ(LogCount("event 'FlyVolleyBallToCamera'"), 1) << "the spike's flight event fired";
}

TEST_F(VolleyballTest, GromSpikesAVisibleBallWithoutTheServe) {
    game->GazeOnFenna();
    EXPECT_TRUE(gromBall->activeSelf()) << "he goes into place with the ball";
    game->GazeOnGrom();
    Seconds(0.15f);
    EXPECT_TRUE(gromBall->activeSelf());
    EXPECT_EQ(LogCount("no object VolleyballSprite"), 0);
}

} // namespace
