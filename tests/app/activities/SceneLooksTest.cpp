// The activity scenes as a child sees them: daytime scenes under a daytime sky, Grom's juggle
// caught in his hands (and his toss on the food-fight page), the volleyball's bands on its skin, the
// volleyball pool a pool (Grom wading in its water, a net across it between him and the mummy), the surf wave
// a wave's surface, fireworks from a ship that burst where a level look sees them, and a DJ battle with its
// rival in view and lit from its first frame.

#include "app/activities/dj/DJMusicFXController.h"

#include "tests/app/core/AppFixture.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/fx/Light.h"
#include "engine/fx/MeshFilter.h"
#include "engine/fx/Renderer.h"
#include "engine/fx/SkyGradient.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Template.h"
#include "engine/xr/Camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

using engine::SceneObject;

class SceneLooks : public AppFixture {
protected:
    void SetUp() override { SetUpWorld(); }

    void Load(const char* scene) {
        world->scenes().LoadScene(scene);
        Frames(2);
        ASSERT_EQ(ActiveScene(), scene);
    }
    template <class T>
    std::vector<T*> All() {
        std::vector<T*> out;
        for (engine::Component* c : world->FindComponents(engine::TypeOf<T>(), false))
            out.push_back(static_cast<T*>(c));
        return out;
    }
    // Degrees above the level view and to its side, of a point seen from the main camera.
    std::pair<float, float> AnglesFromTheEye(const glm::vec3& point) {
        engine::Camera* camera = engine::Camera::main();
        const glm::vec3 eye = camera->sceneObject().transform().position();
        glm::vec3 ahead = camera->sceneObject().transform().forward();
        ahead.y = 0.0f;
        ahead = glm::normalize(ahead);
        const glm::vec3 d = point - eye;
        const float along = glm::dot(d, ahead);
        const float side = glm::dot(d, glm::cross(glm::vec3(0, 1, 0), ahead));
        const float toDegrees = 180.0f / std::numbers::pi_v<float>;
        return {std::atan2(d.y, std::hypot(along, side)) * toDegrees, std::atan2(side, along) * toDegrees};
    }
    // Whether a point lies over (or under) a unit plane or box, turned as it is turned.
    static bool Over(const SceneObject& flat, const glm::vec3& point) {
        const glm::vec3 local = flat.transform().InverseTransformPoint(point);
        return std::abs(local.x) < 0.5f && std::abs(local.z) < 0.5f;
    }
    static void ForEachBelow(SceneObject& object, const std::function<void(SceneObject&)>& fn) {
        fn(object);
        for (const auto& child : object.children())
            ForEachBelow(*child, fn);
    }
};

