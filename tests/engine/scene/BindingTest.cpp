// Scene-file call bindings: what loads (and the one message when it does not), what a call
// reaches, and how session scripts find a binding by "Type.Operation".

#include "engine/scene/Binding.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneFile.h"
#include "tests/engine/scene/SceneTestTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine::test {
namespace {

class BindingHolder : public Behaviour {
public:
    std::vector<Binding> calls;
    Binding one;
    int cleared = 0;
    void Clear() {
        calls.clear();
        ++cleared;
    }
    static inline int resets = 0;
    static void Reset() { ++resets; }
    float x = 0, y = 0;
    void Place(float px, float py) {
        x = px;
        y = py;
    }
    SceneObject* aimedAt = nullptr;
    void AimAt(SceneObject* object) { aimedAt = object; }
};

REGISTER_TYPE(BindingHolder) {
    type.Field("calls", &BindingHolder::calls);
    type.Field("one", &BindingHolder::one);
    type.Operation("Clear", &BindingHolder::Clear);
    type.Operation("Reset", &BindingHolder::Reset);
    type.Operation("Place", &BindingHolder::Place);
    type.Operation("AimAt", &BindingHolder::AimAt);
}

// Gives a test its own World and a memory sink that captures log lines, so it can check both what
// a call changed and what it reported.
class Bindings : public ::testing::Test {
protected:
    void SetUp() override {
        sink = std::make_shared<MemorySink>();
        Log::AddSink(sink);
    }
    // Takes the sink out of the shared Log again, so later tests don't write into it.
    void TearDown() override { Log::RemoveSink(sink); }

