// Renderers, materials and lights: which material changes are shared, texture offsets by
// property, and scene-file fields that checks read back.

#include "engine/fx/Renderer.h"
#include "engine/fx/Light.h"

#include "engine/core/SceneObject.h"
#include "engine/scene/Registry.h"
#include "tests/engine/fx/SceneText.h"

#include <gtest/gtest.h>

namespace engine::test {
namespace {

// Checks who sees a change to a material, how texture offsets are stored, and how renderers,
// meshes and lights load from scene JSON and read back as text. A renderer holds a material that
// others may hold too: sharedMaterial gives that common object, while material first swaps in a
// private copy and then keeps returning it. The order of calls therefore matters, because a change
// made through material no longer reaches the other holders.
class RendererTest : public ::testing::Test {
protected:
    World world;
};

TEST_F(RendererTest, MaterialIsThisRenderersOwnAndSharedMaterialIsShared) {
    auto* a = SceneObject::Create("A")->AddComponent<MeshRenderer>();
    auto* b = SceneObject::Create("B")->AddComponent<MeshRenderer>();
    auto* c = SceneObject::Create("C")->AddComponent<MeshRenderer>();
    EXPECT_NE(&a->sharedMaterial(), &b->sharedMaterial()) << "each starts with its own";

    auto ocean = std::make_shared<Material>();
    ocean->name = "Ocean";
    for (Renderer* r : {static_cast<Renderer*>(a), static_cast<Renderer*>(b), static_cast<Renderer*>(c)})
        r->SetSharedMaterial(ocean);

    // C is written and A is read, so this passes only if both hold the same object and not equal
    // copies.
    c->sharedMaterial().color = Color(0, 0, 1, 1);
    EXPECT_EQ(a->sharedMaterial().color, Color(0, 0, 1, 1)) << "a shared change reaches every holder";

    // The first call to material gives A a copy of Ocean, and the offset is written there. B and
    // the ocean pointer still refer to the original, which keeps its zero offset.
    a->material().SetMainTextureOffset({0.5f, 0.0f});
    EXPECT_EQ(a->material().mainTextureOffset(), glm::vec2(0.5f, 0.0f));
    EXPECT_EQ(b->sharedMaterial().mainTextureOffset(), glm::vec2(0.0f)) << "an instance change stays on A";
    EXPECT_EQ(ocean->mainTextureOffset(), glm::vec2(0.0f));
    EXPECT_EQ(a->material().name, "Ocean") << "the instance starts as a copy";
    // A new copy on every call would lose earlier changes and leave callers with pointers to a
    // material no longer in use.
    Material* own = &a->material();
    EXPECT_EQ(&a->material(), own) << "once its own, it stays the same material";
}

TEST_F(RendererTest, TextureOffsetsAndScalesAreKeptPerProperty) {
    Material m;
    EXPECT_EQ(m.GetTextureOffset("_MainTex"), glm::vec2(0.0f));
    EXPECT_EQ(m.GetTextureScale("_MainTex"), glm::vec2(1.0f));
    m.SetTextureOffset("_MainTex", {0.25f, 0.5f});
    m.SetTextureOffset("_DetailTex", {1.0f, 2.0f});
    // Setting a property again replaces its entry, so two entries remain after three calls. The
    // main offset is the one stored under _MainTex.
    m.SetTextureOffset("_MainTex", {0.75f, 0.5f});
    EXPECT_EQ(m.mainTextureOffset(), glm::vec2(0.75f, 0.5f));
    EXPECT_EQ(m.GetTextureOffset("_DetailTex"), glm::vec2(1.0f, 2.0f));
    EXPECT_EQ(m.textureOffsets.size(), 2u);
}

TEST_F(RendererTest, SceneFilesSetMaterialsAndLightsAndChecksReadThem) {
    std::string error;
    // The JSON covers both ways to give materials, a single object or a list, and both ways to
    // give a colour, a hex string or an array of numbers.
    ASSERT_TRUE(BuildScene(world, R"([
        {"name": "Ocean", "components": [{"type": "MeshRenderer", "fields": {"material":
            {"name": "Water", "color": "#0000FF", "textureOffsets": {"_MainTex": [0.5, 0.25]}}}}]},
        {"name": "Rocks", "components": [{"type": "MeshRenderer", "enabled": false,
            "fields": {"materials": [{"name": "Stone", "mainTexture": "Noise"}, {"name": "Moss"}]}},
            {"type": "MeshFilter", "fields": {"mesh": "Capsule"}}]},
        {"name": "Spot", "components": [{"type": "Light", "fields": {"type": "Spot", "intensity": 2.5,
            "color": [1, 0.5, 0, 1]}}]}])",
                           error))
        << error;

    // Asking for the base type must find the MeshRenderer.
    auto* ocean = SceneObject::Find("Ocean")->GetComponent<Renderer>();
    ASSERT_NE(ocean, nullptr);
    // Changes the offset after loading, so the check below must read 0.125 from the live material
    // and not the 0.5 from the file.
    ocean->material().SetMainTextureOffset({0.125f, 0.0f});
    struct Check {
        const char* field;
        const char* text;
    };
    // A field can be reached through the component's own type or its base, as with Ocean's
    // enabled. Fields the JSON leaves out appear with their defaults, such as white and an empty
    // texture name.
    const Check checks[] = {
        {"Ocean:MeshRenderer.material.mainTextureOffset", "(0.125, 0)"},
        {"Ocean:MeshRenderer.material.name", "Water"},
        {"Ocean:Renderer.enabled", "true"},
        {"Rocks:MeshRenderer.enabled", "false"},
        {"Rocks:MeshRenderer.materials",
         "[{name: Stone, color: (1, 1, 1, 1), mainTexture: Noise, unlit: false, textureOffsets: {}, "
         "textureScales: {}, mainTextureOffset: (0, 0)}, "
         "{name: Moss, color: (1, 1, 1, 1), mainTexture: , unlit: false, textureOffsets: {}, "
         "textureScales: {}, mainTextureOffset: (0, 0)}]"},
        {"Rocks:MeshFilter.mesh", "Capsule"},
        {"Light.type", "Spot"},
        {"Light.intensity", "2.5"},
        {"Spot:Light.color", "(1, 0.5, 0, 1)"},
    };
    for (const Check& c : checks) {
        std::string text;
        ASSERT_TRUE(ReadFieldText(c.field, text, error)) << c.field << ": " << error;
        EXPECT_EQ(text, c.text) << c.field;
    }

    // An unknown field fails the build and is named in the error, so a misspelt name cannot pass
    // unnoticed. A mesh name that is not known fails in the same way below.
    EXPECT_FALSE(BuildScene(world, R"([{"name": "Bad", "components": [{"type": "MeshRenderer",
        "fields": {"material": {"shininess": 3}}}]}])",
                            error));
    EXPECT_NE(error.find("Material has no field 'shininess'"), std::string::npos) << error;
    EXPECT_FALSE(BuildScene(world, R"([{"name": "Bad", "components": [{"type": "MeshFilter",
        "fields": {"mesh": "Teapot"}}]}])",
                            error));
    EXPECT_NE(error.find("Teapot"), std::string::npos) << error;
}

} // namespace
} // namespace engine::test
