// Templates: copies made at run time, whose references point into the copy itself.

#include "engine/scene/Template.h"
#include "engine/core/Log.h"
#include "tests/engine/core/TestProbe.h"
#include "tests/engine/scene/SceneTestTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::test {
namespace {

using Lines = std::vector<std::string>;

// Each test runs on a newly built fixture, so it starts with its own World. The trace is read
// through free functions and outlives a fixture, which is why it has to be emptied by hand before
// a test compares it.
class TemplateCopy : public ::testing::Test {
protected:
    // The trace is cleared last, so anything recorded while the test build is put in place is
    // dropped as well.
    void SetUp() override {
        UseTestBuild(world);
        Trace().clear();
    }
    World world;
};

// No frame runs between the two Instantiate calls and TakeTrace, so the expected lines show that a
// copy wakes and is enabled inside Instantiate itself. The first copy finishes both steps before
// the second one starts.
TEST_F(TemplateCopy, ReferencesPointIntoEachCopy) {
    TemplateRef ball = TemplateRef::Load("TestBall");
    ASSERT_TRUE(ball);
    SceneObject* first = Instantiate(ball);
    SceneObject* second = Instantiate(ball);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TakeTrace(), (Lines{"Shadow:Awake", "Shadow:OnEnable", "Shadow:Awake", "Shadow:OnEnable"}));
    EXPECT_EQ(world.activeScene()->rootCount(), 2u);

    // The expected child is looked up from the copy and not read from the link. A reference still
    // aimed at the template, or at the other copy, would therefore differ from it.
    for (SceneObject* copy : {first, second}) {
        auto* link = copy->GetComponent<TestLink>();
        ASSERT_NE(link, nullptr);
        SceneObject* shadow = copy->FindChild("Shadow");
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(link->self.get(), copy);
        EXPECT_EQ(link->shadow.get(), shadow);
        EXPECT_EQ(link->shadowProbe.get(), shadow->GetComponent<TestProbe>());
        EXPECT_EQ(copy->transform().localScale(), glm::vec3(2, 2, 2));
    }
    EXPECT_NE(first->GetComponent<TestLink>()->shadow.get(), second->GetComponent<TestLink>()->shadow.get());

    // Each copy is its own: destroying one leaves the other's references whole.
    SceneObject::Destroy(first);
    // Destroy takes effect as a frame runs, so without this step the check below would run while
    // the first copy still existed.
    world.Step(1.0f / 60.0f);
    EXPECT_TRUE(second->GetComponent<TestLink>()->shadow);
}

// The same world position and facing are expected with and without a parent. The parent is moved
// and turned so that a mix-up of local and world space shows: taken as local to it, (3, 4, 5)
// would turn into (5, 4, -3) and land at (15, 4, -3).
TEST_F(TemplateCopy, PlacedBeforeItWakes) {
    SceneObject* parent = SceneObject::Create("Parent");
    parent->transform().SetLocalPosition({10, 0, 0});
    parent->transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    const glm::quat facing = glm::angleAxis(glm::radians(45.0f), glm::vec3(1, 0, 0));
    TemplateRef ball = TemplateRef::Load("TestBall");
    // The cast gives both list entries the same type; a bare nullptr next to a SceneObject* would
    // not let the list's type be deduced.
    for (SceneObject* under : {static_cast<SceneObject*>(nullptr), parent}) {
        SCOPED_TRACE(under ? "under a parent" : "as a root");
        SceneObject* copy = Instantiate(ball, {3, 4, 5}, facing, under);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->parent(), under);
        // The position is the one TestLink holds from its waking, so a copy that woke first and
        // was moved afterwards would fail here even if it ended in the right place.
        EXPECT_LT(glm::distance(copy->GetComponent<TestLink>()->positionAtAwake, glm::vec3(3, 4, 5)), 1e-4f);
        EXPECT_LT(glm::distance(copy->transform().forward(), facing * glm::vec3(0, 0, 1)), 1e-4f);
    }
}

TEST_F(TemplateCopy, UnderAnInactiveParentTheCopySleeps) {
    SceneObject* parent = SceneObject::Create("Parent");
    parent->SetActive(false);
    SceneObject* copy = Instantiate(TemplateRef::Load("TestBall"), parent);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(Trace().empty());
    // No frame is stepped after this call: activating the parent is itself what wakes the copy,
    // with Awake before OnEnable.
    parent->SetActive(true);
    EXPECT_EQ(TakeTrace(), (Lines{"Shadow:Awake", "Shadow:OnEnable"}));
}

