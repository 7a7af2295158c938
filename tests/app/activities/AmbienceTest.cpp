// The scene ambience helpers: the spawn limiter, particle sounders, idle bobbing, follow rigs
// and the small per-frame followers.

#include "app/activities/common/BrambleTestLauncher.h"
#include "app/activities/common/FollowRigs.h"
#include "app/activities/common/IdleCharacterBobbing.h"
#include "app/activities/common/ParticleAudioPlayScript.h"
#include "app/activities/common/SceneAmbience.h"
#include "tests/TestFrame.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Assets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tests build ambience components in a real world, step it by a fixed frame and read back
// public fields, transforms and log lines. The fixture gives each test its own world and log
// capture; a derived one adds an emitter wired to a particle sounder. Where a component's settings
// must be in place before it runs, its object is created inactive, filled in and then activated.
// The limiter tests mostly call the limiter directly and set its counters by hand, so one call can
// be judged without playing frames up to it.
class Ambience : public ::testing::Test {
protected:
    // The derived fixture calls this before it loads a template, which needs the asset root.
    void SetUp() override { engine::Assets::SetRoot(STORYBOOK_TEST_DATA); }
    engine::World world;
    engine::ScopedLogCapture log;
};

TEST_F(Ambience, LimiterAdmitsFourAFrameAndDecays) {
    auto* monitor = engine::SceneObject::Create("Monitor")->AddComponent<ParticleAudioMonitor>();
    monitor->globalLimitingRange = {100.0f, 200.0f}; // far away: only the per-frame test counts
    // The per-frame limit is left at its default, so this loop and the refusal after it pin that
    // default at four.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(monitor->CanSpawnPrefab()) << i;
    EXPECT_FALSE(monitor->CanSpawnPrefab());
    EXPECT_FLOAT_EQ(monitor->numGlobalPrefabs, 4.0f) << "a refusal takes nothing";

    // One frame clears the per-frame count and takes 0.1 off the global one, 4 to 3.9, so spawning
    // is allowed again while most of the global load remains.
    world.Step(kFrame);
    EXPECT_EQ(monitor->numPrefabsPerTick, 0);
    EXPECT_FLOAT_EQ(monitor->numGlobalPrefabs, 3.9f);
    EXPECT_TRUE(log.Contains("UPDATE: numGlobalPrefabs: 4 ... > 3.9"));
    EXPECT_TRUE(monitor->CanSpawnPrefab());
}

TEST_F(Ambience, LimiterWithAnEmptyRangeRefusesOnceTheCountReachesIt) {
    auto* monitor = engine::SceneObject::Create("Monitor")->AddComponent<ParticleAudioMonitor>();
    // With both ends equal the width is 0 and there is no slope to thin out along, so the range
    // acts as a hard limit at 2.
    monitor->globalLimitingRange = {2.0f, 2.0f};
    // Raised well above the three calls made here, so a refusal can come from the range alone.
    monitor->maxPrefabsPerTick = 100;
    EXPECT_TRUE(monitor->CanSpawnPrefab());  // n = 1
    EXPECT_FALSE(monitor->CanSpawnPrefab()); // n would be 2
    // The refusal before left the count at 1, so this call would again reach 2 and gets the same
    // answer.
    EXPECT_FALSE(monitor->CanSpawnPrefab());
    EXPECT_FLOAT_EQ(monitor->numGlobalPrefabs, 1.0f);
}

