// Grom's animation-event relay: each event goes to the AR target, the deck controller or the
// relay's own VR ball flight, as the references set on it say.

#include "app/ar/GromAnimActions.h"
#include "app/activities/deck/LetsGetCruisingSceneController.h"
#include "app/ar/AR_Booklet_Target.h"
#include "app/vr/WorldSpace_UIManager.h"
#include "tests/app/ar/ArCoreTestSupport.h"

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/scene/Registry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/xr/Camera.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace {

using engine::SceneObject;

// Sends animation events to the relay by name and checks which object reacts: an AR page, the
// deck, or the relay's own ball and splash. The references set on the relay decide the route, with
// the AR target taking precedence where one is set, so tests change route by setting or resetting
// them. The plain fixture builds Grom with the relay; the VR one adds a camera, a ball and a fader
// and plays the flight through frame by frame. The string is the line logged when a cake takes
// off, so its count tells how many throws were carried out.
const std::string kGs(79, 'G');

class Grom : public ArSceneTest {
protected:
    void SetUp() override {
        ArSceneTest::SetUp();
        arCamera = SceneObject::Create("ARCamera");
        grom = SceneObject::Create("GromModel");
        gromAnim = grom->AddComponent<engine::Animator>();
        // Three entries make index 2 the last valid one, and that is the entry expected when the
        // VR ball arrives.
        gromVoice = MakeSoundGroup(grom, 3);
        relay = grom->AddComponent<GromAnimActions>();
    }

    // The template is built in memory, so no asset file is needed. Its root holds just a name, by
    // which the splash test finds the instance in the scene.
    static engine::TemplateRef SplashTemplate() {
        auto asset = std::make_shared<engine::TemplateAsset>();
        asset->name = "Splash";
        asset->root = nlohmann::json{{"name", "Splash"}};
        return engine::TemplateRef(asset);
    }
    // An AR target on its own page object, with the props the relay hands it.
    AR_Booklet_Target* MakeTarget(AR_Target which) {
        auto* target = SceneObject::Create("Target")->AddComponent<AR_Booklet_Target>();
        target->curARScene = which;
        return target;
    }
    void Event(const char* operation) {
        // The assertion fails if nothing on the object takes the operation. An ASSERT inside a
        // helper leaves the helper and not the test, so the calling test carries on after such a
        // failure.
        ASSERT_TRUE(engine::InvokeOnObject(*grom, operation, {})) << operation;
    }

    SceneObject* arCamera = nullptr;
    SceneObject* grom = nullptr;
    engine::Animator* gromAnim = nullptr;
    PlayAudioSoundGroupOnAnimCall* gromVoice = nullptr;
    GromAnimActions* relay = nullptr;
};

TEST_F(Grom, TheThrowGoesToTheFoodFightTargetBeforeTheDeck) {
    AR_Booklet_Target* food = MakeTarget(AR_Target::ZV4_FoodFight);
    SceneObject* holder = SceneObject::Create("GromProp2");
    SceneObject* cake = SceneObject::Create("Cake", holder);
    SceneObject::Create("CakeMesh", cake);
    food->GromCake = engine::Ref<SceneObject>(cake);
    auto* deck = SceneObject::Create("Deck")->AddComponent<LetsGetCruisingSceneController>();
    SceneObject* deckHands = SceneObject::Create("DeckHands");
    SceneObject* deckCake = SceneObject::Create("JuggleCake", deckHands);
    deck->JuggleCake = engine::Ref<SceneObject>(deckCake);
    SceneObject::Create("Main Camera");
    relay->GromAR = engine::Ref<AR_Booklet_Target>(food);
    relay->GetCruisingSceneController = engine::Ref<LetsGetCruisingSceneController>(deck);

    // Both references are set here, which shows the precedence: the AR cake leaves its holder
    // while the deck's stays in its hands. No frame is run in this test, so it checks launches and
    // not arrivals.
    Event("GromThrowCakeAnimAction");
    EXPECT_EQ(LogCount(kGs), 1) << "the AR cake flight started";
    EXPECT_EQ(cake->parent(), nullptr);
    EXPECT_EQ(deckCake->parent(), deckHands);

    // Without the AR target the same event falls through to the deck. The log count is cumulative,
    // so it goes from 1 to 2.
    relay->GromAR.reset();
    Event("GromThrowCakeAnimAction");
    EXPECT_TRUE(deck->cakeFlying()) << "the deck's cake flies to the main camera";
    EXPECT_EQ(deckCake->parent(), nullptr);
    EXPECT_EQ(LogCount(kGs), 2);

    relay->GetCruisingSceneController.reset();
    Event("GromThrowCakeAnimAction");
    EXPECT_EQ(LogCount(kGs), 2) << "no controller: the throw is ignored";
}

TEST_F(Grom, TheHitGoesToTheFullBookVolleyballTarget) {
    AR_Booklet_Target* volley = MakeTarget(AR_Target::ZV4_VolleyballBook);
    SceneObject* hand = SceneObject::Create("Hand");
    SceneObject* ball = SceneObject::Create("ARBall", hand);
    volley->arMonsterVolleyballData.Volleyball = engine::Ref<SceneObject>(ball);
    SceneObject* vrBall = SceneObject::Create("VRBall", hand);
    // The relay has a ball of its own too, and both hang on the same hand, so the one that leaves
    // it shows which route the hit took.
    relay->VolleyBall = engine::Ref<SceneObject>(vrBall);
    relay->arBookletTargetVolleyball = engine::Ref<AR_Booklet_Target>(volley);

    Event("FlyVolleyBallToCamera");
    EXPECT_EQ(ball->parent(), nullptr) << "the AR ball is on its way";
    EXPECT_EQ(vrBall->parent(), hand);
}

class GromVR : public Grom {
protected:
    void SetUp() override {
        Grom::SetUp();
        cameraObject = SceneObject::Create("Main Camera");
        cameraObject->SetTag(std::string(engine::Camera::kMainCameraTag));
        cameraObject->AddComponent<engine::Camera>();
        // With the ball starting at the origin, its z divided by 10 is the share of the way it has
        // flown.
        cameraObject->transform().SetPosition({0.0f, 0.0f, 10.0f});
        SceneObject* hand = SceneObject::Create("Hand");
        ball = SceneObject::Create("Volleyball", hand);
        MakeSoundGroup(ball, 1);
        relay->VolleyBall = engine::Ref<SceneObject>(ball);
        relay->GromAnim = engine::Ref<engine::Animator>(gromAnim);
        // The manager must exist under this name before relay->Start() looks for it, so it is
        // built first.
        SceneObject* managerObject = SceneObject::Create(WorldSpace_UIManager::kObjectName);
        fader = managerObject->AddComponent<engine::Image>();
        manager = managerObject->AddComponent<WorldSpace_UIManager>();
        manager->fader = engine::Ref<engine::Image>(fader);
        relay->Start(); // finds the manager by its object's name
    }

    SceneObject* cameraObject = nullptr;
    SceneObject* ball = nullptr;
    engine::Image* fader = nullptr;
    WorldSpace_UIManager* manager = nullptr;
};

TEST_F(GromVR, TheBallHitsTheCameraAtNinetyFourPercentAndTheDolphinsLoad) {
    Event("FlyVolleyBallToCamera");
    EXPECT_EQ(ball->parent(), nullptr);
    int frames = 0;
    // The limit of 200 frames keeps the loop from running forever if the ball never arrives; the
    // assertion after it then fails.
    while (ball->parent() != cameraObject && frames < 200) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(ball->parent(), cameraObject);
    // At 1/60 of the way per frame, frame 57 is the first past 0.94, at 0.95. The upper limit of
    // 0.965 leaves one and a half frames of overshoot, as arrival can be noticed just once a
    // frame.
    const float way = ball->transform().position().z / 10.0f;
    EXPECT_GE(way, 0.94f);
    EXPECT_LT(way, 0.94f + 1.5f / 60.0f);
    EXPECT_EQ(relay->UIManager.get(), manager);
    EXPECT_NEAR(fader->color.r, 0.71f, 1e-6f) << "a white-out";
    EXPECT_EQ(PlayingEntry(gromVoice), 2);

    // Counting from 1 runs one frame less than three seconds, 179 of 180 at 60 frames a second.
    // The next frame names the scene, and the one after that has the loading scene active.
    for (int i = 1; i < FramesFor(3.0f); ++i)
        Frame();
    EXPECT_EQ(GameData::NextScene, SceneName::None);
    Frame();
    EXPECT_EQ(GameData::NextScene, SceneName::ZV4_DolphinSurfing);
    Frame();
    EXPECT_EQ(ActiveScene(), "VRLoading");
}

TEST_F(GromVR, AStalledClockEndsTheFlightOnItsThousandAndSecondStep) {
    // A time scale of zero gives frames without progress, so the flight ends by its number of
    // steps and not by distance.
    engine::Time::SetTimeScale(0.0f);
    const glm::vec3 start = ball->transform().position();
    Event("FlyVolleyBallToCamera");
    for (int i = 0; i < 1001; ++i)
        Frame();
    EXPECT_EQ(ball->parent(), nullptr);
    Frame();
    EXPECT_EQ(ball->parent(), cameraObject);
    EXPECT_EQ(ball->transform().position(), start) << "arrives where it stands";
    // The scale is global and would freeze later tests if left at zero. EXPECT carries on after a
    // failure, so this line is reached even when a check above fails.
    engine::Time::SetTimeScale(1.0f);
}

TEST_F(Grom, TheSplashLandsOnTheWaterBelowItsPoint) {
    // Both rounds expect the same result from the same point. They differ in who supplies the
    // point and the template: the AR target through GromAnim and WaterSplash, or the relay through
    // GromPelvis and its own WaterSplash.
    for (bool arTarget : {true, false}) {
        SceneObject* point = SceneObject::Create("Point");
        point->transform().SetPosition({1.0f, 2.0f, 3.0f});
        AR_Booklet_Target* volley = nullptr;
        if (arTarget) {
            volley = MakeTarget(AR_Target::ZV4_VolleyballBook);
            volley->arMonsterVolleyballData.GromAnim =
                engine::Ref<engine::Animator>(point->AddComponent<engine::Animator>());
            volley->arMonsterVolleyballData.WaterSplash = SplashTemplate();
            relay->arBookletTargetVolleyball = engine::Ref<AR_Booklet_Target>(volley);
        } else {
            // The target from the first round has to be cleared, so that the relay turns to its
            // own fields.
            relay->arBookletTargetVolleyball.reset();
            relay->GromPelvis = engine::Ref<SceneObject>(point);
            relay->WaterSplash = SplashTemplate();
        }

        Event("GromWaterSplash");
        SceneObject* splash = SceneObject::Find("Splash");
        ASSERT_NE(splash, nullptr) << arTarget;
        // The splash appears unrotated at the point itself and a frame later lies at height 0 with
        // x and z kept: (1, 2, 3) becomes (1, 0, 3).
        EXPECT_EQ(splash->transform().position(), glm::vec3(1.0f, 2.0f, 3.0f)) << arTarget;
        EXPECT_NEAR(glm::angle(splash->transform().rotation()), 0.0f, 1e-6f);
        Frame();
        EXPECT_EQ(splash->transform().position(), glm::vec3(1.0f, 0.0f, 3.0f)) << arTarget;

        // The splash is looked up by name, so the first round's must be gone before the second
        // makes another. The frame at the end gives the destruction time to take effect.
        SceneObject::Destroy(splash);
        SceneObject::Destroy(point);
        if (volley) SceneObject::Destroy(&volley->sceneObject());
        Frame();
    }
}

} // namespace
