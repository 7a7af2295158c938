// The fireworks finale: the port and starboard cycle, one firework per character at a time,
// one reaction per firework, the rocket displays, the music fade and the closing speech.

#include "app/activities/fireworks/FireworksSceneController.h"
#include "app/activities/fireworks/VR_Fireworks_Looper.h"
#include "tests/app/activities/JourneyTestSupport.h"

#include "engine/scene/Template.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace {

using engine::Ref;
using engine::SceneObject;

// A firework that removes itself after `life` seconds.
engine::TemplateRef Firework(const std::string& name, float life) {
    // The template is built in code, so each test picks its own lifetime without an asset file. It
    // is stored inactive, which leaves it to the launcher to switch the copy on.
    auto asset = std::make_shared<engine::TemplateAsset>();
    asset->name = name;
    asset->root = nlohmann::json{
        {"name", name},
        {"active", false},
        {"components", {{{"type", "SelfDestructor"}, {"fields", {{"SelfDestructionTime", life}}}}}}};
    return engine::TemplateRef(asset);
}

// Sets up a looper with two ship sides and one character, Grom. The rocket for the sides lives 100
// s, longer than a cycle, so when one disappears it was the looper that cleared it. Grom's lives 2
// s, so its own removal can be watched. The other characters are left without templates for the
// missing-template test, and times in the tests count from the frame run at the end of SetUp.
class LooperTest : public JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        port = SceneObject::Create("Port");
        starboard = SceneObject::Create("Starboard");
        gromPoint = SceneObject::Create("GromSpawn");
        looper = SceneObject::Create("Looper")->AddComponent<VR_Fireworks_Looper>();
        looper->Firework_Prefab = Firework("Rocket", 100.0f);
        looper->Port_SpawnPoint = Ref<SceneObject>(port);
        looper->Starboard_SpawnPoint = Ref<SceneObject>(starboard);
        looper->GromFirework_Prefab = Firework("GromRocket", 2.0f);
        looper->GromFirework_SpawnPoint = Ref<SceneObject>(gromPoint);
        Frame(); // start: the first cycle begins
    }
    SceneObject *port, *starboard, *gromPoint;
    VR_Fireworks_Looper* looper = nullptr;
};

TEST_F(LooperTest, PortAtFourStarboardAtSevenAndEachReplacedAMinuteLater) {
    // The launch is due at frame 240. This stops at 239, and the single frame after it must bring
    // the rocket.
    Seconds(4.0f - kFrame);
    EXPECT_EQ(port->childCount(), 0u);
    Frame();
    ASSERT_EQ(port->childCount(), 1u);
    EXPECT_TRUE(port->child(0)->activeSelf());
    EXPECT_EQ(port->child(0)->transform().localPosition(), glm::vec3(0.0f));
    Seconds(3.0f - kFrame);
    EXPECT_EQ(starboard->childCount(), 0u);
    Frame();
    EXPECT_EQ(starboard->childCount(), 1u);
    // Kept for comparing addresses only: the rocket it points to is gone by the time the next one
    // is launched.
    const SceneObject* firstPort = port->child(0);

    // 7 s have passed, so this lands one frame after 62 s. A new cycle clears port at its
    // beginning, starboard 3 s later, and launches port again after 4 s, at 66 s. The launch count
    // is then 3: port, starboard, port.
    Seconds(55.0f + kFrame); // 62 s: the next cycle clears the port side
    EXPECT_EQ(port->childCount(), 0u);
    EXPECT_EQ(starboard->childCount(), 1u);
    Seconds(3.0f);
    EXPECT_EQ(starboard->childCount(), 0u);
    Seconds(1.0f);
    ASSERT_EQ(port->childCount(), 1u);
    EXPECT_NE(port->child(0), firstPort);
    EXPECT_EQ(looper->launches(), 3);
}

TEST_F(LooperTest, TwoQuickGazesLaunchOneFireworkAndItsRemovalReArms) {
    looper->TriggerFireworkGrom();
    // No frame runs between the two calls, so the first firework must already block the second
    // within the same frame.
    looper->TriggerFireworkGrom();
    EXPECT_EQ(gromPoint->childCount(), 1u);
    Seconds(0.5f);
    looper->TriggerFireworkGrom();
    EXPECT_EQ(gromPoint->childCount(), 1u);
    // 2.5 s after the launch, the firework's own 2 s are over. The looper is given no signal by
    // the test, so the next gaze works only because the old firework has gone.
    Seconds(2.0f);
    EXPECT_EQ(gromPoint->childCount(), 0u) << "the firework removed itself";
    looper->TriggerFireworkGrom();
    EXPECT_EQ(gromPoint->childCount(), 1u);
}