TEST_F(Ambience, LimiterThinsOutInsideItsRange) {
    auto* monitor = engine::SceneObject::Create("Monitor")->AddComponent<ParticleAudioMonitor>();
    monitor->maxPrefabsPerTick = 1000;
    // Inside (lo, hi) a spawn passes with chance 1 - (n / w) / w, w = hi - lo, n the count with
    // this spawn: the count divided twice by the width, so the thinning is gentle.
    struct Case {
        glm::vec2 range;
        float countBefore;
    };
    // The chances come to 1 - (5 / 10) / 10 = 0.95, 1 - (2 / 4) / 4 = 0.875 and 1 - (3 / 4) / 4 =
    // 0.8125. The third case has a low end other than 0 and shows that n is the full count, not
    // its distance from that end.
    for (const Case c : {Case{{0.0f, 10.0f}, 4.0f}, Case{{0.0f, 4.0f}, 1.0f}, Case{{2.0f, 6.0f}, 2.0f}}) {
        const float n = c.countBefore + 1.0f, width = c.range.y - c.range.x;
        const float chance = 1.0f - (n / width) / width;
        SCOPED_TRACE("range " + std::to_string(c.range.x) + ".." + std::to_string(c.range.y) +
                     ", n = " + std::to_string(n));
        monitor->globalLimitingRange = c.range;
        constexpr int kTrials = 4000;
        int admitted = 0;
        for (int i = 0; i < kTrials; ++i) {
            // Both counters are put back before each trial, so all trials ask the same question
            // and an admitted spawn does not change the odds of the next.
            monitor->numPrefabsPerTick = 0;
            monitor->numGlobalPrefabs = c.countBefore;
            const bool yes = monitor->CanSpawnPrefab();
            admitted += yes ? 1 : 0;
            ASSERT_FLOAT_EQ(monitor->numGlobalPrefabs, yes ? n : c.countBefore) << "a refusal takes nothing";
        }
        // Standard deviation of a binomial count. For chance 0.875 about 3500 of 4000 pass with a
        // sigma near 21, so the tolerance is about 84: wide enough that chance rarely fails the
        // test, narrow enough to notice a wrong formula.
        const double sigma = std::sqrt(kTrials * chance * (1.0 - chance));
        EXPECT_NEAR(admitted, kTrials * chance, 4.0 * sigma);
    }
    // At the top of the range nothing passes.
    monitor->globalLimitingRange = {0.0f, 4.0f};
    monitor->numPrefabsPerTick = 0;
    // This spawn would make n = 4, the high end. The formula alone would still give 1 - (4 / 4) /
    // 4 = 0.75, so the refusal must come from a separate test of the upper end.
    monitor->numGlobalPrefabs = 3.0f;
    EXPECT_FALSE(monitor->CanSpawnPrefab());
}

// An emitter whose particles appear and vanish on the test's command, with one sound for births,
// one for deaths and one template to spawn on birth.
class Sounder : public Ambience {
protected:
    void SetUp() override {
        Ambience::SetUp();
        emitter = engine::SceneObject::Create("Emitter");
        // Inactive until the end of the setup, so the sounder does not run with half of its fields
        // set.
        emitter->SetActive(false);
        system = emitter->AddComponent<engine::ParticleSystem>();
        // With no automatic start, no emission and a lifetime of 100 s, the particle count changes
        // in these tests through Emit and Clear alone.
        system->playOnAwake = false;
        system->emissionEnabled = false;
        system->startLifetime = 100.0f;
        sounder = emitter->AddComponent<ParticleAudioPlayScript>();
        birthSound = engine::SceneObject::Create("BirthSound")->AddComponent<engine::AudioSource>();
        deathSound = engine::SceneObject::Create("DeathSound")->AddComponent<engine::AudioSource>();
        // 500 samples at 1000 Hz last half a second, about 30 frames, so a sound started in one
        // step is still playing when the test looks.
        birthSound->clip = deathSound->clip =
            engine::AudioClip::FromPcm("pop", 1, 1000, std::vector<float>(500, 0.1f));
        sounder->AudioToPlayOnBirth.emplace_back(birthSound);
        sounder->AudioToPlayOnDeath.emplace_back(deathSound);
        sounder->PrefabOnBirth.push_back(engine::TemplateRef::Load("TestPuff"));
        // Stops the setup here if the template did not load; the puff counts would otherwise mean
        // nothing.
        ASSERT_TRUE(sounder->PrefabOnBirth[0]);
        emitter->SetActive(true);
    }
    // Spawned templates become children of the emitter, while the sound objects are created apart
    // from it, so the child count is the number of puffs.
    int Puffs() const { return static_cast<int>(emitter->children().size()); }

    engine::SceneObject* emitter = nullptr;
    engine::ParticleSystem* system = nullptr;
    ParticleAudioPlayScript* sounder = nullptr;
    engine::AudioSource *birthSound = nullptr, *deathSound = nullptr;
};

TEST_F(Sounder, BirthsAndDeathsPlayTheirSoundsAndSpawnUnderTheEmitter) {
    system->Emit(3);
    world.Step(kFrame);
    EXPECT_TRUE(birthSound->isPlaying());
    EXPECT_FALSE(deathSound->isPlaying());
    // The sounder reacts to a change in the count, not to single particles: three births in one
    // frame give one puff.
    EXPECT_EQ(Puffs(), 1);
    EXPECT_EQ(sounder->lastKnownParticleCount, 3);

    world.Step(kFrame);
    EXPECT_EQ(Puffs(), 1) << "no change, nothing new";
    // Drops the count from 3 to 0 at once, which the sounder reads as deaths although no lifetime
    // ran out.
    system->Clear();
    world.Step(kFrame);
    EXPECT_TRUE(deathSound->isPlaying());
    EXPECT_EQ(sounder->lastKnownParticleCount, 0);
}

