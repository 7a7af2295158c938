// Particle systems: births from the rate and from bursts, deaths after each lifetime, cycles and
// their end, stopping and clearing, children, activation, seeded random lifetimes, the frame
// phase, and scene-file fields.

#include "engine/fx/ParticleSystem.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/scene/Registry.h"
#include "tests/engine/fx/SceneText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace engine::test {
namespace {

// Steps a World by fixed frame times and compares a particle system's live count, clock and play
// state with values worked out from its birth and death times. Tests that use MakeSystem get a
// silent system, set its fields and then run frames. Rate and burst births come from the world's
// step, while Emit, Clear and deactivation change the count at once. A particle dies on the frame
// in which its age reaches its lifetime, and the counts at boundaries depend on that. Births every
// 0.1 s do not line up with the 0.125 s step, so many fall partway through a frame.
constexpr float kParticleStep = 0.125f; // exact in binary, so clocks compare exactly

// A playing system that emits nothing until a test says what.
ParticleSystem& MakeSystem(const char* name = "Fx", SceneObject* parent = nullptr) {
    // Create is given no world, so a test that steps a World of its own must construct it before
    // calling this. The fields are set after the component is attached, which is early enough
    // because no rate or burst birth happens until the world steps.
    auto* system = SceneObject::Create(name, parent)->AddComponent<ParticleSystem>();
    system->rateOverTime = 0.0f;
    // Far longer than a test runs with it, so nothing dies unless a test shortens the lifetime,
    // and a count is then simply the number of births.
    system->startLifetime = 100.0f;
    return *system;
}

// Sorted youngest first, so a test can compare ages without relying on the order in which the
// system stores its particles.
std::vector<float> SortedAges(const ParticleSystem& system) {
    std::vector<float> ages;
    for (const Particle& p : system.particles())
        ages.push_back(p.age);
    std::sort(ages.begin(), ages.end());
    return ages;
}

// Each test gets a fresh World. The aliases below share this one fixture under several suite
// names, which is how the tests are grouped.
class ParticleSystemTest : public ::testing::Test {
protected:
    World world;
};

using ParticleEmission = ParticleSystemTest;
using ParticleControl = ParticleSystemTest;
using ParticleScene = ParticleSystemTest;

TEST_F(ParticleEmission, RateBirthsAndLifetimeDeathsMakeTheLiveCount) {
    ParticleSystem& fx = MakeSystem();
    fx.rateOverTime = 10.0f; // a birth every 0.1 s
    fx.startLifetime = 1.0f;
    struct Step {
        int frames; // from the start
        int alive;
    };
    // At 1.0 the first particle (born 0.1) still lives; at 1.125 it has died and 1.1 was born.
    const Step steps[] = {{1, 1}, {4, 5}, {8, 10}, {9, 10}, {16, 10}, {40, 10}};
    int done = 0;
    for (const Step& s : steps) {
        // The table gives totals from the start, so only the difference is run: going from 4 to 8
        // frames runs 4 more.
        world.Run(s.frames - done, kParticleStep);
        done = s.frames;
        EXPECT_EQ(fx.particleCount(), s.alive) << "after " << s.frames << " frames";
    }
    // The newest particle, born at 5.5, has age 0 and the oldest, born at 4.6, has 0.9. This holds
    // only if a particle born inside a frame is aged by the rest of that frame and not by all or
    // none of it.
    world.Run(4, kParticleStep); // to 5.5 s: born at 4.6 .. 5.5
    std::vector<float> ages = SortedAges(fx);
    ASSERT_EQ(ages.size(), 10u);
    for (std::size_t i = 0; i < ages.size(); ++i)
        EXPECT_NEAR(ages[i], 0.1f * static_cast<float>(i), 1e-4f);
}

TEST_F(ParticleEmission, EachParticleKeepsWhereItWasBornAndItsBirthNumber) {
    ParticleSystem& fx = MakeSystem();
    fx.rateOverTime = 4.0f; // born every 0.25 s, each living 0.6 s
    fx.startLifetime = 0.6f;
    // The emitter climbs a unit a frame, as a rocket carries its trail.
    for (int frame = 1; frame <= 8; ++frame) {
        fx.transform().SetPosition({0.0f, static_cast<float>(frame), 0.0f});
        world.Step(kParticleStep);
    }
    // Alive at 1 s: the second, third and fourth births (0.5, 0.75 and 1 s; frames 4, 6 and 8).
    ASSERT_EQ(fx.particleCount(), 3);
    const auto particles = fx.particles();
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(particles[i].serial, i + 1);
        EXPECT_EQ(particles[i].origin, glm::vec3(0.0f, 4.0f + 2.0f * static_cast<float>(i), 0.0f))
            << "left behind where it was born";
    }
}

