// Monster volleyball: the serve once on both animators, the kiss every 3 s with Grom moved only
// the first time, Grom's spike only after Fenna, and the served ball's way into Grom's hands.

#include "app/activities/volleyball/MonsterVolleyballSceneController.h"
#include "tests/app/activities/JourneyTestSupport.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace {

using engine::Ref;
using engine::SceneObject;

// Every test drives the controller by calling the gaze methods directly, then reads the outcome
// from animator states, the active flags of the two balls, and log counts. The log counts prove
// that a repeated gaze was ignored, because the state alone would look the same.
class VolleyballTest : public JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        grom = MakeCharacter("Grom", "Volley_Grom");
        mummy = MakeCharacter("Mummy", "Volley_Mummy");
        fenna = MakeCharacter("FennaAndPippo", "Volley_FennaPippo");
        // The sprite is not handed to the controller below, yet the last test expects its
        // GromThrowCake flag to be set.
        sprite = MakeCharacter("VolleyballSprite", "Volley_Sprite");
        mummyBall = SceneObject::Create("MummyBall");
        gromBall = SceneObject::Create("GromBall");
        game = SceneObject::Create("Controller")->AddComponent<MonsterVolleyballSceneController>();
        game->GromAnim = Ref<engine::Animator>(grom);
        game->MummyAnim = Ref<engine::Animator>(mummy);
        game->FennaAndPippoAnim = Ref<engine::Animator>(fenna);
        game->MummyVolleyBall = Ref<SceneObject>(mummyBall);
        game->GromVolleyball = Ref<SceneObject>(gromBall);
        // One frame lets the new component start. The first test relies on it, since it finds
        // Grom's ball already hidden before any gaze.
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
    // Half a second moves the serve clip on, so a restart by the second gaze would drop the
    // normalized time back to about 0 and fail the 0.1 check.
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
    // Angles are compared in the 0 to 360 range, so a turn of -40.2 degrees is expected as 319.8.
    EXPECT_NEAR(grom->sceneObject().transform().eulerAngles().y, 360.0f - 40.2f, 1e-2f);

    Seconds(1.0f);
    game->GazeOnFenna();
    EXPECT_EQ(LogCount("FENNA TRIGGERED"), 1) << "locked for 3 s";
    // Grom goes to a marker position, so a second placement by the next kiss would overwrite it
    // and be noticed.
    grom->sceneObject().transform().SetPosition({1.0f, 0.0f, 0.0f});
    // With the second already elapsed this makes 3 s plus one frame, which puts the check just
    // past the end of the lock.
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
    // The cue is delayed: it is still unset right after the spike begins and has to arrive within
    // 0.15 s.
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

// The served ball flies high over the net without a jump and comes to rest in Grom's hands by
// the serve's end, wherever Fenna sends him on the way, and sooner when he spikes on the way;
// once the spike's flight takes it out of his hands, the serve leaves it where it is.
struct ServeCase {
    const char* name;
    float fennaAt; // seconds into the serve; negative: never
    float spikeAt;
    float takenAt;
};

class VolleyballServeTest : public VolleyballTest, public ::testing::WithParamInterface<ServeCase> {};

TEST_P(VolleyballServeTest, TheServedBallFliesIntoGromsHands) {
    const ServeCase& c = GetParam();
    grom->sceneObject().transform().SetPosition({-6.0f, -1.573f, -127.0f});
    SceneObject* hands = SceneObject::Create("Hands");
    hands->SetParent(&grom->sceneObject(), false);
    hands->transform().SetLocalPosition({0.6f, 2.6f, 0.3f});
    gromBall->SetParent(hands, false);
    mummyBall->transform().SetPosition({5.0f, 2.4f, -128.0f});

    game->GazeOnMummy();
    Frame();
    glm::vec3 was = gromBall->transform().position();
    EXPECT_LT(glm::distance(was, mummyBall->transform().position()), 0.01f)
        << "it starts in the mummy's hands";
    float highest = 0.0f, longestStep = 0.0f;
    bool taken = false, spiked = false;
    glm::vec3 takenAt(0.0f);
    const float landsBy =
        c.spikeAt >= 0.0f ? c.spikeAt + MonsterVolleyballSceneController::kServeHurryTime + kFrame : 2.0f;
    for (float t = kFrame; t < 2.2f; t += kFrame) {
        if (c.fennaAt >= 0.0f && t >= c.fennaAt && !game->FennaTriggered) game->GazeOnFenna();
        if (c.spikeAt >= 0.0f && t >= c.spikeAt && !spiked) {
            game->GazeOnGrom();
            spiked = true;
        }
        if (c.takenAt >= 0.0f && t >= c.takenAt && !taken) {
            gromBall->SetParent(nullptr, true);
            taken = true;
            takenAt = gromBall->transform().position();
        }
        Frame();
        const glm::vec3 now = gromBall->transform().position();
        highest = std::max(highest, now.y);
        longestStep = std::max(longestStep, glm::distance(now, was));
        was = now;
        if (!taken && t >= landsBy) {
            ASSERT_EQ(gromBall->transform().localPosition(), glm::vec3(0.0f))
                << "still on the way at " << t << " s";
        }
    }
    EXPECT_GT(highest, 2.4f + 1.5f) << "it flew in an arc over the net";
    EXPECT_LT(longestStep, 0.8f) << "no jump on the way";
    if (taken) {
        EXPECT_EQ(gromBall->transform().position(), takenAt);
    } else {
        EXPECT_EQ(gromBall->transform().localPosition(), glm::vec3(0.0f));
        EXPECT_EQ(gromBall->transform().localRotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
}

INSTANTIATE_TEST_SUITE_P(Serve, VolleyballServeTest,
                         ::testing::Values(ServeCase{"Untouched", -1.0f, -1.0f, -1.0f},
                                           ServeCase{"GromSentToHisSpotOnTheWay", 1.2f, -1.0f, -1.0f},
                                           ServeCase{"SpikedOnTheWay", 0.1f, 1.0f, -1.0f},
                                           ServeCase{"SpikedBeforeTheHit", 0.1f, 0.5f, -1.0f},
                                           ServeCase{"TakenForTheSpikeOnTheWay", 0.1f, -1.0f, 1.2f}),
                         [](const ::testing::TestParamInfo<ServeCase>& info) { return info.param.name; });

} // namespace
