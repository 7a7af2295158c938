// Controller files: every part of the format, the shared cache, and one clear message naming
// the file and the place for each kind of bad content.

#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"
#include "engine/scene/Assets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::test {
namespace {

using nlohmann::json;

// Loads animator controllers from the test data folder and from JSON in memory, and checks the
// parsed fields, the sharing of loaded files and the error texts. Load goes by name through Assets
// and a cache, while FromJson takes a parsed value and a label that stands in for the file in
// messages. Either one gives an empty reference on bad content and puts one message in the error
// string. The asset root is global, so the fixture points it at the test data and puts the old one
// back.
class AnimController : public ::testing::Test {
protected:
    // The old root is saved first, because TearDown needs it to leave later tests of the same
    // process with the root they expect.
    void SetUp() override {
        previousRoot_ = Assets::root();
        Assets::SetRoot(STORYBOOK_TEST_DATA);
    }
    void TearDown() override { Assets::SetRoot(previousRoot_); }

    // Builds the path as the loader reports it, so that expected messages hold on any machine.
    static std::string File(const std::string& name) {
        return std::string(STORYBOOK_TEST_DATA) + "/animators/" + name;
    }

private:
    std::string previousRoot_;
};

TEST_F(AnimController, ReadsEveryPartOfTheFormat) {
    std::string error;
    AnimatorControllerRef ref = AnimatorControllerRef::Load("Walker", &error);
    // Everything below reads through the reference, so a failed load has to end the test here and
    // print the loader's message.
    ASSERT_TRUE(ref) << error;
    const AnimatorController& c = *ref.get();
    EXPECT_EQ(c.name, "Walker");
    EXPECT_EQ(c.file, File("Walker.json"));

    ASSERT_EQ(c.parameters.size(), 4u);
    EXPECT_EQ(c.parameters[0].type, AnimatorParameterType::Bool);
    EXPECT_EQ(c.parameters[1].type, AnimatorParameterType::Trigger);
    EXPECT_EQ(c.parameters[2].type, AnimatorParameterType::Int);
    EXPECT_EQ(c.parameters[3].type, AnimatorParameterType::Float);
    EXPECT_FLOAT_EQ(c.parameters[3].defaultValue.f, 0.5f);
    // Lookup gives an index into parameters, here 2 for the third one, or -1 for a name that is
    // not declared.
    EXPECT_EQ(c.FindParameter("hits"), 2);
    EXPECT_EQ(c.FindParameter("Hits"), -1) << "names match exactly";

    ASSERT_EQ(c.layers.size(), 2u);
    const AnimatorLayer& base = c.layers[0];
    // defaultState is an index into the layer's states, not a name, and is compared with what
    // FindState gives for "Idle".
    EXPECT_EQ(base.defaultState, base.FindState("Idle"));
    EXPECT_FLOAT_EQ(base.weight, 1.0f);
    EXPECT_TRUE(base.ikPass) << "the first layer has the look-at pass unless told";
    const AnimatorState& walk = base.states[static_cast<std::size_t>(base.FindState("Walk"))];
    EXPECT_TRUE(walk.loop);
    EXPECT_FLOAT_EQ(walk.speed, 2.0f);
    const AnimatorState& hit = base.states[static_cast<std::size_t>(base.FindState("Hit"))];
    EXPECT_FALSE(hit.loop);
    EXPECT_FLOAT_EQ(hit.length, 1.0f);

    // Events come sorted by time, equal times in file order, each with its argument.
    const AnimatorState& jump = base.states[static_cast<std::size_t>(base.FindState("Jump"))];
    std::vector<std::string> operations;
    for (const AnimatorEvent& e : jump.events)
        operations.push_back(e.operation);
    // The order matters at run time: the animator tests rely on events of equal time being called
    // in the order of the file.
    EXPECT_EQ(operations, (std::vector<std::string>{"Count", "Scale", "Mark", "Say"}));
    // The argument is a variant that keeps the kind found in the file; std::monostate stands for
    // an event without one.
    EXPECT_EQ(std::get<int>(jump.events[0].argument), 3);
    EXPECT_FLOAT_EQ(std::get<float>(jump.events[1].argument), 0.25f);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(jump.events[2].argument));
    EXPECT_EQ(std::get<std::string>(jump.events[3].argument), "soft");

