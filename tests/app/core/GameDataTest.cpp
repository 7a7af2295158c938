/*
 * Checks the static side of GameData: how scene values become file names, and what the different
 * ways of loading a scene record in SceneFullName, SaveData and the preference store. A test
 * typically sets the static fields, calls one operation and then steps frames, because a requested
 * scene becomes active when the world steps. AppFixture resets the static state around every test,
 * so no test relies on values left by another. The last tests cover the loading sequences, the
 * duplicate GameData object, field access by name and timed removal.
 */
#include "AppFixture.h"

#include "app/core/SelfDestructor.h"

#include "engine/scene/Registry.h"

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

class GameDataTest : public AppFixture {
protected:
    void SetUp() override { SetUpWorld(); }
};

TEST_F(GameDataTest, FileNamesFollowTheCatalogue) {
    struct Case {
        int value;
        const char* file;
    };
    // The mapping is many to one: 103 and 104 share a file, and so do 9 and 19. A file name alone
    // therefore cannot be turned back into a single scene value.
    const std::vector<Case> cases = {
        {105, "Fetch"},
        {103, "LetsGetCruising"},
        {104, "LetsGetCruising"},
        {101, "ARSceneLoader"},
        {102, ""},
        {0, ""},
        {5, ""},
        {9, "B1S8"},
        {19, "B1S8"},
        {22, "TheLab"},
        {54, "B1S5"},
        {109, "DolphinSurfing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameData::GetSceneFileName(static_cast<SceneName>(c.value)), c.file) << c.value;
}

TEST_F(GameDataTest, LoadSceneRecordsOnlyCatalogueScenesButAlwaysSaves) {
    GameData::SceneFullName = SceneName::ZV4_DJ;
    GameData::SaveData.CurrentScene = SceneName::ZV4_DJ;
    // EULA is loaded but not recorded, so both scene fields must keep ZV4_DJ.
    GameData::LoadScene(SceneName::EULA, false);
    EXPECT_EQ(GameData::SceneFullName, SceneName::ZV4_DJ);
    EXPECT_EQ(GameData::SaveData.CurrentScene, SceneName::ZV4_DJ);
    // Saved anyway, and to the file.
    auto reopened = engine::Preferences::Open(dataDir / engine::Preferences::kFileName);
    // A second Preferences opened from disk proves the file was written, which Current() could
    // not. The default of -1 makes a missing key fail the check.
    EXPECT_EQ(reopened.GetInt("CurrentScene", -1), static_cast<int>(SceneName::ZV4_DJ));
    Frames(1);
    EXPECT_EQ(ActiveScene(), "EULA");

    GameData::LoadScene(SceneName::ZV4_SailAway, false);
    EXPECT_EQ(GameData::SceneFullName, SceneName::ZV4_SailAway);
    EXPECT_EQ(engine::Preferences::Current().GetInt("CurrentScene"), 105);
    Frames(1);
    EXPECT_EQ(ActiveScene(), "Fetch");
}

TEST_F(GameDataTest, LoadingBarRoadOnlyParksTheScene) {
    GameData::SceneFullName = SceneName::ZV4_SailAway;
    // The target is parked in NextScene while VRLoading opens. Nothing is recorded or saved at
    // this point, and the target opens when LoadNextScene is called.
    GameData::LoadSceneWithLoadingBar(SceneName::ZV4_DJ);
    EXPECT_EQ(GameData::NextScene, SceneName::ZV4_DJ);
    EXPECT_EQ(GameData::SceneFullName, SceneName::ZV4_SailAway);
    EXPECT_FALSE(engine::Preferences::Current().HasKey("CurrentScene"));
    Frames(1);
    EXPECT_EQ(ActiveScene(), "VRLoading");
    GameData::LoadNextScene();
    Frames(1);
    EXPECT_EQ(ActiveScene(), "DJBook");
}

TEST_F(GameDataTest, BusSeatsPickTheVariant) {
    // The flags add up as the test goes on: no seat used gives R1, the back seat alone R2, both
    // seats R3, and clearing them leads back to R1.
    EXPECT_EQ(GameData::GetBusSceneToSmartLoad(), SceneName::Scene5_R1);
    GameData::BackBusSeatUsed = true;
    EXPECT_EQ(GameData::GetBusSceneToSmartLoad(), SceneName::Scene5_R2);
    GameData::FrontBusSeatUsed = true;
    EXPECT_EQ(GameData::GetBusSceneToSmartLoad(), SceneName::Scene5_R3);
    GameData::ClearSeatsUsed();
    EXPECT_EQ(GameData::GetBusSceneToSmartLoad(), SceneName::Scene5_R1);
}

TEST_F(GameDataTest, SceneExistsInBuildSkipsTheStartUpScene) {
    EXPECT_TRUE(GameData::SceneExistsInBuild("ARBook"));
    EXPECT_FALSE(GameData::SceneExistsInBuild("Startup"));
    EXPECT_FALSE(GameData::SceneExistsInBuild("arbook"));
    // Startup stays excluded even as the sole entry of the build list. The lower-case check above
    // shows that names are matched by case.
    world->scenes().SetBuildList({"scenes/Startup.json"});
    EXPECT_FALSE(GameData::SceneExistsInBuild("Startup"));
}

TEST_F(GameDataTest, IsSceneLoadedLooksAtLoadedScenes) {
    world->scenes().LoadScene("Fetch");
    world->scenes().LoadScene("UI", engine::LoadSceneMode::Additive);
    Frames(1);
    // The enum overload goes through the catalogue, where ZV4_SailAway stands for Fetch; the
    // string overload takes the scene name itself.
    EXPECT_TRUE(GameData::IsSceneLoaded(SceneName::ZV4_SailAway));
    EXPECT_TRUE(GameData::IsSceneLoaded(std::string("UI")));
    EXPECT_FALSE(GameData::IsSceneLoaded(SceneName::ZV4_DJ));
}

// Starts sequences for the tests.
class TestSequenceHost : public engine::Behaviour {};
REGISTER_TYPE(TestSequenceHost) {}

TEST_F(GameDataTest, AsynchronousLoadWithoutBarEndsAtOnce) {
    auto* host = engine::SceneObject::Create("Host")->AddComponent<TestSequenceHost>();
    auto handle = host->StartSequence(GameData::AsynchronousLoadLevel("Fetch", LoadingBarType::None));
    // Without a bar the sequence runs to its end inside StartSequence, before any frame. The load
    // it asked for finishes later, hence the frames stepped below.
    EXPECT_TRUE(handle.done());
    EXPECT_FALSE(log.Contains("Loading progress"));
    Frames(15);
    EXPECT_EQ(ActiveScene(), "Fetch");
}

TEST_F(GameDataTest, AsynchronousLoadHoldsActivationUntilFull) {
    engine::SceneObject* hostObject = engine::SceneObject::Create("Host");
    // Loading Fetch replaces the current scene and destroys its objects. The host has to outlive
    // that, or its sequence would stop before it is done.
    engine::SceneObject::DontDestroyOnLoad(hostObject);
    auto* host = hostObject->AddComponent<TestSequenceHost>();
    auto handle = host->StartSequence(GameData::AsynchronousLoadLevel("Fetch", LoadingBarType::WorldSpace));
    EXPECT_TRUE(log.Contains("Loading progress: 0%"));
    // The cap of 30 frames turns a sequence that hangs into a failed check instead of an endless
    // loop.
    for (int i = 0; i < 30 && !handle.done(); ++i)
        Frames(1);
    EXPECT_TRUE(handle.done());
    EXPECT_EQ(ActiveScene(), "Fetch");
    // Full exactly when the loader reports 0.9, and only once activation was let go.
    EXPECT_EQ(log.Count("Loading progress: 100%"), 1u);
    // Catches progress running past full, which would be logged as 101%. The s suffix makes the
    // first part a std::string, as two plain literals cannot be added.
    EXPECT_FALSE(log.Contains("Loading progress: 10"s + "1"));
}

TEST_F(GameDataTest, SecondGameDataRemovesItselfButReReadsTheStore) {
    world->scenes().LoadScene("Startup");
    Frames(2);
    GameData* first = GameData::Instance.get();
    ASSERT_NE(first, nullptr);

    engine::Preferences::Current().SetInt("EULAAccepted", 1);
    // Store and field are set to differ, 1 against 0, so the field can become 1 again only by a
    // fresh read of the store.
    GameData::SaveData.eULAAccepted = 0;
    world->scenes().LoadScene("Fetch");
    Frames(2);
    EXPECT_EQ(GameData::Instance.get(), first);
    EXPECT_EQ(world->FindComponents(engine::TypeOf<GameData>(), true).size(), 1u);
    EXPECT_EQ(GameData::SaveData.eULAAccepted, 1);
    // The first instance lives in the persistent scene, which is why loading Fetch does not take
    // it away.
    EXPECT_EQ(first->sceneObject().scene(), &world->persistentScene());
}

TEST_F(GameDataTest, ClassStateReadsThroughTheRegistry) {
    GameData::NextScene = SceneName::ZV4_DJ;
    GameData::SaveData.eULAAccepted = 1;
    std::string text, error;
    ASSERT_TRUE(engine::ReadFieldText("GameData.NextScene", text, error)) << error;
    // Enums read back as their names, booleans as words and integers as digits; a dotted path
    // reaches into a nested struct.
    EXPECT_EQ(text, "ZV4_DJ");
    ASSERT_TRUE(engine::ReadFieldText("GameData.SaveData.eULAAccepted", text, error)) << error;
    EXPECT_EQ(text, "1");
    ASSERT_TRUE(engine::ReadFieldText("GameData.VR360mode", text, error)) << error;
    EXPECT_EQ(text, "false");
}

TEST_F(GameDataTest, SelfDestructorRemovesItsObjectOnlyWhenAsked) {
    auto* timed = engine::SceneObject::Create("Puff")->AddComponent<SelfDestructor>();
    timed->SelfDestructionTime = 0.5f;
    auto* kept = engine::SceneObject::Create("Kept")->AddComponent<SelfDestructor>();
    kept->isDestoryOnStart = false;
    // A Ref turns false once its object is destroyed, where a raw pointer would dangle, so the
    // Refs are taken before the first frame.
    engine::Ref<engine::SceneObject> puff(&timed->sceneObject()), keptObject(&kept->sceneObject());
    // 30 frames of 1/60 s make up the 0.5 s, and the object is still there; the next frame removes
    // it.
    Frames(30);
    EXPECT_TRUE(puff);
    Frames(1);
    EXPECT_FALSE(puff);
    Frames(600);
    EXPECT_TRUE(keptObject);
}

} // namespace
