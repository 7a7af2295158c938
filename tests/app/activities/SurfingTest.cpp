// Dolphin surfing: the wave's segments along their curves, each segment's effect schedule and
// the drawn wave on the same marks, the ocean's speed-up and scroll, and the timeline into the
// fireworks.

#include "app/activities/surfing/DolphinSurfingSceneController.h"
#include "app/activities/surfing/SurfWaveController.h"
#include "app/activities/surfing/SurfWaveScrollTexture.h"
#include "app/activities/surfing/WaveGenerator.h"
#include "tests/app/activities/JourneyTestSupport.h"

#include "engine/fx/Material.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/Renderer.h"
#include "engine/fx/WaveSurface.h"
#include "engine/scene/Template.h"

#include <glm/glm.hpp>

namespace {

using engine::Ref;
using engine::SceneObject;

// Checks surfing from single wave segments up to the scene's whole timeline. The generator turns
// an index into a delay, height and speed, builds a row of segments under one holder, and each
// segment then runs its own effects by time. Three fixtures divide the work: a generator with test
// curves, a lone segment made from its template, and an ocean whose controller drives the
// scrolling texture. References and ranges are set before the first frame, because the components
// use them once they start.
class WaveTest : public JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        generator = SceneObject::Create("WaveGenerator")->AddComponent<WaveGenerator>();
        // Away from the origin, so that mixing up local and world positions in the row would show.
        generator->transform().SetPosition({0.0f, 0.0f, 10.0f});
        generator->WaveHolderTemplate = engine::TemplateRef::Load("Surf_WaveHolder");
        generator->SurfWaveTemplate = engine::TemplateRef::Load("Surf_WaveSegment");
        generator->startDelayRange = {0.0f, 4.0f};
        generator->startDelayCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
        generator->scaleRange = {0.5f, 1.5f};
        // Curve values are held between 0 and 1 before they pick a point in the range. This one
        // reaches 1 halfway along the row, so segments from there on share the greatest scale,
        // 1.5.
        generator->scaleCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 2.0f); // clamps at 1
        generator->playSpeedRange = {1.0f, 1.5f};
        // A value of -1 is held at 0, so the speed stays at the low end of its range, 1.0.
        generator->playSpeedCurve = engine::AnimationCurve::Constant(0.0f, 1.0f, -1.0f); // clamps at 0
    }
    WaveGenerator* generator = nullptr;
};

TEST_F(WaveTest, SegmentsFollowTheCurvesAlongTheRow) {
    struct Case {
        int i, n;
        float delay, scale;
        bool first, last;
    };
    for (const Case& c : {Case{0, 4, 1.0f, 1.0f, true, false}, Case{1, 4, 2.0f, 1.5f, true, false},
                          Case{2, 4, 3.0f, 1.5f, false, true}, Case{3, 4, 4.0f, 1.5f, false, true},
                          Case{0, 1, 4.0f, 1.5f, true, true}, Case{2, 5, 2.4f, 1.5f, false, false}}) {
        // The position along the row is (i + 1) / n. For i = 0 of 4 that is 0.25: the delay is 4 *
        // 0.25 = 1, and the scale curve gives 0.5, so the scale is 0.5 + 0.5 = 1. The first two
        // and last two segments are marked as ends, so a row of one is both, while the middle of
        // five is neither.
        const WaveGenerator::Segment s = generator->SegmentAt(c.i, c.n);
        EXPECT_NEAR(s.startDelay, c.delay, 1e-5f) << c.i << "/" << c.n;
        EXPECT_NEAR(s.scale, c.scale, 1e-5f) << c.i << "/" << c.n;
        EXPECT_FLOAT_EQ(s.playSpeed, 1.0f);
        EXPECT_EQ(s.isFirst, c.first) << c.i << "/" << c.n;
        EXPECT_EQ(s.isLast, c.last) << c.i << "/" << c.n;
    }
}