TEST_F(SceneLooks, DaytimeScenesHaveADaytimeSkyAndTheFinaleANightOne) {
    struct Case {
        const char* scene;
        bool day;
    };
    const Case cases[] = {{"LetsGetCruising", true},
                          {"Fetch", true},
                          {"MonsterVolleyball", true},
                          {"DolphinSurfing", true},
                          {"Fireworks", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Load(c.scene);
        const auto skies = All<engine::SkyGradient>();
        ASSERT_FALSE(skies.empty()) << "no sky: the camera's dark background shows";
        const engine::Color zenith = skies.front()->zenith, horizon = skies.front()->horizon;
        const float light = 0.3f * zenith.r + 0.6f * zenith.g + 0.1f * zenith.b;
        if (c.day) {
            EXPECT_GT(zenith.b, 0.7f);
            EXPECT_GT(light, 0.35f) << "a day's blue, not a night's navy";
            EXPECT_GT(horizon.r + horizon.g + horizon.b, 2.0f) << "a pale horizon";
        } else {
            EXPECT_LT(light, 0.1f) << "the fireworks are at night";
        }
    }
}

TEST_F(SceneLooks, GromStandsInThePoolsWaterWithANetAcrossIt) {
    Load("MonsterVolleyball");
    for (const glm::vec3& gromAt :
         {SceneObject::Find("Grom")->transform().position(), glm::vec3(-4.28f, -1.573f, -123.2f)}) {
        SCOPED_TRACE(testing::Message() << "Grom at " << gromAt.x << ", " << gromAt.z);
        // What lies flat over the spot where he stands, between his feet and the top of his head.
        int water = 0;
        for (engine::MeshFilter* filter : All<engine::MeshFilter>()) {
            if (filter->mesh != engine::MeshShape::Plane && filter->mesh != engine::MeshShape::Box) continue;
            const SceneObject& object = filter->sceneObject();
            const auto* renderer = object.GetComponent<engine::MeshRenderer>();
            if (!renderer || !renderer->enabled()) continue;
            const glm::vec3 p = object.transform().position();
            if (!Over(object, gromAt) || p.y <= gromAt.y + 0.2f || p.y >= gromAt.y + 2.0f) continue;
            if (renderer->sharedMaterial().color.a < 1.0f)
                ++water;
            else
                ADD_FAILURE() << object.path() << " covers him at height " << p.y;
        }
        EXPECT_GE(water, 1) << "he stands in see-through water";
    }
    SceneObject* net = SceneObject::Find("MonsterVolleyballContent/VolleyNet");
    ASSERT_NE(net, nullptr);
    const float gromX = SceneObject::Find("Grom")->transform().position().x;
    const float ozzoX = SceneObject::Find("Ozzo")->transform().position().x;
    const float netX = net->transform().position().x;
    EXPECT_TRUE((netX - gromX) * (netX - ozzoX) < 0.0f) << "between Grom and the mummy";
}

TEST_F(SceneLooks, ThePoolIsLaidOutForARallyOverItsNet) {
    Load("MonsterVolleyball");
    for (const char* path :
         {"MonsterVolleyballContent/PoolWater", "MonsterVolleyballContent/PoolDeck/PoolFloor",
          "MonsterVolleyballContent/VolleyNet/PostNear", "MonsterVolleyballContent/VolleyNet/PostFar", "Ozzo",
          "Grom"})
        ASSERT_NE(SceneObject::Find(path), nullptr) << path;
    const SceneObject& water = *SceneObject::Find("MonsterVolleyballContent/PoolWater");
    const SceneObject& floor = *SceneObject::Find("MonsterVolleyballContent/PoolDeck/PoolFloor");
    const glm::vec3 postNear =
        SceneObject::Find("MonsterVolleyballContent/VolleyNet/PostNear")->transform().position();
    const glm::vec3 postFar =
        SceneObject::Find("MonsterVolleyballContent/VolleyNet/PostFar")->transform().position();
    const glm::vec3 ozzo = SceneObject::Find("Ozzo")->transform().position();
    const glm::vec3 eye = engine::Camera::main()->sceneObject().transform().position();
    // Which side of the net's line a point is on.
    const auto side = [&](const glm::vec3& p) {
        const glm::vec3 along = postFar - postNear, to = p - postNear;
        return along.x * to.z - along.z * to.x;
    };
    // The posts stand on the deck either side of the water, within a step of its edge, so the
    // net spans the pool; its middle is over the water.
    for (const glm::vec3& post : {postNear, postFar}) {
        EXPECT_FALSE(Over(water, post)) << "a post stands in the water";
        EXPECT_TRUE(Over(water, post + 0.8f * glm::normalize(0.5f * (postNear + postFar) - post)))
            << "a post stands away from the pool";
    }
    EXPECT_TRUE(Over(water, 0.5f * (postNear + postFar)));

    const SceneObject& grom = *SceneObject::Find("Grom");
    const SceneObject* bellyShape = grom.FindChild("GromBody/Model_Grom/Model_GromBody/Shape_Belly");
    ASSERT_NE(bellyShape, nullptr);
    const float belly = bellyShape->transform().position().y - grom.transform().position().y;
    for (const glm::vec3& gromAt : {grom.transform().position(), glm::vec3(-4.28f, -1.573f, -123.2f)}) {
        SCOPED_TRACE(testing::Message() << "Grom at " << gromAt.x << ", " << gromAt.z);
        EXPECT_LT(side(gromAt) * side(ozzo), 0.0f) << "Grom and the mummy play across the net";
        EXPECT_TRUE(Over(water, gromAt));
        EXPECT_NEAR(gromAt.y, floor.transform().position().y, 0.1f) << "his feet on the pool's floor";
        // He wades: the water reaches his hips, below his belly, so his body and arms are out of it.
        EXPECT_LT(water.transform().position().y, gromAt.y + belly);
        EXPECT_GT(water.transform().position().y, gromAt.y + 0.5f);
    }
    EXPECT_FALSE(Over(water, ozzo)) << "the mummy serves from the poolside";
    EXPECT_FALSE(Over(water, eye)) << "the child stands on the deck";

    // He faces the child where he starts and where the first Fenna gaze puts him (turned to -40.2
    // in the world), so the spike comes at the child face on. His figure faces its own -z.
    const SceneObject* figure = grom.FindChild("GromBody/Model_Grom");
    ASSERT_NE(figure, nullptr);
    const auto offFacing = [&] {
        glm::vec3 face = -figure->transform().forward(), toEye = eye - grom.transform().position();
        face.y = toEye.y = 0.0f;
        return glm::degrees(
            std::acos(std::clamp(glm::dot(glm::normalize(face), glm::normalize(toEye)), -1.0f, 1.0f)));
    };
    EXPECT_LT(offFacing(), 15.0f) << "where he starts";
    SceneObject::Find("Grom")->transform().SetPosition({-4.28f, -1.573f, -123.2f});
    SceneObject::Find("Grom")->transform().SetEulerAngles({0.0f, -40.2f, 0.0f});
    EXPECT_LT(offFacing(), 15.0f) << "at his rally spot";
}

TEST_F(SceneLooks, GromCatchesWhatHeJugglesInHisHandsAndThrowsTheCakeFromOne) {
    Load("LetsGetCruising");
    SceneObject* grom = SceneObject::Find("Grom");
    ASSERT_NE(grom, nullptr);
    auto* animator = grom->GetComponent<engine::Animator>();
    SceneObject* cake = grom->FindChild("JuggleHands/JuggleCake");
    SceneObject* ball = grom->FindChild("JuggleHands/JuggleBall");
    SceneObject* handL = grom->FindChild("GromBody/Model_GromBody/ShoulderL/HandL");
    SceneObject* handR = grom->FindChild("GromBody/Model_GromBody/ShoulderR/HandR");
    for (const SceneObject* part : {cake, ball, handL, handR})
        ASSERT_NE(part, nullptr);
    ASSERT_NE(animator, nullptr);
    const auto at = [](const SceneObject* a, const SceneObject* b) {
        return glm::distance(a->transform().position(), b->transform().position());
    };
    // The juggle passes each from hand to hand every 0.6 s: caught in one, then the other.
    animator->Play("GromJuggling", 0, 0.0f);
    Frames(1);
    for (int half = 0; half < 5; ++half) {
        SCOPED_TRACE(testing::Message() << "catch " << half);
        const SceneObject* cakeHand = half % 2 == 0 ? handL : handR;
        const SceneObject* ballHand = half % 2 == 0 ? handR : handL;
        EXPECT_LT(at(cake, cakeHand), 0.05f) << "the cake is in his hand";
        EXPECT_LT(at(ball, ballHand), 0.05f) << "the ball is in his other hand";
        Frames(15); // in the air between the hands
        EXPECT_GT(at(cake, handL), 0.5f);
        EXPECT_GT(at(cake, handR), 0.5f);
        Frames(21);
    }
    // The throw winds the cake up in his right hand and lets it go there at the throw's event.
    animator->Play("GromThrowCake", 0, 0.0f);
    Frames(1);
    EXPECT_LT(at(cake, handR), 0.05f) << "picked up in the throwing hand";
    Frames(18);
    EXPECT_LT(at(cake, handR), 0.05f) << "over his shoulder, still in his hand";
    Frames(14); // 0.55 s: the release
    EXPECT_LT(at(cake, handR), 0.05f) << "released from the hand";
}

TEST_F(SceneLooks, OnTheFoodFightPageGromTossesTheCakeFromHisHandAndThrowsItFromThere) {
    // Grom as the page has him: his figure beside the cake's holder, moved by the page's controller.
    SceneObject* grom = SceneObject::Create("GromFoodFight");
    engine::Instantiate(engine::TemplateRef::Load("Model_Grom"), grom);
    SceneObject* holder = SceneObject::Create("GromProp2", grom);
    holder->transform().SetLocalPosition({0.35f, 1.3f, 0.0f});
    const SceneObject* cake = SceneObject::Create("GromCake", holder);
    auto* animator = grom->AddComponent<engine::Animator>();
    std::string error;
    animator->controller = engine::AnimatorControllerRef::Load("Grom_FoodFight", &error);
    ASSERT_TRUE(error.empty()) << error;
    const SceneObject* hand = grom->FindChild("Model_Grom/Model_GromBody/ShoulderR/HandR");
    ASSERT_NE(hand, nullptr);
    const auto apart = [&] {
        return glm::distance(cake->transform().position(), hand->transform().position());
    };
    // Tossed up once every 0.75 s and caught in the same hand.
    animator->Play("GromJuggling", 0, 0.0f);
    Frames(1);
    for (int toss = 0; toss < 3; ++toss) {
        SCOPED_TRACE(testing::Message() << "toss " << toss);
        EXPECT_LT(apart(), 0.03f) << "caught";
        Frames(27);
        EXPECT_GT(apart(), 0.4f) << "up in the air";
        Frames(18);
    }
    // The throw carries it in that hand to the release at its event, 0.5 s in.
    animator->Play("GromThrow", 0, 0.0f);
    Frames(15);
    EXPECT_LT(apart(), 0.03f) << "wound up";
    Frames(15);
    EXPECT_LT(apart(), 0.03f) << "let go from the hand";
}

TEST_F(SceneLooks, TheVolleyballsBandsArePaintedOnItsSurface) {
    SceneObject* ball = engine::Instantiate(engine::TemplateRef::Load("Model_Volleyball"));
    ASSERT_NE(ball, nullptr);
    const SceneObject* body = ball->FindChild("Shape_Ball");
    ASSERT_NE(body, nullptr);
    const float radius = 0.5f * body->transform().lossyScale().x;
    // Nothing drawn stands off the ball: every shape of it lies inside its sphere.
    ForEachBelow(*ball, [&](SceneObject& o) {
        if (!o.GetComponent<engine::MeshRenderer>()) return;
        const glm::vec3 s = o.transform().lossyScale();
        const float reach = glm::length(o.transform().position() - ball->transform().position()) +
                            0.5f * std::max({std::abs(s.x), std::abs(s.z)});
        EXPECT_LE(reach, radius * 1.001f) << o.path() << " stands off the ball";
    });
    const auto* renderer = body->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->sharedMaterial().mainTexture, "VolleyballBands") << "the bands are on its skin";
}

