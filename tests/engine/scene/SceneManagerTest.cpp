// The scene manager: loads by name and build index, single and additive, at the start of the next
// frame or asynchronously; objects kept across loads.

#include "engine/scene/SceneManager.h"
#include "engine/core/Log.h"
#include "tests/TestFrame.h"
#include "tests/engine/core/TestProbe.h"
#include "tests/engine/scene/SceneTestTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::test {
namespace {

using Lines = std::vector<std::string>;

// Only the entries of one hook, in order.
Lines Hooks(const Lines& trace, const std::string& hook) {
    Lines out;
    // The colon in front of the hook keeps "A1:LateUpdate" from counting as "Update".
    for (auto& line : trace)
        if (line.ends_with(":" + hook)) out.push_back(line);
    return out;
}

class SceneManagement : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestBuild(world);
        Trace().clear();
    }
    World world;
    // Initialised from world, so it has to stay declared after it.
    SceneManager& scenes = world.scenes();
};

TEST_F(SceneManagement, LoadsByNameOrIndexAtTheStartOfTheNextFrame) {
    scenes.LoadScene("Alpha");
    EXPECT_EQ(SceneObject::Find("A1"), nullptr) << "nothing happens before the next frame";
    // A new world starts out with a scene named Untitled, which the first single load replaces.
    EXPECT_EQ(scenes.GetActiveScene()->name(), "Untitled");
    world.Step(kFrame);
    const Lines frame = TakeTrace();
    // Four objects with two hooks give the first 8 entries. Awake and OnEnable run as a pair for
    // one object before the next, and the child A2c comes between its parent A2 and A3.
    EXPECT_EQ(Lines(frame.begin(), frame.begin() + 8),
              (Lines{"A1:Awake", "A1:OnEnable", "A2:Awake", "A2:OnEnable", "A2c:Awake", "A2c:OnEnable",
                     "A3:Awake", "A3:OnEnable"}));
    EXPECT_EQ(Hooks(frame, "Update"), (Lines{"A1:Update", "A2:Update", "A2c:Update", "A3:Update"}))
        << "a scene loaded this frame already updates in it";
    ASSERT_EQ(scenes.sceneCount(), 1);
    Scene* alpha = scenes.GetActiveScene();
    EXPECT_EQ(alpha->name(), "Alpha");
    EXPECT_EQ(alpha->path(), "scenes/Alpha.json");
    // Positions in the build list count from zero: Fields is 0, Alpha 1, Beta 2, Chain 3.
    EXPECT_EQ(alpha->buildIndex(), 1);

    Ref<SceneObject> a1(SceneObject::Find("A1"));
    scenes.LoadScene(2);
    world.Step(kFrame);
    const Lines next = TakeTrace();
    EXPECT_EQ(Hooks(next, "OnDestroy"),
              (Lines{"A1:OnDestroy", "A2:OnDestroy", "A2c:OnDestroy", "A3:OnDestroy"}));
    // Alpha's objects are gone before updates run, so they do not update in the frame that
    // replaces them.
    EXPECT_EQ(Hooks(next, "Update"), (Lines{"B1:Update"}));
    EXPECT_FALSE(a1);
    ASSERT_EQ(scenes.sceneCount(), 1);
    EXPECT_EQ(scenes.GetActiveScene()->name(), "Beta");
    EXPECT_EQ(scenes.GetActiveScene()->buildIndex(), 2);
    EXPECT_EQ(scenes.GetBuildIndexByName("Beta"), 2);
    EXPECT_EQ(scenes.GetScenePathByBuildIndex(3), "scenes/Chain.json");
}

TEST_F(SceneManagement, AdditiveScenesUpdateInLoadOrder) {
    scenes.LoadScene("Alpha");
    world.Step(kFrame);
    scenes.LoadScene("Beta", LoadSceneMode::Additive);
    world.Step(kFrame);
    ASSERT_EQ(scenes.sceneCount(), 2);
    EXPECT_EQ(scenes.GetSceneAt(0)->name(), "Alpha");
    EXPECT_EQ(scenes.GetSceneAt(1)->name(), "Beta");
    EXPECT_EQ(scenes.GetActiveScene()->name(), "Alpha") << "an additive load keeps the active scene";

    // New objects join the active scene, after its own.
    MakeProbe("Made");
    // Making Beta active leaves the update order as it was; it decides which scene the next
    // created object joins.
    ASSERT_TRUE(scenes.SetActiveScene("Beta"));
    MakeProbe("MadeInBeta");
    EXPECT_FALSE(scenes.SetActiveScene("Nope"));
    // Drops what loading and creation recorded, so the two frames below stand alone.
    TakeTrace();
    world.Run(2, kFrame);
    // Order goes by scene first: Made was created after B1 but updates before it, because it
    // belongs to Alpha. The second frame repeats the same sequence.
    EXPECT_EQ(Hooks(TakeTrace(), "Update"),
              (Lines{"A1:Update", "A2:Update", "A2c:Update", "A3:Update", "Made:Update", "B1:Update",
                     "MadeInBeta:Update", "A1:Update", "A2:Update", "A2c:Update", "A3:Update", "Made:Update",
                     "B1:Update", "MadeInBeta:Update"}));
    EXPECT_EQ(SceneObject::Find("MadeInBeta")->scene(), scenes.GetSceneByName("Beta"));

    // The unload waits for the next frame, as a load does, so both scenes are still counted right
    // after the call.
    scenes.UnloadSceneAsync("Alpha");
    EXPECT_EQ(scenes.sceneCount(), 2);
    world.Step(kFrame);
    EXPECT_EQ(Hooks(TakeTrace(), "Update"), (Lines{"B1:Update", "MadeInBeta:Update"}));
    ASSERT_EQ(scenes.sceneCount(), 1);
    EXPECT_EQ(scenes.GetActiveScene()->name(), "Beta");
}