TEST_F(ParticleEmission, EqualBirthsAndDeathsInAFrameKeepTheCount) {
    ParticleSystem& fx = MakeSystem();
    fx.rateOverTime = 4.0f; // born every 0.25 s, each living 0.5 s
    fx.startLifetime = 0.5f;
    // At 0.5 s the births at 0.25 and 0.5 are alive. At 0.75 a third arrives and the first reaches
    // exactly 0.5 s of age; if it outlived that moment the count would be 3.
    world.Run(4, kParticleStep);
    ASSERT_EQ(fx.particleCount(), 2);
    for (int frame = 0; frame < 12; ++frame) {
        world.Step(kParticleStep); // every other frame one is born as another dies
        EXPECT_EQ(fx.particleCount(), 2) << "frame " << frame;
    }
}

TEST_F(ParticleEmission, BurstsFireAtTheirCycleTimes) {
    struct Case {
        const char* what;
        // The values are time, count, cycles and repeatInterval. Zero cycles means repeating until
        // the system's own cycle ends.
        ParticleBurst burst;
        bool looping;
        float startDelay;
        std::vector<std::pair<int, int>> framesAndCounts;
    };
    // In the repeated case the burst is due at 0.5, 0.75 and 1.0, but 1.0 is the duration and
    // already belongs to the next cycle, so the third never fires. The count stays at 6 on frame 8
    // and reaches 9 on frame 12, at 1.5 s. With zero cycles and a 0.25 s interval, four fire by
    // frame 7 and frame 8 brings the first of the next cycle.
    const Case cases[] = {
        {"at the start of every cycle", {0.0f, 5, 1, 0.01f}, true, 0.0f, {{1, 5}, {7, 5}, {8, 10}, {16, 15}}},
        {"once without looping", {0.0f, 5, 1, 0.01f}, false, 0.0f, {{1, 5}, {8, 5}, {24, 5}}},
        {"repeated, never at the duration",
         {0.5f, 3, 3, 0.25f},
         true,
         0.0f,
         {{3, 0}, {4, 3}, {6, 6}, {8, 6}, {12, 9}}},
        {"every interval until the cycle ends", {0.0f, 1, 0, 0.25f}, true, 0.0f, {{1, 1}, {7, 4}, {8, 5}}},
        {"after the start delay", {0.0f, 5, 1, 0.01f}, false, 0.5f, {{3, 0}, {4, 5}, {20, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case keeps the clock and particles of one case out of the next. The
        // fixture's world still exists but is not stepped here.
        World w;
        ParticleSystem& fx = MakeSystem();
        fx.duration = 1.0f;
        fx.looping = c.looping;
        fx.startDelay = c.startDelay;
        fx.bursts = {c.burst};
        int done = 0;
        for (auto [frames, count] : c.framesAndCounts) {
            w.Run(frames - done, kParticleStep);
            done = frames;
            EXPECT_EQ(fx.particleCount(), count) << "after " << frames << " frames";
        }
    }
}

TEST_F(ParticleEmission, BoundariesLandOnTheFrameWhoseTimeSumReachesThem) {
    // Thirty frames of 0.01f add up to just under 0.3: the burst still belongs to frame 30.
    ParticleSystem& fx = MakeSystem();
    fx.bursts = {{0.3f, 4, 1, 0.01f}};
    // Deaths need the same care with rounding as births: twenty more steps of 0.01f must count as
    // 0.2 s of age, so the burst lives through the 19th frame and is gone on the 20th.
    fx.startLifetime = 0.2f;
    world.Run(29, 0.01f);
    EXPECT_EQ(fx.particleCount(), 0);
    world.Step(0.01f);
    EXPECT_EQ(fx.particleCount(), 4);
    world.Run(19, 0.01f);
    EXPECT_EQ(fx.particleCount(), 4);
    world.Step(0.01f);
    EXPECT_EQ(fx.particleCount(), 0) << "they die on the frame that reaches 0.2 s of age";
}

TEST_F(ParticleEmission, ANonLoopingSystemEndsItsCycleThenPlaysOutItsParticles) {
    ParticleSystem& fx = MakeSystem();
    fx.duration = 1.0f;
    fx.looping = false;
    fx.rateOverTime = 10.0f;
    fx.startLifetime = 0.5f;
    world.Run(4, kParticleStep);
    EXPECT_FLOAT_EQ(fx.time(), 0.5f);
    world.Run(3, kParticleStep);
    EXPECT_TRUE(fx.isEmitting());
    world.Step(kParticleStep); // reaches 1.0
    EXPECT_FALSE(fx.isEmitting());
    EXPECT_TRUE(fx.isPlaying()) << "particles are still alive";
    // The births at 0.6, 0.7, 0.8, 0.9 and 1.0 are alive. The one due exactly at the end of the
    // cycle is still made, and the one born at 0.5 has just died.
    EXPECT_EQ(fx.particleCount(), 5);
    world.Run(3, kParticleStep); // 1.375: born at 0.9 and 1.0 remain
    EXPECT_EQ(fx.particleCount(), 2);
    world.Step(kParticleStep);
    EXPECT_EQ(fx.particleCount(), 0);
    EXPECT_FALSE(fx.isPlaying());
    EXPECT_TRUE(fx.isStopped());
}

TEST_F(ParticleControl, AOneShotThatDestroysItselfGoesWhenItsLastParticleDies) {
    ParticleSystem& fx = MakeSystem("Puff");
    fx.duration = 0.25f;
    fx.looping = false;
    fx.startLifetime = 0.5f;
    fx.bursts = {ParticleBurst{0.0f, 3}};
    fx.destroyWhenDone = true;
    ParticleSystem& idle = MakeSystem("Idle"); // never played: stays
    // Both the flag and the Stop below are needed for a system that has emitted nothing, since
    // adding the component to an active object may already have started it.
    idle.playOnAwake = false;
    idle.destroyWhenDone = true;
    idle.Stop();
    // A Ref turns false once its object is destroyed, so the test can ask about the object
    // afterwards. The plain reference fx is not used after the last step for the same reason.
    Ref<SceneObject> puff(&fx.sceneObject());
    world.Run(3, kParticleStep);
    EXPECT_TRUE(puff);
    EXPECT_EQ(fx.particleCount(), 3);
    world.Step(kParticleStep); // 0.5: the burst's particles die
    EXPECT_FALSE(puff);
    EXPECT_NE(SceneObject::Find("Idle"), nullptr);
}

TEST_F(ParticleEmission, MaxParticlesCapsEveryKindOfBirth) {
    ParticleSystem& fx = MakeSystem();
    fx.maxParticles = 3;
    // In this single frame the burst asks for 10 and the rate for 12 more, births at 0.01 to 0.12
    // s, yet 3 are made. Emit then meets a full system and adds nothing.
    fx.bursts = {{0.0f, 10, 1, 0.01f}};
    fx.rateOverTime = 100.0f;
    world.Step(kParticleStep);
    EXPECT_EQ(fx.particleCount(), 3);
    fx.Emit(5);
    EXPECT_EQ(fx.particleCount(), 3);
}

TEST_F(ParticleEmission, LifetimeRangesDrawFromTheSeededGeneratorAndConstantsDrawNothing) {
    // Emit makes its particles at once, so the lifetimes can be read without stepping. Each call
    // builds a world with the given seed, and the lists are compared in stored order, so equal
    // seeds must repeat both the values and their order.
    auto lifetimes = [](std::uint32_t seed) {
        World w(WorldConfig{seed});
        ParticleSystem& fx = MakeSystem();
        fx.startLifetime = MinMaxFloat(1.0f, 3.0f);
        fx.Emit(50);
        std::vector<float> out;
        for (const Particle& p : fx.particles())
            out.push_back(p.lifetime);
        return out;
    };
    std::vector<float> first = lifetimes(7);
    ASSERT_EQ(first.size(), 50u);
    EXPECT_EQ(first, lifetimes(7));
    EXPECT_NE(first, lifetimes(8));
    for (float lifetime : first) {
        EXPECT_GE(lifetime, 1.0f);
        EXPECT_LE(lifetime, 3.0f);
    }
    // The range is 2 s wide, so a spread above 1 s shows that the 50 draws really vary and do not
    // gather at one point.
    EXPECT_GT(*std::max_element(first.begin(), first.end()) - *std::min_element(first.begin(), first.end()),
              1.0f);

    World w(WorldConfig{7});
    // If a constant lifetime drew a number, the world's generator would be ahead of a fresh one
    // with the same seed, and the next values would differ. Adding a draw there would change the
    // later random results of a seeded run.
    MakeSystem().Emit(50); // constant lifetime
    EXPECT_EQ(w.random().Value(), RandomGenerator(7).Value());
}

TEST_F(ParticleEmission, ScaledSystemsHoldWhileTheGameIsPausedAndUnscaledOnesRunOn) {
    ParticleSystem& scaled = MakeSystem("Scaled");
    ParticleSystem& unscaled = MakeSystem("Unscaled");
    for (ParticleSystem* fx : {&scaled, &unscaled})
        fx->rateOverTime = 10.0f;
    unscaled.useUnscaledTime = true;
    // With a scale of 0 the scaled system gets no time at all, while the other sees 8 frames of
    // 0.125 s, one full second, and makes its 10 births.
    Time::SetTimeScale(0.0f);
    world.Run(8, kParticleStep);
    EXPECT_EQ(scaled.particleCount(), 0);
    EXPECT_EQ(unscaled.particleCount(), 10);
}

TEST_F(ParticleControl, StopLetsParticlesRunOutClearRemovesThemAndPlayStartsANewCycle) {
    ParticleSystem& fx = MakeSystem();
    fx.rateOverTime = 10.0f;
    fx.startLifetime = 1.0f;
    fx.bursts = {{0.0f, 5, 1, 0.01f}};
    world.Run(8, kParticleStep); // 10 from the rate, the first burst gone at 1.0
    ASSERT_EQ(fx.particleCount(), 10);

    fx.Stop();
    EXPECT_FALSE(fx.isEmitting());
    EXPECT_TRUE(fx.isPlaying());
    world.Step(kParticleStep);
    EXPECT_EQ(fx.particleCount(), 9) << "no births, and the one born at 0.1 died";

    // Play after Stop rewinds the clock but keeps the particles still alive. In the next frame the
    // one born at 0.2 dies, the burst adds 5 and the rate adds the birth at 0.1 of the new cycle:
    // 14.
    fx.Play();
    EXPECT_EQ(fx.time(), 0.0f);
    world.Step(kParticleStep);
    EXPECT_EQ(fx.particleCount(), 9 - 1 + 5 + 1) << "the new cycle's burst and its first rate birth";

    fx.Play(); // already emitting: the cycle goes on, no second burst
    world.Step(kParticleStep);
    EXPECT_FLOAT_EQ(fx.time(), 0.25f);

    // Clear empties the system without stopping it, so births go on from the current clock.
    fx.Clear();
    EXPECT_EQ(fx.particleCount(), 0);
    EXPECT_TRUE(fx.isEmitting());

    // Runs on to 0.75 s so that there are new particles to remove. With none left after the stop,
    // isPlaying turns false at once, unlike after the plain Stop above.
    world.Run(4, kParticleStep);
    fx.Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(fx.particleCount(), 0);
    EXPECT_FALSE(fx.isPlaying());
}

TEST_F(ParticleControl, PlayAndStopReachTheActiveSystemsBelow) {
    ParticleSystem& root = MakeSystem("Rocket");
    ParticleSystem& trail = MakeSystem("Trail", &root.sceneObject());
    SceneObject* hidden = SceneObject::Create("Hidden", &root.sceneObject());
    hidden->SetActive(false);
    ParticleSystem& spare = *hidden->AddComponent<ParticleSystem>();
    // Stopping the root also stops the child, which gives both a known state before Play is tried.
    root.Stop();
    ASSERT_FALSE(trail.isPlaying());

    root.Play(false);
    EXPECT_TRUE(root.isEmitting());
    EXPECT_FALSE(trail.isEmitting());
    // The root is already emitting after Play(false), so this call changes nothing there, but it
    // must still pass down to the child.
    root.Play();
    EXPECT_TRUE(trail.isEmitting());
    EXPECT_FALSE(spare.isEmitting()) << "an inactive system never plays";

    root.Stop();
    EXPECT_FALSE(root.isEmitting());
    EXPECT_FALSE(trail.isEmitting());
}

TEST_F(ParticleControl, ActivationPlaysOnAwakeAndDeactivationClears) {
    SceneObject* object = SceneObject::Create("Sparks");
    object->SetActive(false);
    // Added while the object is inactive, so the component does not start and its fields can be
    // set before the first activation.
    ParticleSystem& fx = *object->AddComponent<ParticleSystem>();
    fx.rateOverTime = 0.0f;
    fx.bursts = {{0.0f, 5, 1, 0.01f}};
    EXPECT_FALSE(fx.isPlaying());

    object->SetActive(true);
    world.Step(kParticleStep);
    EXPECT_EQ(fx.particleCount(), 5);
    object->SetActive(false);
    EXPECT_EQ(fx.particleCount(), 0);
    EXPECT_FALSE(fx.isPlaying());
    fx.Play();
    EXPECT_FALSE(fx.isPlaying()) << "not while inactive";

    // With the flag off, activation starts nothing. The Play made while inactive was dropped, not
    // kept for later.
    fx.playOnAwake = false;
    object->SetActive(true);
    world.Step(kParticleStep);
    EXPECT_FALSE(fx.isPlaying());
}

// Records what a behaviour sees of a system in Update and in LateUpdate.
class CountProbe : public Behaviour {
public:
    Ref<ParticleSystem> fx;
    bool playNow = false;
    // Starting at -1 tells a phase that never ran from one that saw no particles.
    int inUpdate = -1, inLateUpdate = -1;
    void Update() override {
        // Play comes before the count is read, so inUpdate shows that Play itself creates nothing;
        // the burst waits for the particle step between Update and LateUpdate. The flag is cleared
        // so that a later frame does not call it again.
        if (playNow) fx->Play();
        playNow = false;
        inUpdate = fx->particleCount();
    }
    void LateUpdate() override { inLateUpdate = fx->particleCount(); }
};

TEST_F(ParticleControl, SystemsStepBeforeLateUpdate) {
    ParticleSystem& fx = MakeSystem();
    fx.bursts = {{0.0f, 3, 1, 0.01f}};
    // Without this the burst at time 0 would fire in the frame that is only meant to start the
    // probe.
    fx.Stop();
    auto* probe = SceneObject::Create("Probe")->AddComponent<CountProbe>();
    probe->fx = &fx;
    world.Step(kParticleStep); // the probe starts
    probe->playNow = true;
    world.Step(kParticleStep);
    EXPECT_EQ(probe->inUpdate, 0);
    EXPECT_EQ(probe->inLateUpdate, 3) << "a Play in Update emits in the same frame";
}

TEST_F(ParticleScene, FieldsLoadFromSceneFilesAndChecksReadTheLiveState) {
    std::string error;
    ASSERT_TRUE(BuildScene(world,
                           R"([{"name": "Fireworks", "components": [{"type": "ParticleSystem", "fields": {
        "duration": 2, "looping": false, "startLifetime": [0.5, 1.5], "rateOverTime": 0,
        "bursts": [{"time": 0, "count": 12}, {"time": 1, "count": 3, "cycles": 2, "repeatInterval": 0.5}]}}]}])",
                           error))
        << error;
    // One frame fires the burst at time 0 and leaves the one at 1 s waiting. With a rate of 0 the
    // live count is exactly 12.
    world.Step(kParticleStep);
    struct Check {
        const char* field;
        const char* text;
    };
    // A name before the colon picks the object; without one the lookup goes by component type, and
    // this scene has one ParticleSystem. The first burst leaves out cycles and repeatInterval in
    // the JSON, so its text shows the defaults 1 and 0.01.
    const Check checks[] = {
        {"Fireworks:ParticleSystem.particleCount", "12"},
        {"ParticleSystem.isPlaying", "true"},
        {"ParticleSystem.isEmitting", "true"},
        {"ParticleSystem.looping", "false"},
        {"ParticleSystem.startLifetime", "(0.5, 1.5)"},
        {"ParticleSystem.bursts", "[{time: 0, count: 12, cycles: 1, repeatInterval: 0.01}, {time: 1, count: "
                                  "3, cycles: 2, repeatInterval: "
                                  "0.5}]"},
    };
    for (const Check& c : checks) {
        std::string text;
        ASSERT_TRUE(ReadFieldText(c.field, text, error)) << error;
        EXPECT_EQ(text, c.text) << c.field;
    }

    ASSERT_TRUE(InvokeOnObject(*SceneObject::Find("Fireworks"), "Stop", {}));
    std::string text;
    ASSERT_TRUE(ReadFieldText("ParticleSystem.isEmitting", text, error));
    EXPECT_EQ(text, "false");

    // A wrong value type makes the build fail, and the error must name both the field and the
    // accepted forms.
    EXPECT_FALSE(BuildScene(world, R"([{"name": "Bad", "components": [{"type": "ParticleSystem",
        "fields": {"startLifetime": "long"}}]}])",
                            error));
    EXPECT_NE(error.find("startLifetime"), std::string::npos) << error;
    EXPECT_NE(error.find("expected a number or [min, max]"), std::string::npos) << error;
}