TEST_F(LooperTest, AMissingTemplateIsReportedOnceAndTheRestGoesOn) {
    looper->TriggerFireworkVorn(); // neither template nor spawn point
    looper->TriggerFireworkVorn();
    EXPECT_EQ(LogCount("Vorn firework template is not set"), 1);
    // With a spawn point but no template, the report must still name the template.
    looper->SelkaFirework_SpawnPoint = Ref<SceneObject>(SceneObject::Create("SelkaSpawn"));
    looper->TriggerFireworkSelka();
    EXPECT_EQ(LogCount("Selka firework template is not set"), 1);
    // Emptied before the first launch at 4 s. Running 66 s covers one cycle and the opening of the
    // next up to its port launch, yet the report must appear once.
    looper->Firework_Prefab = {};
    Seconds(62.0f + 4.0f);
    EXPECT_EQ(LogCount("Port firework template is not set"), 1);
    looper->TriggerFireworkGrom();
    EXPECT_EQ(gromPoint->childCount(), 1u) << "the other characters still fire";
}

TEST_F(LooperTest, RestartingTheCycleKeepsOneRunning) {
    Seconds(4.0f);
    // The first rocket is up at this moment. Had the old cycle kept running, its starboard launch
    // at 7 s would bring the count to 3 by the end, so a count of 2 shows it was stopped.
    looper->StartFireworksLoop();
    Seconds(4.0f);
    EXPECT_EQ(port->childCount(), 1u) << "the restart cleared the old one and launched anew";
    EXPECT_EQ(looper->launches(), 2);
}

class ReactionTest : public JourneyTest {};

// The reaction is held back by a flag that goes up on the first trigger and comes down once the
// spawner has no firework left. One of the two characters stays unset, and the other must react
// all the same.
TEST_F(ReactionTest, CharactersReactOncePerFirework) {
    engine::Animator* vorn = MakeCharacter("Vorn", "Fireworks_Watcher");
    SceneObject* spawner = SceneObject::Create("Spawner");
    auto* react = SceneObject::Create("Watchers")->AddComponent<PlayCharAnimFireworks>();
    react->Char01 = Ref<engine::Animator>(vorn); // Char02 unset
    react->fireworkSpawner = Ref<SceneObject>(spawner);
    Frame();
    SceneObject* firework = SceneObject::Create("Firework", spawner);
    react->TriggerWatchFireworksReact();
    EXPECT_EQ(Heading(vorn), "WatchFireworksReact");
    EXPECT_TRUE(react->AlreadyFired);
    // Long enough for the reaction to play out and return to idle, so a second reaction would show
    // as a change of state.
    Seconds(3.0f);
    EXPECT_EQ(State(vorn), "WatchFireworksIdle");
    react->TriggerWatchFireworksReact();
    EXPECT_EQ(State(vorn), "WatchFireworksIdle") << "the same firework: no second reaction";
    SceneObject::Destroy(firework);
    // Two frames give the destroyed firework time to leave the spawner and the watcher time to
    // notice that it is empty.
    Frame();
    Frame();
    EXPECT_FALSE(react->AlreadyFired);
    SceneObject::Create("Firework2", spawner);
    react->TriggerWatchFireworksReact();
    EXPECT_EQ(Heading(vorn), "WatchFireworksReact");
}

using RocketTest = JourneyTest;