TEST_F(SceneManagement, KeptObjectsSurviveASingleLoad) {
    scenes.LoadScene("Alpha");
    world.Step(kFrame);
    TestProbe* kept = SceneObject::Find("A3")->GetComponent<TestProbe>();
    Ref<TestProbe> keptRef(kept);
    // The move to the persistent scene happens at once, before the load is asked for, and a single
    // load does not empty that scene.
    SceneObject::DontDestroyOnLoad(&kept->sceneObject());
    EXPECT_EQ(kept->sceneObject().scene(), &world.persistentScene());
    scenes.LoadScene("Beta");
    TakeTrace();
    world.Step(kFrame);
    const Lines frame = TakeTrace();
    EXPECT_EQ(Hooks(frame, "OnDestroy"), (Lines{"A1:OnDestroy", "A2:OnDestroy", "A2c:OnDestroy"}));
    EXPECT_EQ(Hooks(frame, "Update"), (Lines{"A3:Update", "B1:Update"})) << "kept objects dispatch first";
    EXPECT_TRUE(keptRef);
    // The same address shows that A3 was carried over and not built again.
    EXPECT_EQ(SceneObject::Find("A3"), &kept->sceneObject());
    EXPECT_EQ(scenes.sceneCount(), 1) << "the kept-objects scene is not counted";
}

TEST_F(SceneManagement, ScenesOutsideTheBuildAreReportedAndChangeNothing) {
    ScopedLogCapture capture;
    scenes.LoadScene("Nope");
    scenes.LoadScene(99);
    scenes.LoadScene(-1, LoadSceneMode::Additive);
    EXPECT_EQ(scenes.LoadSceneAsync("Nope"), nullptr);
    // The count is the first index past the end, so it tests the upper bound exactly.
    const int count = scenes.sceneCountInBuildSettings();
    EXPECT_EQ(scenes.LoadSceneAsync(count), nullptr);
    // Runs a frame so that a load queued by mistake would take effect and be seen below.
    world.Step(kFrame);
    EXPECT_EQ(capture.Count("LoadScene: scene 'Nope' is not in the build"), 1u);
    EXPECT_EQ(capture.Count("LoadScene: build index 99 is out of range (the build has " +
                            std::to_string(count) + " scenes)"),
              1u);
    EXPECT_EQ(capture.Count("build index -1 is out of range"), 1u);
    EXPECT_EQ(capture.Count("LoadSceneAsync: scene 'Nope' is not in the build"), 1u);
    EXPECT_EQ(capture.Count("LoadSceneAsync: build index " + std::to_string(count) + " is out of range"), 1u);
    // Five bad calls give five lines: no call is reported twice, and the frame adds nothing.
    EXPECT_EQ(capture.sink().lines().size(), 5u);
    EXPECT_EQ(scenes.sceneCount(), 1);
    EXPECT_EQ(scenes.GetActiveScene()->name(), "Untitled");
}

TEST_F(SceneManagement, AsyncLoadHoldsAtNineTenthsUntilActivationIsAllowed) {
    scenes.LoadScene("Alpha");
    world.Step(kFrame);
    Trace().clear();
    auto op = scenes.LoadSceneAsync("Beta");
    ASSERT_NE(op, nullptr);
    // Cleared before the first frame runs, so the load cannot activate before the hold is in
    // place.
    op->allowSceneActivation = false;
    EXPECT_EQ(op->sceneName(), "Beta");
    EXPECT_FLOAT_EQ(op->progress(), 0.0f);

    float last = 0.0f;
    // Runs thirty frames beyond asyncLoadFrames to show that progress rests at 0.9 and does not
    // creep on.
    for (int i = 0; i < scenes.asyncLoadFrames + 30; ++i) {
        world.Step(kFrame);
        EXPECT_GE(op->progress(), last);
        EXPECT_LE(op->progress(), 0.9f);
        last = op->progress();
    }
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(scenes.GetSceneByName("Beta"), nullptr);
    // Searches inactive objects too, so a scene put into the world early but kept asleep would
    // also be found.
    EXPECT_EQ(world.FindObject("B1", true), nullptr);
    EXPECT_TRUE(Hooks(Trace(), "Awake").empty()) << "nothing of the new scene wakes while it is held";

    op->allowSceneActivation = true;
    // The loop is bounded, so a load that does not finish fails the checks instead of hanging the
    // test.
    for (int i = 0; i < 3 && !op->isDone(); ++i)
        world.Step(kFrame);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(scenes.GetActiveScene()->name(), "Beta");
    EXPECT_EQ(scenes.sceneCount(), 1);
    EXPECT_EQ(Hooks(Trace(), "Awake"), (Lines{"B1:Awake"}));
}