TEST_F(WaveTest, AWaveIsARowOfSegmentsInItsHolder) {
    generator->CreateWave(20);
    ASSERT_EQ(generator->waveSegs.size(), 20u);
    SceneObject* holder = generator->waveHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->parent(), &generator->sceneObject());
    EXPECT_TRUE(holder->activeSelf());
    EXPECT_EQ(holder->childCount(), 20u);
    const float length =
        holder->child(19)->transform().localPosition().z - holder->child(0)->transform().localPosition().z;
    // Twenty segments have nineteen gaps of 2.4, which makes 45.6. The fourth one lies 3 * 2.4 =
    // 7.2 beyond the generator's own z of 10.
    EXPECT_NEAR(length, 2.4f * 19.0f, 1e-4f);
    EXPECT_NEAR(holder->child(3)->transform().position().z, 10.0f + 7.2f, 1e-4f);
    // The row's ends lose their extra light; the middle keeps it.
    auto overrideLight = [&](int i) {
        return generator->waveSegs[static_cast<std::size_t>(i)]->lightParticlesOverrrideRoot->activeSelf();
    };
    EXPECT_FALSE(overrideLight(0));
    EXPECT_FALSE(overrideLight(1));
    EXPECT_TRUE(overrideLight(2));
    EXPECT_FALSE(overrideLight(18));
    EXPECT_FALSE(overrideLight(19));
    // Height scales x and y of the geometry's scale, never z.
    const SurfWaveController* last = generator->waveSegs.back().get();
    // The last segment has scale 1.5, and the geometry is 2.5 high to begin with, so y becomes
    // 3.75.
    EXPECT_EQ(last->MainObjectRoot->transform().localScale(), glm::vec3(1.5f, 2.5f * 1.5f, 1.0f));
    EXPECT_FALSE(last->MainObjectRoot->activeSelf()) << "hidden until its delay";
}

TEST_F(WaveTest, ZeroOrOneSegmentIsReportedAndStillBuilds) {
    // A count of 0 still has to give a holder, so that callers of waveHolder get an object and not
    // null. It stays switched off because there is nothing to show.
    generator->CreateWave(0);
    ASSERT_NE(generator->waveHolder(), nullptr);
    EXPECT_EQ(generator->waveHolder()->childCount(), 0u);
    EXPECT_FALSE(generator->waveHolder()->activeSelf()) << "only the empty holder";
    EXPECT_TRUE(generator->waveSegs.empty());
    EXPECT_EQ(LogCount("a wave of 0 segments builds only its empty holder"), 1);

    generator->CreateWave(1);
    ASSERT_EQ(generator->waveSegs.size(), 1u);
    EXPECT_FALSE(generator->waveSegs[0]->lightParticlesOverrrideRoot->activeSelf()) << "first and last";
    EXPECT_EQ(LogCount("a wave of 1 segment"), 1);
    Seconds(4.0f + 2 * kFrame); // u = 1: the longest delay
    EXPECT_GE(generator->waveSegs[0]->trackedTime(), 0.0f) << "and it plays";

    // With the segment template gone the request is still accepted, and the test expects one
    // report for the whole wave, not one per segment.
    generator->SurfWaveTemplate = {};
    generator->CreateWave(3);
    EXPECT_EQ(LogCount("SurfWaveTemplate is not set"), 1);
}

TEST_F(WaveTest, TheTestTriggerBuildsOneWaveNextFrame) {
    generator->numSegments = 3;
    // The flag works as a button: the frame that sees it builds the wave and clears it, so later
    // frames do not build again.
    generator->TEST = true;
    Frame();
    EXPECT_FALSE(generator->TEST);
    EXPECT_EQ(generator->waveSegs.size(), 3u);
}

class SegmentTest : public JourneyTest {
protected:
    // Makes a segment straight from the template, so its timing is tested without a generator and
    // the test chooses the arguments of InitWave itself.
    SurfWaveController* Make() {
        SceneObject* segment = engine::Instantiate(engine::TemplateRef::Load("Surf_WaveSegment"));
        return segment->GetComponent<SurfWaveController>();
    }
};