TEST_F(RocketTest, RocketsClimbToTheirBurstsInTheSameTimeAtAnyFrameRate) {
    struct Case {
        const char* firework;
        float burstHeight;
    };
    // The watchers a character's firework calls when it starts.
    SceneObject* reactions = SceneObject::Create("Reactions", SceneObject::Create("FireworksContent"));
    SceneObject::Create("GromWatchers", reactions)->AddComponent<PlayCharAnimFireworks>();
    for (const Case& c : {Case{"Fireworks_Rocket", 10.0f}, Case{"Fireworks_GromFirework", 6.0f}}) {
        SCOPED_TRACE(c.firework);
        // The rocket's height halfway up and just before its burst opens at 1.2 s, at 30 and 60 fps.
        float heights[2][2] = {};
        for (int rate = 0; rate < 2; ++rate) {
            const int fps = rate == 0 ? 30 : 60;
            SceneObject* copy = engine::Instantiate(engine::TemplateRef::Load(c.firework), nullptr);
            ASSERT_NE(copy, nullptr);
            SceneObject* body = copy->FindChild("Ascent/RocketBody");
            ASSERT_NE(body, nullptr);
            world->Run(fps * 6 / 10, 1.0f / static_cast<float>(fps));
            heights[rate][0] = body->transform().position().y;
            world->Run(fps * 5 / 10, 1.0f / static_cast<float>(fps));
            heights[rate][1] = body->transform().position().y;
            SceneObject::Destroy(copy);
            world->Run(1, 1.0f / 60.0f);
        }
        EXPECT_NEAR(heights[0][0], heights[1][0], 0.02f * c.burstHeight) << "halfway, 30 against 60 fps";
        EXPECT_NEAR(heights[0][1], heights[1][1], 0.02f * c.burstHeight) << "at the top, 30 against 60 fps";
        EXPECT_GT(heights[0][1], 0.95f * c.burstHeight) << "where its burst opens";
        EXPECT_GT(heights[0][0], 0.5f * c.burstHeight) << "quick off the launcher";
    }
}

TEST_F(ReactionTest, RocketDisplaysComeOnEachAfterItsOwnDelay) {
    auto* rockets = SceneObject::Create("Rockets")->AddComponent<RocketHandler>();
    SceneObject* displays[5];
    // The delays are out of order on purpose, so displays switched on one after another would
    // fail. After 2 s, for example, indices 1 and 3 must be on and the rest still off.
    const float delays[5] = {5.0f, 1.0f, 3.0f, 2.0f, 4.0f};
    for (int i = 0; i < 5; ++i) {
        displays[i] = SceneObject::Create("Display" + std::to_string(i));
        displays[i]->SetActive(false);
    }
    rockets->displayOne = Ref<SceneObject>(displays[0]);
    rockets->displayTwo = Ref<SceneObject>(displays[1]);
    rockets->displayThree = Ref<SceneObject>(displays[2]);
    rockets->displayFour = Ref<SceneObject>(displays[3]);
    rockets->displayFive = Ref<SceneObject>(displays[4]);
    rockets->delayOne = delays[0];
    rockets->delayTwo = delays[1];
    rockets->delayThree = delays[2];
    rockets->delayFour = delays[3];
    rockets->delayFive = delays[4];
    Frame();
    for (int second = 1; second <= 5; ++second) {
        Seconds(1.0f);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(displays[i]->activeSelf(), delays[i] <= static_cast<float>(second) + 1e-3f)
                << "display " << i << " at " << second;
    }
}

TEST_F(ReactionTest, MusicFadesInOverThreeSecondsAndSelkaClosesAtNinety) {
    engine::Animator* selka = MakeCharacter("Selka", "Fireworks_Watcher", 2);
    SceneObject* music = SceneObject::Create("Music");
    music->SetActive(false);
    auto* source = music->AddComponent<engine::AudioSource>();
    auto* finale = SceneObject::Create("Finale")->AddComponent<FireworksSceneController>();
    // These lines are logged while the component is being added, before its references are
    // assigned, so this early step cannot rely on them.
    EXPECT_EQ(LogCount("IN AWAKE!"), 1);
    EXPECT_EQ(LogCount("IS ZV4 FULLBOOK!"), 1);
    finale->SelkaAnim = Ref<engine::Animator>(selka);
    finale->AmbientMusic = Ref<engine::AudioSource>(source);
    Frame();
    // The music object is switched on at 3 s with its volume at 0, so it does not burst in. The
    // volume then rises evenly: 0.5 at 4.5 s and full at 6 s.
    Seconds(3.0f);
    EXPECT_TRUE(music->activeSelf());
    EXPECT_NEAR(static_cast<float>(source->volume), 0.0f, 0.01f);
    Seconds(1.5f);
    EXPECT_NEAR(static_cast<float>(source->volume), 0.5f, 0.01f);
    Seconds(1.5f + kFrame);
    EXPECT_FLOAT_EQ(static_cast<float>(source->volume), 1.0f);
    // 6 s and one frame have gone by, so this ends one frame short of 90 s, and the two frames
    // after it end one frame past.
    Seconds(90.0f - 6.0f - 2 * kFrame);
    EXPECT_EQ(PlayingEntry(selka), -1);
    Seconds(2 * kFrame);
    EXPECT_EQ(PlayingEntry(selka), 1);
}

} // namespace