TEST_F(SceneManagement, AsyncLoadOfABadFileFailsAndKeepsThePreviousScene) {
    scenes.LoadScene("Alpha");
    world.Step(kFrame);
    ScopedLogCapture capture;
    auto op = scenes.LoadSceneAsync("BadValue");
    for (int i = 0; i < scenes.asyncLoadFrames + 5 && !op->isDone(); ++i)
        world.Step(kFrame);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_EQ(capture.Count("Scene 'BadValue' not loaded: "), 1u);
    // Two more frames give a failed load the chance to activate late, which it must not do.
    world.Run(2, kFrame);
    EXPECT_EQ(scenes.GetActiveScene()->name(), "Alpha");
    EXPECT_NE(SceneObject::Find("A1"), nullptr);
}

TEST_F(SceneManagement, AnAwakeMayStartAnotherAsyncLoad) {
    auto op = scenes.LoadSceneAsync("Chain");
    ASSERT_NE(op, nullptr);
    // Chain's loader asks for Beta from its Awake, while Chain is being activated. The count stays
    // at 1 while Chain replaces Untitled and reaches 2 once Beta joins, which ends the loop; the
    // limit leaves room for two loads in a row.
    for (int i = 0; i < 3 * scenes.asyncLoadFrames && scenes.sceneCount() < 2; ++i)
        world.Step(kFrame);
    EXPECT_TRUE(op->isDone());
    ASSERT_EQ(scenes.sceneCount(), 2);
    EXPECT_EQ(scenes.GetSceneAt(0)->name(), "Chain");
    EXPECT_EQ(scenes.GetSceneAt(1)->name(), "Beta");
    EXPECT_EQ(scenes.GetActiveScene()->name(), "Chain");
}

} // namespace
} // namespace engine::test

namespace engine::test {
namespace {

// A system made after the world: it must see each frame's loads already completed.
class LoadWatcher final : public WorldSystem {
public:
    // Notes the name of the scene that is active when the hook is called, so the list shows what a
    // system sees at that point of each frame.
    void OnLoadsComplete() override {
        Scene* active = SceneManager::Get().GetActiveScene();
        seen.push_back(active ? active->name() : "");
    }
    std::vector<std::string> seen;
};

TEST_F(SceneManagement, EveryCommittedLoadLogsOneLineBeforeItsObjectsWake) {
    ScopedLogCapture capture;
    scenes.LoadScene("Alpha");
    world.Step(kFrame);
    scenes.LoadScene("Beta", LoadSceneMode::Additive);
    world.Step(kFrame);
    auto op = scenes.LoadSceneAsync("Chain");
    world.Run(scenes.asyncLoadFrames + 2, kFrame);
    ASSERT_TRUE(op->isDone());
    EXPECT_EQ(capture.Count("Scene 'Alpha' loaded (build index 1)"), 1u);
    EXPECT_EQ(capture.Count("Scene 'Beta' loaded (build index 2, additive)"), 1u);
    EXPECT_EQ(capture.Count("Scene 'Chain' loaded (build index 3)"), 1u);
    // The shared part of the message is counted as well, so a repeated line or one for another
    // scene would fail here.
    EXPECT_EQ(capture.Count(" loaded (build index"), 3u);
    const auto& lines = capture.sink().lines();
    EXPECT_EQ(lines.front().text, "Scene 'Alpha' loaded (build index 1)");
}

TEST_F(SceneManagement, TheManagerCompletesLoadsBeforeSystemsMadeLater) {
    // Asking for the system creates it, after the world already has its manager.
    auto& watcher = world.System<LoadWatcher>();
    scenes.LoadScene("Alpha");
    world.Step(kFrame);
    scenes.LoadScene("Beta");
    world.Step(kFrame);
    // Had the watcher run before the manager, it would have noted Untitled and then Alpha, one
    // load behind.
    EXPECT_EQ(watcher.seen, (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(&world.scenes(), &SceneManager::Get());
}

} // namespace
} // namespace engine::test