TEST_F(SegmentTest, EffectsSwitchAtMarksScaledByTwoMinusSpeed) {
    SurfWaveController* wave = Make();
    wave->InitWave(0.5f, 1.0f, 1.5f, false, false); // m = 0.5
    // Runs out the start delay, so the marks below count from the moment the segment begins to
    // play.
    Seconds(0.5f);
    EXPECT_TRUE(wave->MainObjectRoot->activeSelf());
    EXPECT_EQ(wave->anim->GetCurrentStateName(0), "CrushEdited80Second");
    EXPECT_FLOAT_EQ(wave->anim->speed, 1.5f);
    struct Mark {
        float at;
        engine::SceneObject* object;
        bool on;
    };
    // These times are already scaled. Speed 1.5 gives the factor 2 - 1.5 = 0.5, so the mark at 45
    // s stands for 90 s at speed 1, and 0.125 for 0.25.
    const Mark marks[] = {{0.125f, wave->edgeRisingParticlesRoot.get(), true},
                          {5.5f, wave->edgeParticlesRoot.get(), true},
                          {6.0f, wave->mistRoots[1].get(), true},
                          {6.5f, wave->lightParticlesMainRoot.get(), true},
                          {21.0f, wave->crushParticlesRoot.get(), true},
                          {45.0f, wave->WaveGeoRoot.get(), false},
                          {60.0f, wave->MainObjectRoot.get(), false}};
    float now = 0.0f;
    for (const Mark& m : marks) {
        // Stops two frames before the mark, then runs three, which ends one frame past it; `now`
        // keeps that extra frame so the error does not add up. The first check asks for the
        // opposite of the wanted state, so one loop serves effects that go on and those that go
        // off.
        Seconds(m.at - now - 2 * kFrame);
        EXPECT_NE(m.object->activeSelf(), m.on) << "before " << m.at;
        Seconds(3 * kFrame);
        EXPECT_EQ(m.object->activeSelf(), m.on) << "after " << m.at;
        now = m.at + kFrame;
    }
    // Hiding the segment is the last mark, so its tracking must have ended by itself.
    EXPECT_FALSE(wave->trackWaveCo.running());
}

TEST_F(SegmentTest, TheDrawnWaveStandsAndBreaksOnTheSegmentsOwnMarks) {
    struct Case {
        float speed; // m = 2 - speed
    };
    for (const Case c : {Case{1.0f}, Case{1.5f}, Case{0.6f}}) {
        SCOPED_TRACE(c.speed);
        SurfWaveController* wave = Make();
        auto* surface = wave->MainObjectRoot->GetComponentInChildren<engine::WaveSurface>(true);
        ASSERT_NE(surface, nullptr);
        wave->InitWave(0.0f, 1.0f, c.speed, false, false);
        Frame();
        const float m = 2.0f - c.speed;
        // Standing when the edge's spray comes on, breaking when the crush's does, down when the
        // wave's geometry goes.
        Seconds(11.0f * m);
        EXPECT_FLOAT_EQ(surface->RiseAt(surface->age()), 1.0f);
        Seconds(42.0f * m - surface->age() - 2 * kFrame);
        EXPECT_EQ(surface->CrashAt(surface->age()), 0.0f) << "still standing before the crush";
        Seconds(4 * kFrame);
        EXPECT_TRUE(wave->crushParticlesRoot->activeSelf());
        EXPECT_GT(surface->CrashAt(surface->age()), 0.0f) << "breaking with the crush's spray";
        EXPECT_FLOAT_EQ(surface->CrashAt(90.0f * m), 1.0f);
        SceneObject::Destroy(&wave->sceneObject());
        Frame();
    }
}

