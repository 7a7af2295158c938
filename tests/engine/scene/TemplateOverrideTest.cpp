// Per-copy field overrides on template entries: each copy gets its own values, checked like any
// scene field, and a bad override fails the load naming its place.

#include "engine/scene/SceneFile.h"
#include "engine/scene/Template.h"
#include "tests/engine/scene/SceneTestTypes.h"

#include <gtest/gtest.h>

namespace engine::test {
namespace {

class TemplateOverride : public ::testing::Test {
protected:
    void SetUp() override { UseTestBuild(world); }
    // Builds trees straight from JSON, with no scene file or scene manager; placing.json is the
    // name that errors are reported under. Trees from an earlier call are freed first.
    bool Build(const nlohmann::json& objects, std::string& error) {
        LoadContext context("placing.json");
        built.clear();
        return SceneBuilder::BuildTrees(objects, context, built, error);
    }
    // Finds the component by a root's name or by a path below it: for "A/Knob" the root A leaves
    // "Knob" to look up. The slash in the prefix keeps a root A from matching "AB/Knob". Gives
    // null if no object matches.
    TestFields* FieldsAt(std::string_view path) const {
        for (auto& root : built) {
            const std::string name = root->name();
            if (path == name) return root->GetComponent<TestFields>();
            if (path.starts_with(name + "/"))
                if (auto* child = root->FindChild(path.substr(name.size() + 1)))
                    return child->GetComponent<TestFields>();
        }
        return nullptr;
    }
    World world;
    // Declared after world, so the objects are destroyed before it.
    std::vector<std::unique_ptr<SceneObject>> built;
};

TEST_F(TemplateOverride, EachCopyTakesItsOwnValues) {
    // Roots are built in this order: Other is built[0], A built[1], B built[2], C built[3]. An
    // override without a path goes to the copy's root.
    auto objects = nlohmann::json::parse(R"([
      {"name": "Other"},
      {"template": "TestPanel", "name": "A", "overrides": [
        {"type": "TestFields", "fields": {"count": 5}},
        {"path": "Knob", "type": "TestFields", "fields": {"title": "a", "target": "Other"}}]},
      {"template": "TestPanel", "name": "B", "overrides": [
        {"path": "Knob", "type": "TestFields", "fields": {"count": 7}}]},
      {"template": "TestPanel", "name": "C"}
    ])");
    std::string error;
    ASSERT_TRUE(Build(objects, error)) << error;
    EXPECT_EQ(FieldsAt("A")->count, 5);
    EXPECT_EQ(FieldsAt("A")->title, "base") << "fields not overridden keep the template's";
    EXPECT_EQ(FieldsAt("A/Knob")->title, "a");
    EXPECT_EQ(FieldsAt("A/Knob")->target.get(), built[0].get()) << "references resolve in the placing file";
    EXPECT_EQ(FieldsAt("B/Knob")->count, 7);
    EXPECT_EQ(FieldsAt("B/Knob")->target.get(), built[2].get())
        << "the template's own reference stays in its copy";
    // C has no overrides and comes last, so 1 and 2 here show that the values given to A and B did
    // not leak into the template.
    EXPECT_EQ(FieldsAt("C")->count, 1);
    EXPECT_EQ(FieldsAt("C/Knob")->count, 2);
}

TEST_F(TemplateOverride, BadOverridesFailTheLoadNamingThePlace) {
    struct Case {
        const char* overrides;
        std::vector<std::string> parts;
    };
    // A case is one entry of the overrides array. The last is a bare string, which is valid JSON
    // but not an object, so it passes the parser and has to be refused by the builder.
    const Case cases[] = {
        {R"({"path": "Nowhere", "type": "TestFields", "fields": {}})",
         {"object 'A/Nowhere'", "names no object"}},
        {R"({"path": "Knob", "type": "TestLink", "fields": {}})",
         {"component 'TestLink'", "no such component"}},
        {R"({"type": "NoSuchType", "fields": {}})", {"unknown component type"}},
        {R"({"type": "TestFields", "fields": {"nothing": 1}})", {"field 'nothing'", "unknown field"}},
        {R"({"type": "TestFields", "fields": {"count": "five"}})", {"field 'count'", "expected an integer"}},
        {R"({"path": "Knob", "type": "TestFields", "fields": {"target": "Missing"}})",
         {"field 'target'", "no object at path 'Missing'"}},
        {R"({"type": "TestFields", "fields": {}, "colour": 1})", {"unknown key 'colour' on an override"}},
        {R"({"fields": {}})", {"needs a \"type\" string"}},
        {R"("TestFields")", {"an override must be an object"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overrides);
        auto objects = nlohmann::json::parse(
            std::string(R"([{"template": "TestPanel", "name": "A", "overrides": [)") + c.overrides + "]}]");
        std::string error;
        EXPECT_FALSE(Build(objects, error));
        // The file named is the one that holds the override, not the template's.
        EXPECT_NE(error.find("placing.json"), std::string::npos) << error;
        for (const std::string& part : c.parts)
            EXPECT_NE(error.find(part), std::string::npos) << error;
    }
    std::string error;
    // Here the overrides value itself has the wrong shape, an object in place of an array, so it
    // cannot be written as an entry in the table above.
    EXPECT_FALSE(Build(nlohmann::json::parse(R"([{"template": "TestPanel", "overrides": {}}])"), error));
    EXPECT_NE(error.find("\"overrides\" must be an array"), std::string::npos) << error;
}

} // namespace
} // namespace engine::test
