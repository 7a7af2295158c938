// World pose through parents, re-parenting and LookAt.

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"

#include <gtest/gtest.h>

namespace engine::test {
namespace {

// Allows each component to be off by 0.0001. A NaN fails the comparison, so it is reported as a
// mismatch. Directions, scales and angles go through the same check.
testing::AssertionResult NearPosition(const glm::vec3& actual, const glm::vec3& expected) {
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(1e-4f))))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x << ", "
           << expected.y << ", " << expected.z << ")";
}

class CoreTransform : public ::testing::Test {
protected:
    void SetUp() override {
        Transform& p = parent->transform();
        p.SetLocalPosition({1, 2, 3});
        p.SetLocalRotation(math::Euler(0, 90, 0)); // forward turns to right, right to back
        p.SetLocalScale({2, 2, 2});
    }
    World world;
    SceneObject* parent = SceneObject::Create("Parent");
};

// The child's offset (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and moved by (1, 2,
// 3), which gives (1, 2, 1). The two quarter turns add up to a half turn, so forward points to -z.
// The grandchild's offset becomes (2, 0, 0) in the parent's space and then (0, 0, -4), which gives
// (1, 2, -1).
TEST_F(CoreTransform, WorldPoseComposesThroughParents) {
    SceneObject* child = SceneObject::Create("Child", parent);
    Transform& c = child->transform();
    c.SetLocalPosition({1, 0, 0});
    c.SetLocalRotation(math::Euler(0, 90, 0));
    c.SetLocalScale({1, 3, 1});
    SceneObject* grandchild = SceneObject::Create("Grandchild", child);
    grandchild->transform().SetLocalPosition({0, 0, 1});

    EXPECT_TRUE(NearPosition(c.position(), {1, 2, 1}));
    EXPECT_TRUE(NearPosition(c.forward(), {0, 0, -1}));
    EXPECT_TRUE(NearPosition(c.right(), {-1, 0, 0}));
    EXPECT_TRUE(NearPosition(c.lossyScale(), {2, 6, 2}));
    EXPECT_TRUE(NearPosition(grandchild->transform().position(), {1, 2, -1}));
    EXPECT_TRUE(NearPosition(c.InverseTransformPoint(c.TransformPoint({0.5f, -1, 2})), {0.5f, -1, 2}));

    // Setting the world pose writes the local one that produces it.
    c.SetPosition({0, 0, 0});
    EXPECT_TRUE(NearPosition(c.localPosition(), {1.5f, -1, -0.5f}));
    EXPECT_TRUE(NearPosition(c.position(), {0, 0, 0}));
    // No world rotation under a parent turned by 90 degrees needs a local turn of -90, which is
    // read back as 270.
    c.SetRotation(math::Identity());
    EXPECT_TRUE(NearPosition(c.forward(), {0, 0, 1}));
    EXPECT_TRUE(NearPosition(c.localEulerAngles(), {0, 270, 0}));
}

TEST_F(CoreTransform, SetParentKeepsWorldOrLocalPose) {
    struct Case {
        const char* name;
        bool worldPositionStays;
        glm::vec3 position, forward, lossyScale, localPosition;
    };
    // To keep the world position, the offset (4, -2, -3) from the parent is turned back to (3, -2,
    // 4) and halved to (1.5, -1, 2). To keep the local one, (5, 0, 0) is doubled, turned to (0, 0,
    // -10) and moved to (1, 2, -7).
    const Case cases[] = {
        {"world pose stays", true, {5, 0, 0}, {0, 0, 1}, {1, 1, 1}, {1.5f, -1, 2}},
        {"local pose stays", false, {1, 2, -7}, {1, 0, 0}, {2, 2, 2}, {5, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* object = SceneObject::Create("Moved");
        object->transform().SetLocalPosition({5, 0, 0});
        object->SetParent(parent, c.worldPositionStays);
        ASSERT_EQ(object->parent(), parent);
        const Transform& t = object->transform();
        EXPECT_TRUE(NearPosition(t.position(), c.position));
        EXPECT_TRUE(NearPosition(t.forward(), c.forward));
        EXPECT_TRUE(NearPosition(t.lossyScale(), c.lossyScale));
        EXPECT_TRUE(NearPosition(t.localPosition(), c.localPosition));

        // With no parent the local scale equals the world scale, so it takes over the value that
        // lossyScale had under the parent.
        object->SetParent(nullptr, true);
        EXPECT_EQ(object->parent(), nullptr);
        EXPECT_TRUE(NearPosition(t.position(), c.position)) << "back to a root, the world pose stays";
        EXPECT_TRUE(NearPosition(t.localScale(), c.lossyScale));
    }
    // A parent cannot move under its own child.
    SceneObject* child = SceneObject::Create("Child", parent);
    // The request would close a loop in the tree. It is ignored, and both links stay as they were.
    parent->SetParent(child);
    EXPECT_EQ(parent->parent(), nullptr);
    EXPECT_EQ(child->parent(), parent);
}

TEST_F(CoreTransform, LookAtTurnsForwardToTheTarget) {
    struct Case {
        const char* name;
        bool underParent;
        glm::vec3 position, target, forward, up;
    };
    // Positions and directions are in world space, so the parent's turn must not show in the
    // result. Looking straight up leaves no sideways direction to derive from the up axis; the
    // shortest turn takes forward from +z to +y and carries up from +y to -z.
    const Case cases[] = {
        {"along x", false, {1, 0, 1}, {4, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"behind and below",
         false,
         {0, 0, 0},
         {0, -3, -3},
         {0, -0.70710677f, -0.70710677f},
         {0, 0.70710677f, -0.70710677f}},
        {"under a turned, scaled parent", true, {0, 0, 0}, {0, 0, 10}, {0, 0, 1}, {0, 1, 0}},
        {"straight up takes the shortest turn", false, {0, 0, 0}, {0, 5, 0}, {0, 1, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* object = SceneObject::Create("Looker", c.underParent ? parent : nullptr);
        object->transform().SetPosition(c.position);
        object->transform().LookAt(c.target);
        EXPECT_TRUE(NearPosition(object->transform().forward(), c.forward));
        EXPECT_TRUE(NearPosition(object->transform().up(), c.up));
        EXPECT_TRUE(NearPosition(object->transform().position(), c.position)) << "LookAt only turns";
    }
}

} // namespace
} // namespace engine::test
