// Finding components by their own type, a base type or an interface beside them: the answers a
// type lookup remembers must match what a cast would say, whatever order objects ask in.

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine::test {
namespace {

struct Pingable {
    virtual ~Pingable() = default;
    virtual int Ping() const = 0;
};

class Walker : public Behaviour {};
class Runner final : public Walker {};
// The interface comes second, so finding it moves the pointer.
class Bell final : public Behaviour, public Pingable {
public:
    int Ping() const override { return 7; }
};

TEST(ComponentLookup, OwnBaseAndInterfaceTypesAreFoundInAnyOrder) {
    World world;
    SceneObject* first = SceneObject::Create("First");
    auto* bell = first->AddComponent<Bell>();
    auto* runner = first->AddComponent<Runner>();
    auto* walker = first->AddComponent<Walker>();
    SceneObject* second = SceneObject::Create("Second");
    auto* walker2 = second->AddComponent<Walker>();
    auto* runner2 = second->AddComponent<Runner>();

    for (int round = 0; round < 2; ++round) { // the second round answers from what was learnt
        SCOPED_TRACE(round);
        EXPECT_EQ(first->GetComponent<Behaviour>(), bell);
        EXPECT_EQ(first->GetComponent<Walker>(), runner) << "a Runner is a Walker";
        EXPECT_EQ(first->GetComponent<Runner>(), runner);
        EXPECT_EQ(second->GetComponent<Walker>(), walker2);
        EXPECT_EQ(second->GetComponent<Runner>(), runner2);
        EXPECT_EQ(second->GetComponent<Bell>(), nullptr);
        EXPECT_EQ(first->GetComponents<Walker>(), (std::vector<Walker*>{runner, walker}));

        Pingable* ping = first->GetComponent<Pingable>();
        ASSERT_NE(ping, nullptr);
        EXPECT_EQ(ping, static_cast<Pingable*>(bell));
        EXPECT_EQ(ping->Ping(), 7);
        EXPECT_EQ(second->GetComponent<Pingable>(), nullptr);
    }

    // A component on its way out is no longer found, through any of its types.
    SceneObject::Destroy(runner);
    EXPECT_EQ(first->GetComponent<Walker>(), walker);
    EXPECT_EQ(first->GetComponent<Runner>(), nullptr);
}

} // namespace
} // namespace engine::test