TEST_F(Sounder, ARefusedSpawnIsTriedAgainNextFrame) {
    auto* monitor = engine::SceneObject::Create("Monitor")->AddComponent<ParticleAudioMonitor>();
    // Even the first spawn, n = 1, lies above a high end of 0.
    monitor->globalLimitingRange = {0.0f, 0.0f}; // refuses everything
    sounder->particleAudioMonitor = engine::Ref<ParticleAudioMonitor>(monitor);
    system->Emit(2);
    world.Run(3, kFrame);
    EXPECT_EQ(Puffs(), 0);
    EXPECT_EQ(sounder->lastKnownParticleCount, 0) << "the births are not recorded while refused";
    monitor->globalLimitingRange = {100.0f, 200.0f};
    world.Step(kFrame);
    // One puff after three refused frames: the attempts do not pile up, and the two waiting births
    // are taken as a single change.
    EXPECT_EQ(Puffs(), 1);
    EXPECT_EQ(sounder->lastKnownParticleCount, 2);
}

TEST_F(Ambience, IdleBobbingSquashKeepsVolumeAndSwitchedOffMotionsNeverMove) {
    struct Case {
        const char* name;
        bool squash;
    };
    // The cases differ in the squash switch alone. Stroll and lean are off in both, yet get curves
    // and large maxima, so a motion that ignored its switch would have something to show.
    for (const Case c : {Case{"squash only", true}, Case{"all off", false}}) {
        SCOPED_TRACE(c.name);
        engine::SceneObject* character = engine::SceneObject::Create("Character");
        character->SetActive(false);
        engine::SceneObject* sprite = engine::SceneObject::Create("Sprite", character);
        auto* idle = character->AddComponent<IdleCharacterBobbing>();
        idle->targetObj = engine::Ref<engine::SceneObject>(sprite);
        idle->doJelloSquash = c.squash;
        idle->doStroll = idle->doLeftLean = idle->doRightLean = false;
        // A pause of at most 0.2 s and a play time of at most 1 s leave room for several rounds in
        // the 600 frames, which are 10 s.
        idle->pauseRange = {0.1f, 0.2f};
        idle->intensityRange = {0.5f, 1.0f};
        idle->playTimeRange = {0.5f, 1.0f};
        idle->jelloScaleMax = {1, 1, 1.3f};
        idle->StrollPosMax = {2, 2, 0};
        idle->LeanRotMax = {0, 0, 20};
        // The curve rises from 0 to 1 at its middle and returns to 0, so a motion that follows it
        // ends where it began.
        idle->jelloScaleZ.AddKey(0.0f, 0.0f);
        idle->jelloScaleZ.AddKey(0.5f, 1.0f);
        idle->jelloScaleZ.AddKey(1.0f, 0.0f);
        idle->strollPosX = idle->strollPosZ = idle->leanRot = idle->jelloScaleZ;
        character->SetActive(true);
        float tallest = 1.0f;
        for (int frame = 0; frame < 600; ++frame) {
            world.Step(kFrame);
            const glm::vec3 s = sprite->transform().localScale();
            // Width and height add up to 2 in each frame: a height of 1.2 goes with a width of
            // 0.8. At rest both are 1, so the rule holds between squashes too.
            ASSERT_NEAR(s.x, 2.0f - s.y, 1e-5f);
            ASSERT_EQ(sprite->transform().localPosition(), glm::vec3(0.0f)) << "no stroll";
            tallest = std::max(tallest, s.y);
        }
        if (c.squash)
            EXPECT_GT(tallest, 1.05f) << "the squash did play";
        else
            EXPECT_EQ(tallest, 1.0f);
        // The step after Destroy lets this character go before the next case builds its own.
        engine::SceneObject::Destroy(character);
        world.Step(kFrame);
    }
}

TEST_F(Ambience, FollowRigsIgnoreHeightAndKnowTheirFieldNames) {
    auto* player = engine::SceneObject::Create("Player");
    player->transform().SetPosition({3.25f, 7, -2});
    auto* rig = engine::SceneObject::Create("Rig")->AddComponent<follow_player>();
    rig->followed = engine::Ref<engine::SceneObject>(player);
    world.Step(kFrame);
    // The rig stands 5 beyond the player in x and shares its z, while its height is 10 and not
    // derived from the player's 7. The coordinates are exact in binary, so plain equality works.
    EXPECT_EQ(rig->transform().position(), glm::vec3(8.25f, 10, -2));
    // The frame's line is the followed object's x, alone.
    int xLines = 0;
    for (const auto& line : log.sink().lines())
        xLines += line.text == "3.25" ? 1 : 0;
    // Whole lines are compared, so a line with a label or further coordinates would not count, and
    // neither would a second one in the same frame.
    EXPECT_EQ(xLines, 1);

    // The reference field is spelt "player" in two of these types and "Player" in the other four,
    // so each name is looked up on its own type.
    const std::pair<const char*, const char*> names[] = {
        {"follow_player", "player"},
        {"dance_mocap_01_follow_player", "Player"},
        {"dance_mocap_02_follow_player", "Player"},
        {"dance_mocap_03_follow_player", "Player"},
        {"dance_mocap_05_follow_player", "player"},
        {"dance_mocap_06_follow_player", "Player"},
    };
    for (auto [type, field] : names) {
        const engine::TypeInfo* info = engine::TypeRegistry::Find(type);
        ASSERT_NE(info, nullptr) << type;
        EXPECT_NE(info->FindField(field), nullptr) << type << "." << field;
        EXPECT_NE(info->FindField("cameraDistance"), nullptr) << type;
    }
}

