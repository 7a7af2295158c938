// Scene files: every kind of field, hierarchy and activity, and one clear message for each kind
// of bad input, with the previous scene left as it was.

#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "tests/TestFrame.h"
#include "tests/engine/core/TestProbe.h"
#include "tests/engine/scene/SceneTestTypes.h"

#include "engine/scene/Assets.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/Template.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace engine::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Compares component by component within 1e-5 and returns a result that carries the actual vector,
// so a failing EXPECT_TRUE prints the numbers and not just false.
testing::AssertionResult Near(const glm::vec4& actual, const glm::vec4& expected) {
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec4(1e-5f))))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ")";
}

class SceneFile : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestBuild(world);
        // The trace is reached through a free function and not owned by the fixture, so entries of
        // an earlier test could still be in it.
        Trace().clear();
    }
    // Queues the scene and runs the one frame that loads it; a load that fails shows up in the
    // log, not as a return value.
    void Load(std::string_view name) {
        world.scenes().LoadScene(name);
        world.Step(kFrame);
    }
    World world;
};

TEST_F(SceneFile, LoadsFieldsOfEveryKind) {
    Load("Fields");
    ASSERT_EQ(world.activeScene()->name(), "Fields");
    SceneObject* holder = SceneObject::Find("Holder");
    ASSERT_NE(holder, nullptr);
    auto* f = holder->GetComponent<TestFields>();
    ASSERT_NE(f, nullptr);

    EXPECT_TRUE(f->flag);
    EXPECT_EQ(f->count, 7);
    EXPECT_FLOAT_EQ(f->speed, 2.5f);
    EXPECT_EQ(f->title, "Hello");
    EXPECT_EQ(f->mood, TestMood::Grumpy);
    EXPECT_EQ(f->offset, glm::vec3(1, 2, 3));
    // Compared with a tolerance because the channels are fractions such as 128 / 255, about
    // 0.50196.
    EXPECT_TRUE(Near(f->tint, {1, 128 / 255.0f, 0, 128 / 255.0f}));
    EXPECT_TRUE(Near(f->shade, {0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(f->numbers, (std::vector<int>{1, 2, 3}));

    SceneObject* peers = SceneObject::Find("Peers");
    ASSERT_NE(peers, nullptr);
    EXPECT_EQ(f->target.get(), holder->FindChild("Hand"));
    ASSERT_TRUE(f->peer);
    EXPECT_EQ(f->peer->id, 4) << "a component reference takes the first of its type";
    ASSERT_TRUE(f->chosenPeer);
    EXPECT_EQ(f->chosenPeer->id, 9) << "a named type picks that component";
    EXPECT_EQ(peers->GetComponent<TestPeerB>()->mood, TestMood::Happy) << "enums also read as numbers";

    // The second argument includes inactive objects; Deep sits under the inactive Hidden, which a
    // plain find skips.
    SceneObject* deep = world.FindObject("Hidden/Deep", true);
    ASSERT_NE(deep, nullptr);
    // The null entry keeps its slot as an empty reference, so the list has three elements and not
    // two; the assertion also guards the indexing below.
    ASSERT_EQ(f->targets.size(), 3u);
    EXPECT_EQ(f->targets[0].get(), holder);
    EXPECT_EQ(f->targets[1].get(), deep) << "references reach inactive objects";
    EXPECT_FALSE(f->targets[2]);

    EXPECT_FLOAT_EQ(f->stop.time, 1.5f);
    EXPECT_EQ(f->stop.label, "first");
    EXPECT_EQ(f->stop.offset, glm::vec3(0, 1, 0));
    EXPECT_EQ(f->stop.at.x, 0);
    EXPECT_EQ(f->stop.at.y, 4);
    ASSERT_EQ(f->stops.size(), 2u);
    EXPECT_FLOAT_EQ(f->stops[0].time, 2);
    EXPECT_EQ(f->stops[0].label, "");
    EXPECT_FLOAT_EQ(f->stops[1].time, 3);
    EXPECT_EQ(f->stops[1].label, "last");
    EXPECT_EQ(f->prefab.name(), "TestBall");

    EXPECT_EQ(holder->tag(), "Player");
    EXPECT_EQ(SceneObject::FindWithTag("Player"), holder);
    const Transform& t = holder->transform();
    EXPECT_EQ(t.localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(t.localScale(), glm::vec3(2, 2, 2));
    // The direction comes out of rotation arithmetic, so it is checked by distance and not by
    // equality.
    EXPECT_NEAR(glm::distance(t.forward(), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
    // This is the local position, so Holder's own offset and its scale of 2 do not enter into it.
    EXPECT_EQ(holder->FindChild("Hand")->transform().localPosition(), glm::vec3(0, 0, 1));
}

TEST_F(SceneFile, InactiveObjectsAndDisabledBehavioursWaitToWake) {
    Load("Fields");
    // Hidden and its child stay asleep; Quiet's probe wakes but is disabled, so never starts.
    EXPECT_EQ(TakeTrace(), (Lines{"Quiet:Awake"}));
    SceneObject* hidden = world.FindObject("Hidden", true);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->activeSelf());
    // Deep's own flag is still true; it is inactive because its parent is. That is why activating
    // Hidden alone wakes both.
    EXPECT_FALSE(hidden->FindChild("Deep")->activeInHierarchy());
    EXPECT_TRUE(hidden->FindChild("Deep")->activeSelf());
    EXPECT_EQ(SceneObject::Find("Hidden"), nullptr) << "plain finds skip inactive objects";

    // Awake and OnEnable run inside SetActive, with no Step, parent before child.
    hidden->SetActive(true);
    EXPECT_EQ(TakeTrace(), (Lines{"Hidden:Awake", "Hidden:OnEnable", "Deep:Awake", "Deep:OnEnable"}));
    SceneObject::Find("Quiet")->GetComponent<TestProbe>()->SetEnabled(true);
    // Start waits for the next frame, unlike Awake and OnEnable.
    world.Step(kFrame);
    Lines starts;
    // The frame records other hooks too, so the Start entries are picked out before their order is
    // compared.
    for (auto& line : TakeTrace())
        if (line.ends_with(":Start")) starts.push_back(line);
    EXPECT_EQ(starts, (Lines{"Hidden:Start", "Deep:Start", "Quiet:Start"}));
}

TEST_F(SceneFile, BadInputFailsWithOneMessageAndKeepsThePreviousScene) {
    struct Case {
        const char* scene;
        Lines parts; // every one must appear in the message
    };
    // The expected parts follow the path down to the fault: file, object path, component type,
    // field, element. Elements count from zero, so "element 1: time" is the second stop.
    // BadPairField crosses two templates: TestPairA leads to TestPairB, which leads back to
    // TestPairA.
    const Case cases[] = {
        {"BadSyntax", {"scenes/BadSyntax.json:4:"}},
        {"BadType",
         {"scenes/BadType.json", "object 'Root/Child'", "component 'TestNope'", "unknown component type"}},
        {"BadField",
         {"scenes/BadField.json", "object 'Holder'", "component 'TestFields'", "field 'colour'",
          "unknown field"}},
        {"BadValue",
         {"scenes/BadValue.json", "object 'Holder'", "component 'TestFields'", "field 'count'",
          "expected an integer, got a string"}},
        {"BadEnum", {"object 'Holder'", "field 'mood'", "'Sleepy' is not a value of TestMood"}},
        {"BadElement",
         {"object 'Holder'", "field 'stops'", "element 1: time: expected a number, got a string"}},
        {"BadRef",
         {"scenes/BadRef.json", "object 'Holder/Arm'", "component 'TestFields'", "field 'target'",
          "no object at path 'Holder/Hand'"}},
        {"BadRefComponent", {"object 'Holder'", "field 'peer'", "object 'Early' has no TestPeer component"}},
        {"BadRefType", {"object 'Holder'", "field 'chosenPeer'", "TestProbe is not a TestPeer"}},
        {"BadTemplate", {"object 'Holder'", "field 'prefab'", "templates/TestMissing.json: cannot be read"}},
        {"BadKey", {"scenes/BadKey.json", "object 'Holder'", "unknown key 'colour'"}},
        {"BadInstance", {"scenes/BadInstance.json", "unknown key 'children' on a template entry"}},
        {"BadInstanceLoop",
         {"scenes/BadInstanceLoop.json", "object 'Holder'", "template 'TestLoop'",
          "template 'TestLoop' contains itself"}},
        {"BadSelfField",
         {"object 'Holder'", "field 'prefab'", "templates/TestSelfField.json: object 'Self'",
          "templates/TestSelfField.json: the template refers to itself through a template field"}},
        {"BadPairField",
         {"template 'TestPairA'", "templates/TestPairB.json: object 'PairB'",
          "templates/TestPairA.json: the template refers to itself through a template field"}},
        {"BadHugeNumber", {"scenes/BadHugeNumber.json: number overflow parsing '1e400'"}},
    };
    Load("Alpha");
    // The reference goes empty if A1 is destroyed, so it catches Alpha being torn down and loaded
    // again, which the scene's name alone would not show.
    Ref<SceneObject> a1(SceneObject::Find("A1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // Made anew for each case, after Alpha has logged its own load line, so that the count
        // below covers one failure.
        ScopedLogCapture capture;
        Trace().clear();
        Load(c.scene);
        // This has to be an assertion, since front() on an empty list is undefined.
        ASSERT_EQ(capture.sink().lines().size(), 1u);
        const LogLine& line = capture.sink().lines().front();
        EXPECT_EQ(line.level, LogLevel::Error);
        EXPECT_TRUE(line.text.starts_with("Scene '" + std::string(c.scene) + "' not loaded: ")) << line.text;
        for (const std::string& part : c.parts)
            EXPECT_NE(line.text.find(part), std::string::npos) << line.text;

        EXPECT_EQ(world.scenes().sceneCount(), 1);
        EXPECT_EQ(world.activeScene()->name(), "Alpha");
        EXPECT_TRUE(a1);
        // An object named Early left over from a half-built scene is looked for among inactive
        // ones too; the trace loop below catches one that woke and was destroyed again.
        EXPECT_EQ(world.FindObject("Early", true), nullptr);
        for (auto& entry : Trace())
            EXPECT_FALSE(entry.starts_with("Early:")) << "half-loaded: " << entry;
    }
}

// The asset folder is confined like the data folder: a symlink in it may point inside only.
TEST(AssetFolder, ASymlinkOutOfItIsNotFollowed) {
    // The process id keeps test processes running at the same time out of each other's folders.
    const fs::path dir = fs::temp_directory_path() / ("storybook-assetlink-" + std::to_string(::getpid()));
    fs::create_directories(dir / "build" / "scenes");
    fs::create_directories(dir / "elsewhere");
    std::ofstream(dir / "elsewhere" / "Secret.json") << "{\"objects\": []}";
    std::ofstream(dir / "build" / "scenes" / "Own.json") << "{\"objects\": []}";
    fs::create_symlink(dir / "elsewhere" / "Secret.json", dir / "build" / "scenes" / "Out.json");
    // Here the link is a folder in the middle of the path: clips/Secret.json looks like an
    // ordinary file below the root, yet it lies in elsewhere.
    fs::create_directory_symlink(dir / "elsewhere", dir / "build" / "clips");
    fs::create_symlink(dir / "build" / "scenes" / "Own.json", dir / "build" / "scenes" / "Alias.json");
    Assets::SetRoot((dir / "build").string());
    EXPECT_FALSE(Assets::Resolve("scenes/Out.json"));
    EXPECT_FALSE(Assets::Resolve("clips/Secret.json"));
    // An accepted link comes back under the path asked for, Alias.json, and not as its target
    // Own.json.
    EXPECT_EQ(Assets::Resolve("scenes/Alias.json"), (dir / "build" / "scenes" / "Alias.json").string());
    EXPECT_EQ(Assets::Resolve("scenes/Own.json"), (dir / "build" / "scenes" / "Own.json").string());
    // The root is set through a static call and stays set after this test, so it is put back
    // before the folder goes.
    Assets::SetRoot(STORYBOOK_TEST_DATA);
    fs::remove_all(dir);
}

// Nesting deeper than the loader allows is refused at its place before anything recursive runs;
// 16,000 levels used to overflow the stack.
TEST_F(SceneFile, DeepNestingIsRefusedWhereItStarts) {
    const fs::path dir = fs::temp_directory_path() / ("storybook-deep-" + std::to_string(::getpid()));
    fs::create_directories(dir / "templates");
    std::string scene = "{\"objects\": [";
    std::string tail = "]}";
    // One level opens an object and its children array, adding two to the depth: 16,000 of them
    // make 32,002 with the outer pair.
    const std::string level = "{\"name\": \"N\", \"children\": [";
    for (int i = 0; i < 16000; ++i) {
        scene += level;
        tail = "]}" + tail;
    }
    std::ofstream(dir / "deep.json") << scene << tail;
    // A template whose field holds a deeply nested value: copied per placement, it overflowed too.
    std::string value(100000, '[');
    // There are as many closing brackets as opening ones, so the file cannot be refused for
    // unbalanced syntax.
    value += std::string(100000, ']');
    std::ofstream(dir / "templates" / "Deep.json")
        << "{\"name\": \"D\", \"components\": [{\"type\": \"TestFields\", \"fields\": {\"numbers\": " << value
        << "}}]}";

    std::vector<std::unique_ptr<SceneObject>> out;
    std::string error;
    // Takes a file path directly, so the asset root need not point at the folder yet.
    EXPECT_FALSE(SceneBuilder::BuildSceneFile((dir / "deep.json").string(), out, error));
    // Level 257 is the brace of the 128th object: two levels before it, two per object.
    EXPECT_EQ(error, (dir / "deep.json").string() + ":1:" + std::to_string(13 + 127 * level.size() + 1) +
                         ": nested deeper than 256 levels");
    // Load takes a bare name and looks for templates/Deep.json below the root.
    Assets::SetRoot(dir.string());
    EXPECT_FALSE(TemplateRef::Load("Deep", &error));
    EXPECT_NE(error.find("templates/Deep.json:1:"), std::string::npos) << error;
    EXPECT_NE(error.find("nested deeper than 256 levels"), std::string::npos) << error;
    // Puts the root back before the folder it points at is removed.
    UseTestBuild(world);
    fs::remove_all(dir);
}

} // namespace
} // namespace engine::test

namespace engine::test {
namespace {

// Something other than a file in place of a JSON asset is refused at once, with what it is: a FIFO
// would otherwise block the load until something writes to it.
TEST(JsonAssetFile, WhatIsNotAFileIsRefusedWithWhatItIs) {
    const fs::path dir = fs::temp_directory_path() / ("json-asset-" + std::to_string(::getpid()));
    fs::create_directories(dir / "folder.json");
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0644), 0);
    const struct {
        std::string path, error;
    } cases[] = {
        {(dir / "fifo.json").string(), "cannot be read (a FIFO, not a file)"},
        {(dir / "folder.json").string(), "cannot be read (a folder, not a file)"},
        {"/dev/null", "cannot be read (a device, not a file)"},
        {(dir / "missing.json").string(), "cannot be read (no such file)"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ReadJsonFile(c.path, error));
        EXPECT_EQ(error, c.path + ": " + c.error);
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace engine::test