TEST_F(SegmentTest, SpeedTwoSwitchesEverythingOnTheFirstFrame) {
    SurfWaveController* wave = Make();
    // At speed 2 the factor is 0 and the marks coincide. They must still be handled in order:
    // effects that switch on do so, and the hiding comes last.
    wave->InitWave(0.0f, 1.0f, 2.0f, true, true);
    Frame(); // the start delay of 0 ends
    EXPECT_TRUE(wave->MainObjectRoot->activeSelf());
    Frame();
    EXPECT_TRUE(wave->crushParticlesRoot->activeSelf());
    EXPECT_FALSE(wave->WaveGeoRoot->activeSelf());
    EXPECT_FALSE(wave->MainObjectRoot->activeSelf()) << "hidden at once";
}

TEST_F(SegmentTest, RestartingASegmentDropsTheOldStart) {
    SurfWaveController* wave = Make();
    wave->InitWave(1.0f, 1.0f, 1.0f, false, false);
    Seconds(0.5f);
    wave->InitWave(1.0f, 1.0f, 1.0f, false, false);
    // 1.1 s after the first call, the old start would have shown the segment. The second call at
    // 0.5 s moved it to 1.5 s, so it must still be hidden here and visible at 1.6 s.
    Seconds(0.6f);
    EXPECT_FALSE(wave->MainObjectRoot->activeSelf()) << "the first start was stopped";
    Seconds(0.5f);
    EXPECT_TRUE(wave->MainObjectRoot->activeSelf());
}

// An ocean surface with its scroller and the scene controller that sets the speed. Start and
// target speeds differ fivefold, so the change is easy to measure, and the wait before it is set
// to 2 s.
class OceanTest : public JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        SceneObject* ocean = SceneObject::Create("Ocean");
        renderer = ocean->AddComponent<engine::MeshRenderer>();
        scroll = ocean->AddComponent<SurfWaveScrollTexture>();
        scroll->SurfWaveMeshRenderer = Ref<engine::Renderer>(renderer);
        surf = SceneObject::Create("Controller")->AddComponent<DolphinSurfingSceneController>();
        surf->OceanSurface = Ref<SurfWaveScrollTexture>(scroll);
        surf->StartScrollSpeed = {0.0f, 0.1f};
        surf->TargetScrollSpeed = {0.0f, 0.5f};
        surf->WaitBeforeOceanSpeedup = 2.0f;
    }
    engine::MeshRenderer* renderer = nullptr;
    SurfWaveScrollTexture* scroll = nullptr;
    DolphinSurfingSceneController* surf = nullptr;
};

TEST_F(OceanTest, TheOceanReachesItsSpeedOverTheTransitionAndScrollsByAThirtiethAFrame) {
    Frame(); // start
    // The controller spends 1.5 s before its own wait of 2 s begins, so the change runs from 3.5 s
    // to 7.5 s. At this point it has hardly begun.
    Seconds(1.5f + 2.0f);
    EXPECT_NEAR(scroll->ScrollSpeed.y, 0.1f, 0.002f);
    // Halfway through the four seconds, the speed is halfway from 0.1 to 0.5, which is 0.3.
    Seconds(2.0f);
    EXPECT_NEAR(surf->t, 0.5f, 0.01f);
    EXPECT_NEAR(scroll->ScrollSpeed.y, 0.3f, 0.005f);
    EXPECT_EQ(LogCount("Ocean at full speed!"), 0);
    Seconds(2.0f + kFrame);
    EXPECT_FLOAT_EQ(scroll->ScrollSpeed.y, 0.5f);
    EXPECT_EQ(LogCount("Ocean at full speed!"), 1);

    const glm::vec2 before = scroll->currOffset;
    Frame();
    // The offset moves by a fixed thirtieth of the speed in each frame, although the frames are
    // sixtieths: 0.5 / 30 is about 0.0167.
    EXPECT_NEAR(scroll->currOffset.y - before.y, 0.5f / 30.0f, 1e-6f);
    EXPECT_EQ(renderer->material().mainTextureOffset(), scroll->currOffset);
}

