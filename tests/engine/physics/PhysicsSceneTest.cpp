// Rigid bodies and colliders in scene files: every field loads, checks read them back, and bad
// values fail the load by name.

#include "tests/engine/physics/PhysicsTestSupport.h"

#include "engine/scene/Registry.h"
#include "engine/scene/SceneFile.h"

#include <nlohmann/json.hpp>

namespace engine::test {
namespace {

using PhysicsScene = PhysicsTest;

// Only builds the object trees, which the caller then owns through the vector. They aren't part of
// a world until they are attached, so a failed load needs no clean-up there.
bool Build(const nlohmann::json& objects, std::vector<std::unique_ptr<SceneObject>>& built,
           std::string& error) {
    LoadContext context("scenes/physics.json");
    return SceneBuilder::BuildTrees(objects, context, built, error);
}

// Returns a failed read as text, so that a comparison prints the reason in place of a value and
// the table of cases goes on.
std::string Field(const std::string& reference) {
    std::string text, error;
    if (!ReadFieldText(reference, text, error)) return "error: " + error;
    return text;
}

TEST_F(PhysicsScene, FieldsLoadAndReadBack) {
    const auto objects = R"([
      {"name": "Floor", "transform": {"position": [0, -0.5, 0]}, "components": [
        {"type": "BoxCollider", "fields": {"size": [20, 1, 20], "friction": 0.4, "bounciness": 0.1}}]},
      {"name": "Ball", "transform": {"position": [0, 2, 0]}, "components": [
        {"type": "SphereCollider", "fields": {"radius": 0.25, "center": [0, 0.5, 0]}},
        {"type": "Rigidbody", "fields": {"mass": 2, "drag": 0.5, "angularDrag": 0.25, "useGravity": true,
                                         "isKinematic": false, "velocity": [1, 0, 0],
                                         "angularVelocity": [0, 1, 0]}}]},
      {"name": "Pill", "components": [
        {"type": "CapsuleCollider", "fields": {"radius": 0.3, "height": 1.5, "direction": "Z", "isTrigger": true}}]}
    ])"_json;
    std::vector<std::unique_ptr<SceneObject>> built;
    std::string error;
    ASSERT_TRUE(Build(objects, built, error)) << error;
    // Ownership moves to the world here. This has to come before any field is read, because
    // references find their object by its name in the world.
    world.AttachAll(std::move(built), *world.activeScene());

    struct Case {
        const char* reference;
        const char* text;
    };
    // The expected texts follow the checks' own format: whole numbers lose their decimals, vectors
    // stand in brackets and the direction reads as its letter. The isSleeping entry isn't in the
    // JSON, so it shows the state of the body itself.
    const Case cases[] = {
        {"Floor:BoxCollider.size", "(20, 1, 20)"},
        {"Floor:BoxCollider.friction", "0.4"},
        {"Floor:BoxCollider.bounciness", "0.1"},
        {"Floor:BoxCollider.isTrigger", "false"},
        {"Ball:SphereCollider.radius", "0.25"},
        {"Ball:SphereCollider.center", "(0, 0.5, 0)"},
        {"Ball:Rigidbody.mass", "2"},
        {"Ball:Rigidbody.drag", "0.5"},
        {"Ball:Rigidbody.angularDrag", "0.25"},
        {"Ball:Rigidbody.useGravity", "true"},
        {"Ball:Rigidbody.isKinematic", "false"},
        {"Ball:Rigidbody.velocity", "(1, 0, 0)"},
        {"Ball:Rigidbody.angularVelocity", "(0, 1, 0)"},
        {"Ball:Rigidbody.isSleeping", "false"},
        {"Pill:CapsuleCollider.radius", "0.3"},
        {"Pill:CapsuleCollider.height", "1.5"},
        {"Pill:CapsuleCollider.direction", "Z"},
        {"Pill:CapsuleCollider.isTrigger", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(Field(c.reference), c.text);
    }
    // Searching by the base type has to find the box, the sphere and the capsule, one of each in
    // the scene.
    EXPECT_EQ(world.FindComponents(TypeOf<Collider>(), false).size(), 3u) << "each shape is a Collider";

    Steps(5);
    auto* ball = SceneObject::Find("Ball")->GetComponent<Rigidbody>();
    // The file loads a y velocity of 0, so this makes sure that gravity has changed it. Otherwise
    // the comparison below could pass on the loaded value.
    ASSERT_LT(ball->velocity.y, 0.0f);
    EXPECT_EQ(Field("Ball:Rigidbody.velocity"), FieldTraits<glm::vec3>::Text(ball->velocity))
        << "checks see the velocity the step wrote back";
}

// The cases cover a number where a vector belongs, text for a flag, an unknown direction, a vector
// one number short, and a field that a sphere doesn't have.
TEST_F(PhysicsScene, BadValuesFailTheLoadByName) {
    struct Case {
        const char* component;
        const char* fields;
        const char* named;
    };
    const Case cases[] = {
        {"Rigidbody", R"({"velocity": 3})", "velocity"},
        {"Rigidbody", R"({"isKinematic": "yes"})", "isKinematic"},
        {"CapsuleCollider", R"({"direction": "W"})", "direction"},
        {"BoxCollider", R"({"size": [1, 2]})", "size"},
        {"SphereCollider", R"({"height": 1})", "height"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // The nested braces follow the JSON library's rule: a list of pairs that start with a
        // string becomes an object, and any other list an array. The result is an array of one
        // object, whose components are again an array of one.
        const nlohmann::json objects = nlohmann::json::array(
            {{{"name", "Thing"},
              {"components", {{{"type", c.component}, {"fields", nlohmann::json::parse(c.fields)}}}}}});
        std::vector<std::unique_ptr<SceneObject>> built;
        std::string error;
        EXPECT_FALSE(Build(objects, built, error));
        // The message has to name both the field and its component, as the field alone wouldn't
        // tell an author which part of the object to correct.
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_NE(error.find(c.component), std::string::npos) << error;
    }
}

} // namespace
} // namespace engine::test
