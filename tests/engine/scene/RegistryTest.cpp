// The type registry as checks and bindings use it: reading fields as text, calling operations.

#include "engine/scene/Registry.h"
#include "tests/engine/scene/SceneTestTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace engine::test {
namespace {

// RegistryRead and RegistryInvoke are aliases of this fixture, so every test here starts from its
// own World with the Fields scene loaded.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestBuild(world);
        // LoadScene queues the load and the Step after it carries it out; without that Step,
        // Holder would not exist yet and the assertion would stop the test.
        world.scenes().LoadScene("Fields");
        world.Step(1.0f / 60.0f);
        ASSERT_NE(SceneObject::Find("Holder"), nullptr);
    }
    World world;
};

using RegistryRead = RegistryTest;
using RegistryInvoke = RegistryTest;

TEST_F(RegistryRead, FieldsAsText) {
    struct Case {
        const char* reference;
        const char* text;
    };
    // A reference is an optional object path with a colon, then the type, the field and further
    // fields of nested records: "TestFields.stop.at.y" walks from stop to at to y and gives 4.
    // With an object, the type picks among its components, so Peers gives 4 for TestPeer.id and 9
    // for TestPeerB.id.
    const Case cases[] = {
        {"TestFields.flag", "true"},
        {"TestFields.count", "7"},
        {"TestFields.speed", "2.5"},
        {"TestFields.title", "Hello"},
        {"TestFields.mood", "Grumpy"},
        {"TestFields.offset", "(1, 2, 3)"},
        {"TestFields.target", "Holder/Hand"},
        {"TestFields.numbers", "[1, 2, 3]"},
        {"TestFields.targets", "[Holder, Hidden/Deep, null]"},
        {"TestFields.prefab", "TestBall"},
        {"TestFields.stopCount", "2"},
        {"TestFields.stop", "{time: 1.5, label: first, offset: (0, 1, 0), at: {x: 0, y: 4}}"},
        {"TestFields.stop.label", "first"},
        {"TestFields.stop.at.y", "4"},
        {"TestFields.version", "3"},
        {"TestFields.defaultStop.label", "default"},
        {"TestFields.defaultStop.at.y", "2"},
        {"Holder:TestFields.count", "7"},
        {"Peers:TestPeer.id", "4"},
        {"Peers:TestPeerB.id", "9"},
        {"Peers:TestPeerB.mood", "Happy"},
        {"Hidden/Deep:TestProbe.label", ""},
        // The transform, read off the object.
        {"Holder:Transform.position", "(1, 2, 3)"},
        {"Holder:Transform.position.y", "2"},
        {"Holder:Transform.localScale", "(2, 2, 2)"},
        {"Holder:Transform.parent", "null"},
        {"Holder/Hand:Transform.localPosition.z", "1"},
        {"Holder/Hand:Transform.parent", "Holder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        // Both strings are new on each pass, so text left from the previous case cannot make this
        // one pass.
        std::string text, error;
        EXPECT_TRUE(ReadFieldText(c.reference, text, error)) << error;
        EXPECT_EQ(text, c.text);
    }
    // Class-level state is read without any instance.
    World empty;
    // Differs from the initial 3, so the read has to reach the live static and not a value taken
    // at registration.
    TestFields::version = 4;
    std::string text, error;
    EXPECT_TRUE(ReadFieldText("TestFields.version", text, error)) << error;
    EXPECT_EQ(text, "4");
    // The static outlives this test, and the table above expects 3. The check in between is an
    // EXPECT, which carries on after a failure, so this line is still reached.
    TestFields::version = 3;
}

TEST_F(RegistryRead, BadReferencesSayWhy) {
    struct Case {
        const char* reference;
        const char* error;
    };
    // The message names the point where the walk stopped: for TestFields.stop.nope that is the
    // nested record's type, TestStop, not TestFields.
    const Case cases[] = {
        {"TestFields", "expected Type.field in 'TestFields'"},
        {"TestNope.count", "no type named 'TestNope'"},
        {"TestFields.nope", "TestFields has no field 'nope'"},
        {"TestFields.stop.nope", "TestStop has no field 'nope'"},
        {"TestFields.count.value", "'count' is not a record"},
        {"Nobody:TestFields.count", "no object 'Nobody'"},
        {"Peers:TestFields.count", "'Peers' has no TestFields"},
        {"TestLink.self", "no TestLink in the loaded scenes"},
        {"Transform.position", "a Transform is read on an object: Object/Path:Transform.position"},
        {"Holder:Transform.nope", "Transform has no field 'nope'"},
        {"Holder:Transform.position.w", "Transform.position has no axis 'w'"},
        {"Nobody:Transform.position", "no object 'Nobody'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        // The sentinel shows that a failed read leaves the caller's text alone.
        std::string text = "untouched", error;
        EXPECT_FALSE(ReadFieldText(c.reference, text, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(text, "untouched");
    }
}

TEST_F(RegistryInvoke, CallsTheOperationOnEveryComponentThatHasIt) {
    SceneObject* peers = SceneObject::Find("Peers");
    auto* a = peers->GetComponent<TestPeer>();
    auto* b = peers->GetComponent<TestPeerB>();
    // TestPeerB derives from TestPeer, so a lookup of the base could return the same component
    // twice; the checks below need two distinct ones.
    ASSERT_NE(a, b);

    struct Case {
        const char* operation;
        Argument argument;
        std::function<bool(const TestPeer&)> holds;
    };
    // The cases run in order on the same two components, so state carries over: Poke appears once
    // to leave pokes at 1. SetWeight with the int 3 shows the conversion to float, and SetMood
    // takes a name or the number behind it.
    const Case cases[] = {
        {"Poke", {}, [](const TestPeer& p) { return p.pokes == 1; }},
        {"SetId", Argument{12}, [](const TestPeer& p) { return p.id == 12; }},
        {"SetWeight", Argument{2.5f}, [](const TestPeer& p) { return p.weight == 2.5f; }},
        {"SetWeight", Argument{3}, [](const TestPeer& p) { return p.weight == 3.0f; }},
        {"SetTitle", Argument{std::string("Grom")}, [](const TestPeer& p) { return p.title == "Grom"; }},
        {"SetMood", Argument{std::string("Grumpy")},
         [](const TestPeer& p) { return p.mood == TestMood::Grumpy; }},
        {"SetMood", Argument{1}, [](const TestPeer& p) { return p.mood == TestMood::Happy; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_TRUE(InvokeOnObject(*peers, c.operation, c.argument));
        EXPECT_TRUE(c.holds(*a));
        EXPECT_TRUE(c.holds(*b));
    }

    // Only B has Shout; nobody has Dance.
    EXPECT_TRUE(InvokeOnObject(*peers, "Shout", {}));
    EXPECT_EQ(b->shouts, 1);
    EXPECT_FALSE(InvokeOnObject(*peers, "Dance", {}));
    // Poke is a registered operation, but Holder carries no component that has it, so the result
    // is false.
    EXPECT_FALSE(InvokeOnObject(*SceneObject::Find("Holder"), "Poke", {}));

    // SetMood is registered on TestPeer and found through TestPeerB's base. Its argument counts as
    // Int, with enumType pointing at the enum's entry; comparing addresses relies on TypeOf
    // returning the same object each time.
    const OperationInfo* setMood = TypeOf<TestPeerB>().FindOperation("SetMood");
    ASSERT_NE(setMood, nullptr);
    EXPECT_EQ(setMood->argument, ArgumentKind::Int);
    EXPECT_EQ(setMood->enumType, &TypeOf<TestMood>());
    EXPECT_EQ(TypeOf<TestPeer>().FindOperation("SetTitle")->argument, ArgumentKind::String);
}

} // namespace
} // namespace engine::test