TEST_F(TemplateCopy, ATemplateNamedInASceneFileCanBeCopied) {
    world.scenes().LoadScene("Fields");
    world.Step(1.0f / 60.0f);
    auto* fields = SceneObject::Find("Holder")->GetComponent<TestFields>();
    // The parent decides where the copy goes: it lands below Holder and belongs to Holder's scene,
    // as the path and scene name below confirm.
    SceneObject* copy = Instantiate(fields->prefab, &fields->sceneObject());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->path(), "Holder/Ball");
    EXPECT_EQ(copy->scene()->name(), "Fields");
    EXPECT_EQ(copy->GetComponent<TestLink>()->self.get(), copy);
}

TEST_F(TemplateCopy, SceneFilesPlaceCopiesInline) {
    world.scenes().LoadScene("Instances");
    world.Step(1.0f / 60.0f);
    Scene* scene = world.activeScene();
    ASSERT_EQ(scene->name(), "Instances");

    // The entry's name and transform replace the template's; its scale is kept.
    SceneObject* left = SceneObject::Find("LeftBall");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->transform().localPosition(), glm::vec3(-1, 0, 0));
    EXPECT_EQ(left->transform().localScale(), glm::vec3(2, 2, 2));
    EXPECT_EQ(left->GetComponent<TestLink>()->shadow.get(), left->FindChild("Shadow"));

    // This copy keeps the name "Ball", and it is inactive, so it is looked up through the world
    // with the flag set to true. Its references must be wired even though it sleeps.
    SceneObject* sleeping = world.FindObject("Ball", true);
    ASSERT_NE(sleeping, nullptr);
    EXPECT_FALSE(sleeping->activeSelf());
    EXPECT_EQ(sleeping->GetComponent<TestLink>()->self.get(), sleeping);

    // Templates nest, and the scene's own references reach into the copies.
    SceneObject* rackBall = SceneObject::Find("Rack/RackBall");
    ASSERT_NE(rackBall, nullptr);
    EXPECT_EQ(rackBall->tag(), "Spare");
    EXPECT_EQ(rackBall->GetComponent<TestLink>()->shadow.get(), rackBall->FindChild("Shadow"));
    EXPECT_EQ(SceneObject::Find("Holder")->GetComponent<TestFields>()->target.get(),
              left->FindChild("Shadow"));
}

// The three cases fail at different stages: a reference inside the template that leads nowhere, a
// file that cannot be read, and a name refused for its form. The parts are searched for one by
// one, so the text between them may change freely.
TEST_F(TemplateCopy, BadTemplatesAreReported) {
    struct Case {
        const char* name;
        Lines parts;
    };
    const Case cases[] = {
        {"TestBroken",
         {"templates/TestBroken.json", "object 'Broken'", "component 'TestLink'", "field 'shadow'",
          "no object at path 'Broken/Nowhere'"}},
        {"TestMissing", {"templates/TestMissing.json: cannot be read"}},
        {"../scenes/Alpha", {"Template name '../scenes/Alpha' is not a plain name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(TemplateRef::Load(c.name, &error));
        for (const std::string& part : c.parts)
            EXPECT_NE(error.find(part), std::string::npos) << error;

        // The capture lives for one pass of the loop, so the count of one covers this load alone.
        // The logged line must equal the text the error string received above.
        ScopedLogCapture capture; // without an error string the failure is logged
        EXPECT_FALSE(TemplateRef::Load(c.name));
        ASSERT_EQ(capture.sink().lines().size(), 1u);
        EXPECT_EQ(capture.sink().lines()[0].text, error);
    }
    ScopedLogCapture capture;
    EXPECT_EQ(Instantiate(TemplateRef()), nullptr);
    EXPECT_EQ(capture.Count("Instantiate: the template is empty"), 1u);
    // Neither the failed loads nor the empty template may leave a half-made object behind in the
    // scene.
    EXPECT_EQ(world.activeScene()->rootCount(), 0u);
}

} // namespace
} // namespace engine::test