TEST_F(Ambience, SmallFollowers) {
    auto* camera = engine::SceneObject::Create("Camera");
    // The billboard is handed no camera, so the camera has to be one it can find by itself.
    camera->SetTag("MainCamera");
    camera->transform().SetPosition({0, 0, 10});
    auto* billboard = engine::SceneObject::Create("Billboard")->AddComponent<MakeCameraFacing>();

    auto* center = engine::SceneObject::Create("Center");
    center->transform().SetPosition({4, 9, 5});
    auto* rippleObject = engine::SceneObject::Create("Ripple");
    rippleObject->transform().SetPosition({0, -1, 0});
    rippleObject->AddComponent<PoolRippleScript>()->TargetCenter = engine::Ref<engine::SceneObject>(center);

    auto* voice = engine::SceneObject::Create("Voice");
    // The voice stays inactive until the pitch range is set, so the pitch is not drawn from the
    // default range.
    voice->SetActive(false);
    auto* source = voice->AddComponent<engine::AudioSource>();
    voice->AddComponent<RandomAudioPitch>()->pitchRange = {0.8f, 0.9f};
    voice->SetActive(true);

    auto* tongueObject = engine::SceneObject::Create("Tongue");
    tongueObject->transform().SetLocalScale({1, 2, 1});
    auto* tongue = tongueObject->AddComponent<BrambleTestToungeScaler>();
    tongue->amplitude = 0.5f;
    tongue->speed = 3.0f;

    world.Run(30, kFrame);
    EXPECT_NEAR(glm::distance(billboard->transform().forward(), glm::vec3(0, 0, 1)), 0.0f, 1e-5f);
    // The ripple takes x and z from the center and keeps its own height of -1; the center's 9 must
    // not show up.
    EXPECT_EQ(rippleObject->transform().position(), glm::vec3(4, -1, 5));
    EXPECT_GE(source->pitch, 0.8f);
    EXPECT_LE(source->pitch, 0.9f);
    // Time is read after the run, so it is the time of the last frame. At about half a second this
    // gives 1 + 0.5 * sin(1.5), near 1.5, for x and z, while y keeps the 2 it was given.
    const float expected = 1.0f + 0.5f * std::sin(3.0f * engine::Time::time());
    EXPECT_NEAR(tongueObject->transform().localScale().x, expected, 1e-5f);
    EXPECT_NEAR(tongueObject->transform().localScale().z, expected, 1e-5f);
    EXPECT_EQ(tongueObject->transform().localScale().y, 2.0f);
}

TEST_F(Ambience, LauncherKicksOnlyDeckChairsAndLooseProps) {
    auto* launcher = engine::SceneObject::Create("Launcher")->AddComponent<BrambleTestLauncher>();
    // Gravity is off, so a velocity measured some frames later still comes from the kick alone.
    auto make = [](const char* name) {
        auto* object = engine::SceneObject::Create(name);
        object->AddComponent<engine::Rigidbody>()->useGravity = false;
        return object->AddComponent<engine::SphereCollider>();
    };
    engine::SphereCollider* chair = make("DeckChair_03");
    engine::SphereCollider* crate = make("Crate");
    // The bodies are placed 200 apart so they cannot touch, and the trigger is called by hand
    // instead of through a physical overlap.
    chair->transform().SetPosition({100, 0, 0});
    crate->transform().SetPosition({-100, 0, 0});
    launcher->OnTriggerEnter(*chair);
    launcher->OnTriggerEnter(*crate);
    EXPECT_EQ(log.Count("DeckChair!"), 1);
    world.Run(3, kFrame);
    const glm::vec3 v = chair->attachedRigidbody()->velocity;
    // The kick is checked as a range: 8 to 12 upwards and 0 to 3 along x. The crate has the same
    // kind of body and must stay at rest.
    EXPECT_GE(v.y, 8.0f);
    EXPECT_LE(v.y, 12.0f);
    EXPECT_GE(v.x, 0.0f);
    EXPECT_LE(v.x, 3.0f);
    EXPECT_EQ(crate->attachedRigidbody()->velocity, glm::vec3(0.0f));
}

} // namespace