TEST_F(OceanTest, TheTimelineRunsIntoTheFireworks) {
    engine::Animator* selka = MakeCharacter("Selka", "Surf_Selka", 2);
    surf->SelkaAudio = Ref<PlayAudioSoundGroupOnAnimCall>(
        selka->sceneObject().GetComponent<PlayAudioSoundGroupOnAnimCall>());
    SceneObject* outFx = SceneObject::Create("OutSpray");
    auto* outSystem = outFx->AddComponent<engine::ParticleSystem>();
    // Started by the test, so that its silence after 5.5 s shows the controller stopped it.
    outSystem->Play();
    SceneObject* inFx = SceneObject::Create("InSpray");
    inFx->SetActive(false);
    auto* inSystem = inFx->AddComponent<engine::ParticleSystem>();
    // Switching the object on must not start the spray by itself; emission then proves that the
    // controller played it.
    inSystem->playOnAwake = false;
    surf->dolphinOutWaveFX.emplace_back(outFx);
    surf->dolphinInWaveFX.emplace_back(inFx);
    SceneObject* wipeOut = SceneObject::Create("WipeOut");
    wipeOut->SetActive(false);
    surf->wipeOutFX = Ref<SceneObject>(wipeOut);
    Frame();
    EXPECT_TRUE(outSystem->isEmitting());

    // The waits add up from the start: the wave spray at 5.5 s, Selka's first line at 31.5 s, her
    // second at 49.5 s and the wipe-out at 50.5 s. The last wait ends one frame before 53.5 s.
    Seconds(5.5f);
    EXPECT_TRUE(inFx->activeSelf());
    EXPECT_TRUE(inSystem->isEmitting());
    EXPECT_FALSE(outSystem->isEmitting());
    Seconds(26.0f);
    EXPECT_EQ(PlayingEntry(selka), 0);
    Seconds(18.0f);
    EXPECT_EQ(PlayingEntry(selka), 1);
    EXPECT_FALSE(wipeOut->activeSelf());
    Seconds(1.0f);
    EXPECT_TRUE(wipeOut->activeSelf());
    Seconds(3.0f - kFrame);
    EXPECT_EQ(GameData::NextScene, SceneName::None);
    int frames = 0;
    // Steps frame by frame and stops as soon as the next scene is requested, so the sprays can be
    // read in that very frame. The limit of three ends the loop if no request comes.
    while (GameData::NextScene == SceneName::None && frames < 3) {
        Frame();
        ++frames;
    }
    EXPECT_LE(frames, 2) << "53.5 s after start";
    EXPECT_EQ(GameData::NextScene, SceneName::ZV4_FireWorks);
    // Checked in the frame of the load, before the scene goes.
    EXPECT_FALSE(inSystem->isEmitting());
    EXPECT_TRUE(outSystem->isEmitting());
}

// On its own, without the surfing timeline, whose scene change at 53.5 s would take it too.
using MoverTest = JourneyTest;

TEST_F(MoverTest, AMoverSlidesBackAndGoesAfterAMinute) {
    SceneObject* parent = SceneObject::Create("Row");
    SceneObject* debris = SceneObject::Create("Debris", parent);
    debris->transform().SetLocalPosition({1.0f, 2.0f, 3.0f});
    debris->AddComponent<WaveMover>()->moveSpeed = 3.0f;
    Frame();
    EXPECT_EQ(debris->transform().localPosition(), glm::vec3(0.0f, 0.0f, 2.9f));
    Ref<SceneObject> kept(debris);
    // Still sliding near the end of its minute (a shorter lifetime would have taken it), gone
    // just after.
    Seconds(59.0f);
    ASSERT_TRUE(kept) << "still there at 59 s";
    EXPECT_NEAR(debris->transform().localPosition().z, 3.0f - 0.1f * (1 + FramesFor(59.0f)), 0.05f);
    Seconds(1.0f + 3 * kFrame); // its countdown starts with the remover's own start
    EXPECT_FALSE(kept) << "removed itself";
}

} // namespace