    // Builds Peer (TestPeer), PeerB (TestPeerB), Both (TestPeer and TestPeerB), Plain (nothing)
    // and Holder, whose "calls" field gets `calls`. Returns the load error, "" when it loaded.
    std::string Load(const std::string& calls) {
        // The argument is pasted in as raw JSON, so it must be a complete array. Text that does
        // not parse makes nlohmann's parse throw instead of coming back as a load error.
        const std::string entries = R"([
            {"name": "Peer", "components": [{"type": "TestPeer"}]},
            {"name": "PeerB", "components": [{"type": "TestPeerB"}]},
            {"name": "Both", "components": [{"type": "TestPeer"}, {"type": "TestPeerB"}]},
            {"name": "Plain"},
            {"name": "Holder", "components": [{"type": "BindingHolder", "fields": {"calls": )" +
                                    calls + "}}]}]";
        LoadContext context("bindings.json");
        // Objects are collected here first and join the world only once BuildTrees has succeeded.
        // On failure this vector is dropped on return, so the world is left as it was.
        std::vector<std::unique_ptr<SceneObject>> built;
        std::string error;
        if (!SceneBuilder::BuildTrees(nlohmann::json::parse(entries), context, built, error)) return error;
        world.AttachAll(std::move(built), *world.activeScene());
        return {};
    }
    template <class T>
    T& On(const std::string& name) {
        // Nothing is checked for null: the named object must exist and hold a T, so call this only
        // after a successful Load.
        return *world.FindObject(name)->GetComponent<T>();
    }
    BindingHolder& Holder() { return On<BindingHolder>("Holder"); }

    World world;
    std::shared_ptr<MemorySink> sink;
};

TEST_F(Bindings, LoadedCallsReachTheirOperationsWithTheirArguments) {
    ASSERT_EQ(Load(R"([
        {"target": "Peer", "type": "TestPeer", "operation": "Poke"},
        {"target": "Peer", "type": "TestPeer", "operation": "SetId", "arg": 7},
        {"target": "Peer", "type": "TestPeer", "operation": "SetWeight", "arg": 2},
        {"target": "Peer", "type": "TestPeer", "operation": "SetMood", "arg": "Grumpy"},
        {"target": "Peer", "operation": "SetTitle", "arg": "untyped"},
        {"target": "PeerB", "type": "TestPeer", "operation": "Poke"},
        {"target": "Both", "operation": "Poke"},
        {"target": "Holder", "type": "BindingHolder", "operation": "Reset"},
        {"target": "Holder", "type": "BindingHolder", "operation": "Place", "arg": [0.5, -3]},
        {"target": "Holder", "type": "BindingHolder", "operation": "AimAt", "arg": "Plain"}])"),
              "");
    const int resets = BindingHolder::resets;
    InvokeAll(Holder().calls);
    const TestPeer& peer = On<TestPeer>("Peer");
    EXPECT_EQ(peer.pokes, 1);
    EXPECT_EQ(peer.id, 7);
    EXPECT_EQ(peer.weight, 2.0f);
    EXPECT_EQ(peer.mood, TestMood::Grumpy);
    EXPECT_EQ(peer.title, "untyped");
    EXPECT_EQ(On<TestPeerB>("PeerB").pokes, 1); // through its base type
    // Without a type every component that has the operation takes the call.
    for (auto* c : world.FindObject("Both")->GetComponents<TestPeer>())
        EXPECT_EQ(c->pokes, 1);
    EXPECT_EQ(BindingHolder::resets, resets + 1);
    EXPECT_EQ(Holder().x, 0.5f);
    EXPECT_EQ(Holder().y, -3.0f);
    EXPECT_EQ(Holder().aimedAt, world.FindObject("Plain")) << "an object argument is found by its path";
    EXPECT_EQ(BindingText(Holder().calls[0]), "Peer:TestPeer.Poke");
    EXPECT_EQ(BindingText(Holder().calls[4]), "Peer:SetTitle");
    EXPECT_EQ(sink->lines().size(), 0u);
}

TEST_F(Bindings, ALoadFailsWithOneMessageSayingWhy) {
    struct Case {
        std::string binding, message;
    };
    const Case cases[] = {
        {R"({"target": "Peer", "operation": "Poke", "args": 1})", "unknown binding key 'args'"},
        {R"({"operation": "Poke"})", "needs a \"target\""},
        {R"({"target": "Peer"})", "needs an \"operation\""},
        {R"({"target": "Peer", "type": "Nobody", "operation": "Poke"})", "no type named 'Nobody'"},
        {R"({"target": "Peer", "type": "TestPeer", "operation": "Shout"})",
         "TestPeer has no operation 'Shout'"},
        {R"({"target": "Peer", "type": "TestPeer", "operation": "SetId"})",
         "operation 'SetId' needs an \"arg\""},
        {R"({"target": "Peer", "type": "TestPeer", "operation": "Poke", "arg": 1})", "takes no argument"},
        {R"({"target": "Peer", "type": "TestPeer", "operation": "SetId", "arg": "x"})",
         "takes a whole number"},
        {R"({"target": "Peer", "type": "TestPeer", "operation": "SetId", "arg": 3000000000})", "int range"},
        {R"({"target": "Peer", "type": "TestPeer", "operation": "SetWeight", "arg": 1e300})",
         "takes a number"},
        {R"({"target": "Peer", "type": "TestPeer", "operation": "SetMood", "arg": "Sleepy"})",
         "'Sleepy' is not a value of TestMood"},
        {R"({"target": "Holder", "type": "BindingHolder", "operation": "Place", "arg": [1]})",
         "takes a list of 2 numbers"},
        {R"({"target": "Holder", "type": "BindingHolder", "operation": "AimAt", "arg": 3})",
         "takes an object path"},
        {R"({"target": "Holder", "type": "BindingHolder", "operation": "AimAt", "arg": "Nowhere"})",
         "no object at path 'Nowhere' for its argument"},
        {R"({"target": "Holder", "operation": "AimAt", "arg": "Plain"})", "name the binding's type"},
        {R"({"target": "Nowhere", "type": "TestPeer", "operation": "Poke"})",
         "binding: no object at path 'Nowhere'"},
        {R"({"target": "Plain", "type": "TestPeer", "operation": "Poke"})", "object 'Plain' has no TestPeer"},
        {R"({"target": "Plain", "operation": "Poke"})", "nothing on 'Plain' has operation 'Poke'"},
        {R"({"target": "Peer", "operation": "SetId", "arg": true})",
         "binding: TestPeer.SetId: operation 'SetId'"},
        {R"({"target": "Peer", "operation": "SetId"})", "needs an \"arg\""},
    };
    for (const Case& c : cases) {
        std::string error = Load("[" + c.binding + "]");
        EXPECT_NE(error.find(c.message), std::string::npos) << c.binding << "\n -> " << error;
        EXPECT_NE(error.find("bindings.json"), std::string::npos) << error;
        EXPECT_NE(error.find("calls"), std::string::npos) << error;
    }
    EXPECT_EQ(world.FindObject("Holder"), nullptr); // nothing half-loaded
}

TEST_F(Bindings, CallsSkipWhatIsGoneAndSurviveTheListChanging) {
    ASSERT_EQ(Load(R"([
        {"target": "PeerB", "type": "TestPeer", "operation": "Poke"},
        {"target": "Holder", "type": "BindingHolder", "operation": "Clear"},
        {"target": "Peer", "type": "TestPeer", "operation": "Poke"}])"),
              "");
    std::vector<Binding> calls = Holder().calls;
    SceneObject::Destroy(world.FindObject("PeerB"));
    // Flushed here so the destroy has taken effect before the binding is invoked.
    world.FlushDestroys();
    // A missing target is not fatal: Invoke returns false and logs the call by type and operation.
    EXPECT_FALSE(calls[0].Invoke());
    EXPECT_TRUE(sink->Contains("binding TestPeer.Poke: its target is gone"));

    // The second call empties the list being run; the third still runs.
    InvokeAll(Holder().calls);
    // The list held three calls: PeerB's is skipped because its target is gone, Clear then empties
    // the vector, and Peer is still poked once. InvokeAll therefore can't depend on iterators or
    // references into the caller's list while it runs.
    EXPECT_EQ(Holder().cleared, 1);
    EXPECT_TRUE(Holder().calls.empty());
    EXPECT_EQ(On<TestPeer>("Peer").pokes, 1);
}

// A name matches through the type written in the binding or through a component its target holds,
// so one binding can answer to several names.
TEST_F(Bindings, CallsOperationFindsABindingByTypeAndOperation) {
    ASSERT_EQ(Load(R"([
        {"target": "PeerB", "type": "TestPeer", "operation": "Poke"},
        {"target": "Both", "operation": "SetId", "arg": 1},
        {"target": "Peer", "type": "TestPeer", "operation": "SetTitle", "arg": "t"}])"),
              "");
    const std::vector<Binding>& calls = Holder().calls;
    struct Case {
        std::string name;
        bool calls;
    };
    // The untyped SetId is aimed at Both, which holds a TestPeer and a TestPeerB, so both names
    // find it. SetTitle is aimed at Peer, which makes TestPeerB.SetTitle false. BindingHolder.Poke
    // is false because no Poke targets the holder, and a bare "Poke" names no type.
    const Case cases[] = {
        {"TestPeer.Poke", true},   {"TestPeerB.Poke", true}, // named by its base type, lands on a TestPeerB
        {"TestPeer.SetId", true},                            // untyped, lands on a TestPeer
        {"TestPeerB.SetId", true}, {"TestPeerB.SetTitle", false}, // Peer holds no TestPeerB
        {"TestPeer.Shout", false}, {"BindingHolder.Poke", false}, {"Nobody.Poke", false}, {"Poke", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallsOperation(calls, c.name), c.calls) << c.name;
}

} // namespace
} // namespace engine::test