// Content that asks for unbounded particles (a million births a frame that never die) is brought
// within the limits once, at load, with one line naming the object and what was clamped.
TEST_F(ParticleScene, SettingsBeyondTheLimitsAreClampedAtLoadWithOneLine) {
    ScopedLogCapture log;
    std::string error;
    ASSERT_TRUE(BuildScene(world,
                           R"([{"name": "Flood", "components": [{"type": "ParticleSystem", "fields": {
        "maxParticles": 2000000000, "rateOverTime": 1e9, "startLifetime": 1e30,
        "bursts": [{"time": 0, "count": 2000000000}]}}]}])",
                           error))
        << error;
    for (int i = 0; i < 3; ++i)
        world.Step(kParticleStep);
    const auto* fx = SceneObject::Find("Flood")->GetComponent<ParticleSystem>();
    EXPECT_EQ(fx->maxParticles, ParticleSystem::kMaxParticlesLimit);
    EXPECT_EQ(fx->particleCount(), ParticleSystem::kMaxParticlesLimit);
    EXPECT_EQ(fx->rateOverTime, ParticleSystem::kMaxRateOverTime);
    EXPECT_EQ(fx->startLifetime.max, ParticleSystem::kMaxSeconds);
    ASSERT_EQ(log.Count("Particle system on"), 1u);
    EXPECT_TRUE(
        log.Contains("Particle system on 'Flood' asks for more than it may (maxParticles 2000000000 -> "
                     "10000, rateOverTime 1e+09 -> 10000, startLifetime 1e+30 -> 3600, bursts[0].count "
                     "2000000000 -> 10000); clamped"))
        << log.sink().lines()[0].text;
}

} // namespace
} // namespace engine::test