    ASSERT_EQ(base.transitions.size(), 5u);
    // Both lists hold indices into transitions. Those from any state, 2 and 4, are kept apart from
    // those of a single state, which lets the any-state ones be tried first. Idle has just number
    // 0.
    EXPECT_EQ(base.anyStateTransitions, (std::vector<int>{2, 4}));
    EXPECT_EQ(base.stateTransitions[static_cast<std::size_t>(base.FindState("Idle"))], (std::vector<int>{0}));
    const AnimatorTransition& toJump = base.transitions[2];
    // No single state is the source here, so from holds a marker instead of a state index.
    EXPECT_EQ(toJump.from, AnimatorTransition::kAnyState);
    // A fixed duration counts in seconds, so this blend takes 0.1 s. The one at index 3 counts as
    // a fraction of its source state's length.
    EXPECT_TRUE(toJump.fixedDuration);
    EXPECT_FLOAT_EQ(toJump.duration, 0.1f);
    const AnimatorTransition& back = base.transitions[3];
    EXPECT_TRUE(back.hasExitTime);
    EXPECT_FLOAT_EQ(back.exitTime, 0.9f);
    EXPECT_FALSE(back.fixedDuration);
    EXPECT_FLOAT_EQ(back.offset, 0.25f);
    const AnimatorTransition& toHit = base.transitions[4];
    EXPECT_TRUE(toHit.toSelf);
    ASSERT_EQ(toHit.conditions.size(), 2u);
    EXPECT_EQ(toHit.conditions[0].mode, AnimatorConditionMode::Greater);
    // An int parameter is compared through intThreshold and a float one through threshold, so a
    // reader has to pick the field by the parameter's type.
    EXPECT_EQ(toHit.conditions[0].intThreshold, 0);
    EXPECT_FLOAT_EQ(toHit.conditions[1].threshold, 0.75f);

    const AnimatorLayer& upper = c.layers[1];
    EXPECT_FLOAT_EQ(upper.weight, 0.5f);
    EXPECT_EQ(upper.defaultState, 0) << "the first state unless told";
    EXPECT_TRUE(upper.ikPass);
    // Length 1 and no looping are what a state has when the file gives neither.
    EXPECT_FLOAT_EQ(upper.states[0].length, 1.0f);
    EXPECT_FALSE(upper.states[0].loop);
}

TEST_F(AnimController, LoadsOnceAndDropsWhatNoOneHolds) {
    // Entries left over from earlier tests are dropped first. Otherwise they would be counted in
    // before, and the last unload would end below that number.
    AnimatorControllerRef::UnloadUnused();
    const std::size_t before = AnimatorControllerRef::cachedCount();
    AnimatorControllerRef a = AnimatorControllerRef::Load("Walker");
    // The name with its extension reaches the same cache entry, so the count rises by one for two
    // loads.
    AnimatorControllerRef b = AnimatorControllerRef::Load("Walker.json");
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(b.name(), "Walker");
    EXPECT_EQ(AnimatorControllerRef::cachedCount(), before + 1);
    // The general asset unload covers controllers too, but keeps one that a reference still holds.
    Assets::UnloadUnusedAssets();
    EXPECT_EQ(AnimatorControllerRef::cachedCount(), before + 1) << "still held";
    // Both references share the entry, so both must let go before the unload can drop it.
    a = {};
    b = {};
    Assets::UnloadUnusedAssets();
    EXPECT_EQ(AnimatorControllerRef::cachedCount(), before);
}

