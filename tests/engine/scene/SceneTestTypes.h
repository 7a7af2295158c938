#pragma once
// Registered types used by the scene-file, registry and template tests, and the build list of
// the scenes in tests/data.

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Template.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace engine::test {

enum class TestMood { Calm, Happy, Grumpy = 5 };

struct TestPoint {
    int x = 0;
    int y = 0;
};

struct TestStop {
    float time = 0.0f;
    std::string label;
    glm::vec3 offset{0.0f};
    TestPoint at;
};

class TestPeer : public Behaviour {
public:
    int id = 0;
    float weight = 0.0f;
    std::string title;
    TestMood mood = TestMood::Calm;
    int pokes = 0;

    void Poke() { ++pokes; }
    void SetId(int value) { id = value; }
    void SetWeight(float value) { weight = value; }
    void SetTitle(std::string value) { title = std::move(value); }
    void SetMood(TestMood value) { mood = value; }
};

class TestPeerB : public TestPeer {
public:
    int shouts = 0;
    void Shout() { ++shouts; }
};

class TestFields : public Behaviour {
public:
    bool flag = false;
    int count = 0;
    float speed = 0.0f;
    std::string title;
    TestMood mood = TestMood::Calm;
    glm::vec3 offset{0.0f};
    glm::vec4 tint{0.0f};
    glm::vec4 shade{0.0f};
    Ref<SceneObject> target;
    Ref<TestPeer> peer;
    Ref<TestPeer> chosenPeer;
    std::vector<int> numbers;
    std::vector<Ref<SceneObject>> targets;
    TestStop stop;
    std::vector<TestStop> stops;
    TemplateRef prefab;

    static inline int version = 3;
    static inline TestStop defaultStop{0.25f, "default", {0, 0, 0}, {1, 2}};
};

// Loads another scene from its Awake, as a loading screen does.
class TestChainLoader : public Behaviour {
public:
    std::string next;
    void Awake() override { SceneManager::Get().LoadSceneAsync(next, LoadSceneMode::Additive); }
};

// Template parts: references that must point into the copy they belong to.
class TestLink : public Behaviour {
public:
    Ref<SceneObject> self;
    Ref<SceneObject> shadow;
    Ref<Behaviour> shadowProbe;
    glm::vec3 positionAtAwake{0.0f};
    void Awake() override { positionAtAwake = transform().position(); }
};

// Points the asset folder at tests/data and lists its scenes as the build.
inline void UseTestBuild(World& world) {
    Assets::SetRoot(STORYBOOK_TEST_DATA);
    world.scenes().SetBuildList(
        {"scenes/Fields.json", "scenes/Alpha.json", "scenes/Beta.json", "scenes/Chain.json",
         "scenes/BadSyntax.json", "scenes/BadType.json", "scenes/BadField.json", "scenes/BadValue.json",
         "scenes/BadEnum.json", "scenes/BadElement.json", "scenes/BadRef.json", "scenes/BadRefComponent.json",
         "scenes/BadRefType.json", "scenes/BadTemplate.json", "scenes/BadKey.json", "scenes/Instances.json",
         "scenes/BadInstance.json", "scenes/BadInstanceLoop.json", "scenes/BadInstanceOutside.json",
         "scenes/BadSelfField.json", "scenes/BadPairField.json", "scenes/BadHugeNumber.json"});
}

} // namespace engine::test