TEST_F(SceneLooks, TheSurfWaveIsACurlingSurfaceThatRisesFromTheWater) {
    Load("DolphinSurfing");
    Frames(60 * 3); // the wave is built at 1.5 s; its first segments start soon after
    int waves = 0, boxes = 0;
    for (engine::MeshFilter* filter : All<engine::MeshFilter>()) {
        if (filter->sceneObject().path().find("WaveGeoRoot") == std::string::npos) continue;
        (filter->mesh == engine::MeshShape::Wave ? waves : boxes) += 1;
    }
    EXPECT_GT(waves, 0);
    EXPECT_EQ(boxes, 0) << "no slabs";
    // Some time later the started stretches stand taller than when they began.
    SceneObject* body = nullptr;
    for (engine::MeshFilter* filter : All<engine::MeshFilter>())
        if (filter->mesh == engine::MeshShape::Wave) body = &filter->sceneObject();
    ASSERT_NE(body, nullptr);
    const float early = body->transform().localScale().y;
    Frames(60 * 8);
    EXPECT_GT(body->transform().localScale().y, 2.0f * early) << "it rises";
}

TEST_F(SceneLooks, FireworksRiseFromAShipAndBurstWhereALevelLookSeesThem) {
    Load("Fireworks");
    int shipParts = 0;
    ForEachBelow(*SceneObject::Find("FireworksContent/Ship"), [&](SceneObject& o) {
        if (o.GetComponent<engine::MeshRenderer>() && o.transform().position().y > 0.3f) ++shipParts;
    });
    EXPECT_GE(shipParts, 4) << "rails, bulwarks, a funnel, a mast: a ship, not a floor";

    Frames(60 * 4 + 30); // the first port rocket is on its way up
    bool rising = false;
    ForEachBelow(*SceneObject::Find("FireworksContent/Ship/Port_SpawnPoint"), [&](SceneObject& o) {
        rising = rising || (o.name() == "RocketBody" && o.GetComponent<engine::MeshRenderer>() &&
                            o.transform().position().y > 2.0f);
    });
    EXPECT_TRUE(rising) << "the rocket is seen going up";
    for (const char* name : {"TriggerFireworkVorn", "TriggerFireworkGrom", "TriggerFireworkGloop",
                             "TriggerFireworkSelka", "TriggerFireworkOzzo"})
        engine::InvokeOnObject(*SceneObject::Find("FireworksContent/Looper"), name, {});
    Frames(60 * 3); // 7.5 s: two displays, both sides' rockets and the five characters' fireworks
    int bursts = 0;
    for (SceneObject* root :
         {SceneObject::Find("FireworksContent/Ship"), SceneObject::Find("FireworksContent/SpawnPoints"),
          SceneObject::Find("FireworksContent/Rockets")})
        ForEachBelow(*root, [&](SceneObject& o) {
            const bool burst = o.name() == "Burst" || o.name().starts_with("RocketDisplay_");
            if (!burst || !o.activeInHierarchy()) return;
            ++bursts;
            const auto [up, aside] = AnglesFromTheEye(o.transform().position());
            EXPECT_GT(up, 3.0f) << o.path() << ": in the sky";
            EXPECT_LT(up, 28.0f) << o.path() << ": within a level view";
            EXPECT_LT(std::abs(aside), 40.0f) << o.path() << ": not at the frame's edge";
        });
    EXPECT_GE(bursts, 9);
}

TEST_F(SceneLooks, TheDJBattleShowsItsRivalAndIsLitFromItsFirstFrame) {
    Load("DJBook");
    auto* controller = All<DJMusicFXController>().front();
    float steady = 0.0f;
    for (engine::Light* light : All<engine::Light>()) {
        bool byTheMusic = false;
        for (const auto& scaled : controller->ScaleLights)
            byTheMusic = byTheMusic || scaled.LightComponent.get() == light;
        if (!byTheMusic && light->enabled()) steady += light->intensity;
    }
    EXPECT_GT(steady, 0.5f) << "a light the music does not turn down";
    SceneObject* rival = SceneObject::Find("DJBookContent/RivalDJ");
    ASSERT_NE(rival, nullptr) << "no one to battle";
    EXPECT_GT(rival->transform().position().z,
              SceneObject::Find("DJBookContent/DJDesk")->transform().position().z)
        << "behind the desk, facing the child";
    const auto [up, aside] = AnglesFromTheEye(rival->transform().position() + glm::vec3(0, 1.5f, 0));
    EXPECT_LT(std::abs(aside), 20.0f);
    EXPECT_LT(std::abs(up), 20.0f);
}

} // namespace