TEST_F(AnimController, BadFilesGiveOneMessageWithTheFileAndThePlace) {
    struct Case {
        const char* name;
        std::string message;
    };
    // The first two cases name the layer, the transition and its states; a syntax error gives line
    // and column instead. The last two are refused for the name itself, before a path is made, so
    // no folder appears in their message.
    const std::vector<Case> cases{
        {"BadTransition",
         File("BadTransition.json") +
             ": layer 'Base', transition 0 (Idle -> Flying): to: no state 'Flying' in this layer"},
        {"BadCondition",
         File("BadCondition.json") +
             ": layer 'Base', transition 0 (Idle -> Run), condition 0: no parameter 'speed' is declared"},
        {"BadSyntax", File("BadSyntax.json") + ":3:28: syntax error"},
        {"Missing", File("Missing.json") + ": cannot be read"},
        {"../scenes/Alpha", "Animator controller name '../scenes/Alpha' is not a plain file name"},
        {"", "Animator controller name '' is not a plain file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(AnimatorControllerRef::Load(c.name, &error));
        // Compares the start of the text, which leaves the JSON library free to word the rest of a
        // syntax error.
        EXPECT_EQ(error.substr(0, c.message.size()), c.message) << error;

        ScopedLogCapture log; // without an error string, the message goes to the log
        EXPECT_FALSE(AnimatorControllerRef::Load(c.name));
        // Loading the same name a second time fails again with the same text, so a failed load
        // leaves nothing usable in the cache.
        ASSERT_EQ(log.sink().lines().size(), 1u);
        EXPECT_EQ(log.sink().lines()[0].level, LogLevel::Error);
        EXPECT_EQ(log.sink().lines()[0].text, error);
    }
}

// Each case edits one part of a small valid controller.
TEST_F(AnimController, RejectsBadContentAtItsPlace) {
    // Two states, one transition and a parameter of each type but float: enough for every path
    // edited below.
    const json valid = json::parse(R"({
        "parameters": [{"name": "on", "type": "bool"}, {"name": "n", "type": "int"},
                       {"name": "go", "type": "trigger"}],
        "layers": [{"name": "Base",
                    "states": [{"name": "A", "loop": true}, {"name": "B"}],
                    "transitions": [{"from": "A", "to": "B",
                                     "conditions": [{"parameter": "on", "mode": "true"}]}]}]})");
    {
        std::string error;
        // The unedited controller has to pass. If it did not, the cases could fail for a reason
        // that has nothing to do with their edit.
        EXPECT_TRUE(AnimatorControllerRef::FromJson(valid, "t", &error)) << error;
    }
    struct Case {
        const char* pointer;
        json value;
        std::string message;
    };
    // Each entry is a JSON pointer, the value to put there and the text to expect. A message uses
    // the edited names: with "C" as the source, the transition reads (C -> B). Some texts leave
    // out the leading place, since they are searched for anywhere in the message.
    const std::vector<Case> cases{
        {"/colour", "red", "t: unknown key 'colour'"},
        {"/parameters/1/name", "on", "t: parameter 'on': declared twice"},
        {"/parameters/0/type", "boolean", "t: parameter 'on': \"type\" must be"},
        {"/parameters/1/default", 1.5, "t: parameter 'n': \"default\" does not suit the type int"},
        {"/layers/0/weight", 0.5, "t: layer 'Base': the first layer's weight is always 1"},
        {"/layers/0/defaultState", "C", "t: layer 'Base': defaultState: no state 'C' in this layer"},
        {"/layers/0/states/1/name", "A", "t: layer 'Base', state 'A': declared twice"},
        {"/layers/0/states/1/name", "any", "t: layer 'Base', state 'any': \"any\" is reserved"},
        {"/layers/0/states/0/length", 0,
         "t: layer 'Base', state 'A': \"length\" must be a number greater than 0"},
        {"/layers/0/states/0/loop", "yes", "t: layer 'Base', state 'A': \"loop\" must be true or false"},
        {"/layers/0/states/0/events", json::parse(R"([{"time": 1.5, "operation": "X"}])"),
         "t: layer 'Base', state 'A', event 0: \"time\" must be a number from 0 to 1, got 1.5"},
        {"/layers/0/states/0/events", json::parse(R"([{"time": 0.5, "operation": "X", "arg": [1]}])"),
         "t: layer 'Base', state 'A', event 0: \"arg\" must be an int, a float, a string or a list of two or "
         "three numbers"},
        {"/layers/0/transitions/0/from", "C", "t: layer 'Base', transition 0 (C -> B): from: no state 'C'"},
        {"/layers/0/transitions/0/conditions", json::array(),
         "t: layer 'Base', transition 0 (A -> B): needs conditions or an \"exitTime\""},
        {"/layers/0/transitions/0/toSelf", true,
         "(A -> B): \"toSelf\" applies only to transitions from \"any\""},
        {"/layers/0/transitions/0/duration", -1,
         "(A -> B): \"duration\" must be a number of at least 0, got -1"},
        {"/layers/0/transitions/0/conditions/0/mode", "greater",
         "(A -> B), condition 0: mode 'greater' does not suit the bool parameter 'on'"},
        {"/layers/0/transitions/0/conditions/0/mode", "maybe", "condition 0: unknown mode 'maybe'"},
        {"/layers/0/transitions/0/conditions/0/parameter", "n",
         "mode 'true' does not suit the int parameter 'n'"},
        {"/layers/0/transitions/0/conditions/0",
         json::parse(R"({"parameter": "n", "mode": "equals", "value": 1.5})"),
         "condition 0: the int parameter 'n' needs an integer \"value\""},
        {"/layers/0/transitions/0/conditions/0", json::parse(R"({"parameter": "n", "mode": "less"})"),
         "condition 0: mode 'less' needs a \"value\""},
        {"/layers/0/transitions/0/conditions/0",
         json::parse(R"({"parameter": "go", "mode": "trigger", "value": 1})"),
         "condition 0: mode 'trigger' takes no \"value\""},
        {"/layers/0/states", json::array(),
         "t: layer 'Base': \"states\" must be an array of at least one state"},
        {"/layers", json::array(), "t: \"layers\" must be an array of at least one layer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        json edited = valid;
        // Indexing with a pointer creates a member that is not there yet, which is how "/colour"
        // and the "events" lists get in. An existing member is replaced as a whole.
        edited[json::json_pointer(c.pointer)] = c.value;
        std::string error;
        EXPECT_FALSE(AnimatorControllerRef::FromJson(edited, "t", &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.substr(0, 3), "t: ") << "every message starts with the file";
    }
}

} // namespace
} // namespace engine::test
