// The DJ battle's controller fed with analysis records made by hand: the light chase on peaks,
// dance levels, music-driven scaling, song changes from the records and the choice of dancers;
// and the records' bobbing and flight to the turntable.

#include "app/activities/common/DJRecordBobber.h"
#include "app/activities/dj/DJMusicFXController.h"
#include "app/activities/dj/SongController.h"
#include "tests/TestFrame.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/fx/Light.h"
#include "engine/math/Math.h"
#include "engine/scene/Assets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class DJBattle : public ::testing::Test {
protected:
    void SetUp() override {
        // The asset root has to be set before the animator controller is loaded by name further
        // down.
        engine::Assets::SetRoot(STORYBOOK_ASSETS);
        auto* player = engine::SceneObject::Create("MusicPlayer");
        music = player->AddComponent<engine::AudioSource>();
        music->playOnAwake = false;
        analysis = player->AddComponent<SongController>();
        analysis->realTimeSamples = false; // the records below stand in for the live analysis
        fx = engine::SceneObject::Create("DJ")->AddComponent<DJMusicFXController>();
        fx->MusicPlayer = engine::Ref<engine::AudioSource>(music);
        fx->SongControllerRef = engine::Ref<SongController>(analysis);
        for (int i = 0; i < 3; ++i) {
            // Four seconds of samples per song outlast the longest stretch a test measures
            // playback time over, so the time does not wrap. The constant level differs per song:
            // 0.01, 0.02, 0.03.
            songs[i] = engine::AudioClip::FromPcm("song" + std::to_string(i), 1, 22050,
                                                  std::vector<float>(22050 * 4, 0.01f * (i + 1)));
            fx->SongList.push_back(DJSong{songs[i]});
            auto* record =
                engine::SceneObject::Create("Record" + std::to_string(i))->AddComponent<DJRecordBobber>();
            fx->RecordBobberScript.emplace_back(record);
            auto* light = engine::SceneObject::Create("Chase" + std::to_string(i));
            fx->SequenceObjectsOnPeak.emplace_back(light);
        }
        const auto dancerController = engine::AnimatorControllerRef::Load("Dancer_DJ");
        for (const char* name : {"Vorn", "Gloop", "Selka"}) {
            auto* animator = engine::SceneObject::Create(name)->AddComponent<engine::Animator>();
            animator->SetController(dancerController);
            // The order of names fixes the indices: 0 is Vorn, 1 is Gloop, 2 is Selka. The three
            // named references below point at these same animators.
            fx->danceLevelData.UpdateParameterOnAnimator.emplace_back(animator);
        }
        fx->VornAnim = fx->danceLevelData.UpdateParameterOnAnimator[0];
        fx->GloopAnim = fx->danceLevelData.UpdateParameterOnAnimator[1];
        fx->SelkaAnim = fx->danceLevelData.UpdateParameterOnAnimator[2];
        DanceLevelData& d = fx->danceLevelData;
        // Whole-number cut-offs make levels easy to read off a threshold: 2.5 gives level 2 and
        // 5.5 gives level 5.
        d.Lvl1_Cutoff = 1;
        d.Lvl2_Cutoff = 2;
        d.Lvl3_Cutoff = 3;
        d.Lvl4_Cutoff = 4;
        d.Lvl5_Cutoff = 5;
        // In frames of a sixtieth of a second these are 12 frames at least and 60 at most; the
        // frame counts in the chase tests are chosen around them.
        fx->MinTimeLightOn = 0.2f;
        fx->MaxTimeLightOn = 1.0f;
    }

    // The live record every frame from now on: threshold t, pruned flux p, and a peak or not.
    void Live(float threshold, float pruned, bool peak) {
        engine::SpectralFluxAnalyzer& live = analysis->realTimeSpectralFluxAnalyzer;
        if (live.spectralFluxSamples.empty()) live.spectralFluxSamples.emplace_back();
        live.curInfo.threshold = threshold;
        live.curInfo.prunedSpectralFlux = pruned;
        live.curInfo.isPeak = peak;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
    int LitLight() const {
        int lit = -1, count = 0;
        for (int i = 0; i < 3; ++i)
            if (fx->SequenceObjectsOnPeak[i]->activeSelf()) {
                lit = i;
                ++count;
            }
        return count > 1 ? -2 : lit;
    }
    engine::Animator* Dancer(int i) const { return fx->danceLevelData.UpdateParameterOnAnimator[i].get(); }

    // Members are built before SetUp runs, so the world exists by the time the first scene object
    // is created.
    engine::World world;
    engine::ScopedLogCapture log;
    engine::AudioSource* music = nullptr;
    SongController* analysis = nullptr;
    DJMusicFXController* fx = nullptr;
    engine::AudioClipRef songs[3];
};

TEST_F(DJBattle, StartsSongZeroWithItsRecordAndTheChaseDark) {
    // The lights are switched on first so that the dark check proves the controller turned them
    // off at the start.
    for (const auto& light : fx->SequenceObjectsOnPeak)
        light->SetActive(true);
    Frames(1);
    EXPECT_EQ(music->clip, songs[0]);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(fx->RecordBobberScript[0]->PlayingRecord);
    EXPECT_FALSE(fx->RecordBobberScript[1]->PlayingRecord);
    EXPECT_EQ(LitLight(), -1);
    EXPECT_FALSE(log.Contains("Song Change")) << "the start is no gaze";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Dancer(i)->sceneObject().activeSelf()) << "dancers are chosen only on a gaze";
}

TEST_F(DJBattle, ChaseAdvancesOnPeaksAboveBothFloorsAndNotFasterThanTheMinimum) {
    fx->HardPeakThreshholdFloor = 0.5f;
    fx->SpectralFluxFloor = 0.3f;
    Live(1.0f, 1.0f, false);
    Frames(30); // 0.5 s: past MinTimeLightOn since time 0
    Live(1.0f, 1.0f, true);
    Frames(1);
    EXPECT_EQ(fx->SequenceStep, 1) << "the first peak lights light 1";
    EXPECT_EQ(LitLight(), 1);
    Live(1.0f, 1.0f, false);
    Frames(30);

    struct Case {
        const char* name;
        float threshold, pruned;         // the frame before the peak's
        float peakThreshold, peakPruned; // the peak's own frame
        bool advances;
    };
    // The floors are checked on the previous frame's record, not on the peak's own.
    for (const Case c : {Case{"threshold at the floor", 0.5f, 1.0f, 1.0f, 1.0f, false},
                         Case{"pruned flux at the floor", 1.0f, 0.3f, 1.0f, 1.0f, false},
                         Case{"above both", 0.6f, 0.4f, 0.6f, 0.4f, true},
                         Case{"below only on the peak's own frame", 0.6f, 0.4f, 0.1f, 0.0f, true},
                         Case{"above only on the peak's own frame", 0.2f, 0.1f, 1.0f, 1.0f, false}}) {
        SCOPED_TRACE(c.name);
        const int before = fx->SequenceStep;
        Live(c.threshold, c.pruned, false);
        Frames(1);
        Live(c.peakThreshold, c.peakPruned, true);
        Frames(1);
        EXPECT_EQ(fx->SequenceStep, c.advances ? (before + 1) % 3 : before);
        Live(1.0f, 1.0f, false);
        Frames(20);
    }

    // Peaks closer than the minimum keep pushing the last change on: no step until a gap.
    const int before = fx->SequenceStep;
    for (int i = 0; i < 10; ++i) {
        Live(1.0f, 1.0f, i % 6 == 0);
        Frames(1);
    }
    Live(1.0f, 1.0f, false);
    Frames(5);
    Live(1.0f, 1.0f, true);
    Frames(1);
    EXPECT_EQ(fx->SequenceStep, (before + 1) % 3) << "only the first of the close peaks advanced";
    EXPECT_NE(LitLight(), -2) << "one light at a time";
}

TEST_F(DJBattle, ChaseWrapsToLightZeroAndGoesDarkWithoutPeaks) {
    Live(1.0f, 1.0f, false);
    Frames(30);
    // Expected lights are 1, 2, then 0. Twenty quiet frames pass the minimum between steps but
    // stay below the 60-frame maximum, so the light is still on when checked.
    for (int step = 1; step <= 3; ++step) {
        Live(1.0f, 1.0f, true);
        Frames(1);
        Live(1.0f, 1.0f, false);
        Frames(20);
        EXPECT_EQ(LitLight(), step % 3);
    }
    // With the 20 quiet frames of the last round this makes 65, just past the 60 that a light may
    // stay on.
    Frames(45); // more than MaxTimeLightOn since the last peak
    EXPECT_EQ(LitLight(), -1);
}

TEST_F(DJBattle, LevelsRiseOneStepPerWaitAndFallAtOnceAfterTwice) {
    fx->danceLevelData.WaitTimeBeforeRaisingLevel = 1.0f;
    // Flux is zero and there is no peak, so the level has to come from the threshold alone.
    Live(5.5f, 0.0f, false);
    Frames(1);
    EXPECT_EQ(fx->danceLevelData.TargetDanceLevel, 5);
    int level = 0;
    std::vector<int> levels;
    // Five steps of 60 frames need about 300, and 360 leave room for the last one.
    for (int i = 0; i < 60 * 6; ++i) {
        Frames(1);
        const int now = fx->danceLevelData.DanceLevel;
        EXPECT_LE(now - level, 1) << "never more than a step at a time";
        if (now != level) levels.push_back(i);
        level = now;
    }
    EXPECT_EQ(level, 5);
    // Exactly five changes also rule out any drop and second climb on the way up.
    ASSERT_EQ(levels.size(), 5u);
    for (std::size_t i = 1; i < levels.size(); ++i)
        EXPECT_GE(levels[i] - levels[i - 1], 60) << "a wait between steps";
    EXPECT_EQ(Dancer(0)->GetInteger("DanceLevel"), 5);
    EXPECT_GE(Dancer(0)->GetInteger("Rand"), 1);
    EXPECT_LE(Dancer(0)->GetInteger("Rand"), 100);

    Live(0.0f, 0.0f, false); // silence
    // One second of silence is half of the two that a fall needs; the 70 frames after it bring the
    // total to 130, past the 120 required.
    Frames(60);
    EXPECT_EQ(fx->danceLevelData.DanceLevel, 5) << "falls only after twice the wait";
    Frames(70);
    EXPECT_EQ(fx->danceLevelData.DanceLevel, 0) << "and then straight to the target";
    EXPECT_EQ(Dancer(0)->GetInteger("DanceLevel"), 0);

    // A threshold exactly at a cut-off does not reach that level.
    for (float t : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
        EXPECT_EQ(fx->TargetLevelFor(t), static_cast<int>(t) - 1);
    EXPECT_EQ(fx->TargetLevelFor(0.0f), 0);
}

TEST_F(DJBattle, InactiveDancersKeepTheirParameters) {
    // Switched off before the first frame, so this animator's parameters still hold zero when
    // checked.
    Dancer(1)->sceneObject().SetActive(false);
    fx->danceLevelData.WaitTimeBeforeRaisingLevel = 0.1f;
    Live(2.5f, 0.0f, false);
    Frames(60);
    EXPECT_EQ(Dancer(0)->GetInteger("DanceLevel"), 2);
    EXPECT_EQ(Dancer(1)->GetInteger("DanceLevel"), 0);
    // Active dancers get a value from 1 to 100, so zero shows that nothing was written.
    EXPECT_EQ(Dancer(1)->GetInteger("Rand"), 0);
}

TEST_F(DJBattle, MusicPowerSwellsObjectsAndLights) {
    auto* box = engine::SceneObject::Create("Speaker");
    // The three factors are per axis and the last number is the share of the gap closed per frame.
    // At threshold 2 the y target is 1 + 1 * 2 = 3, so one frame gives 2; z has factor 0 and stays
    // at 1.
    fx->ScaleOnMusicGOs.push_back(ScaleObject{engine::Ref<engine::SceneObject>(box), 0.5f, 1.0f, 0.0f, 0.5f});
    auto* light = engine::SceneObject::Create("Spot")->AddComponent<engine::Light>();
    light->intensity = 0.0f;
    // The target is 2 * 2 = 4, and a quarter of the gap from 0 gives 1 after one frame.
    fx->ScaleLights.push_back(ScaleLightIntensity{engine::Ref<engine::Light>(light), 2.0f, 0.25f});
    Frames(1); // no record yet on the first frame's tick
    EXPECT_EQ(box->transform().localScale(), glm::vec3(1.0f));
    Live(2.0f, 0.0f, false);
    Frames(1); // the record is taken after the update
    Frames(1);
    EXPECT_NEAR(box->transform().localScale().x, 1.5f, 1e-5f); // halfway from 1 to 1 + 0.5 * 2
    EXPECT_NEAR(box->transform().localScale().y, 2.0f, 1e-5f);
    EXPECT_NEAR(box->transform().localScale().z, 1.0f, 1e-5f);
    EXPECT_NEAR(light->intensity, 1.0f, 1e-5f); // a quarter of the way to 4
    // Each frame closes a fixed share of what remains, so after 120 frames the rest is far below
    // the tolerance.
    Frames(120);
    EXPECT_NEAR(box->transform().localScale().x, 2.0f, 1e-3f);
    EXPECT_NEAR(light->intensity, 4.0f, 1e-3f);
}

TEST_F(DJBattle, GazeOnARecordChangesSongAndDancersButThePlayingOneOnlyDancers) {
    Frames(10);
    fx->TriggerSongOnGaze(2);
    EXPECT_TRUE(log.Contains("Song Change: 2"));
    EXPECT_EQ(music->clip, songs[2]);
    EXPECT_TRUE(fx->RecordBobberScript[2]->PlayingRecord);
    EXPECT_FALSE(fx->RecordBobberScript[0]->PlayingRecord);
    // Half a second of playback; the 0.4 checked below leaves a margin. A restart on a later gaze
    // would bring the time back towards zero.
    Frames(30);
    const float playedFor = music->time();
    EXPECT_GT(playedFor, 0.4f);

    std::set<std::string> pairs;
    for (int i = 0; i < 40; ++i) {
        fx->TriggerSongOnGaze(2);
        Frames(1);
        std::string pair;
        int active = 0;
        for (int d = 0; d < 3; ++d)
            if (Dancer(d)->sceneObject().activeSelf()) {
                // Names are joined in index order, so a pair reads the same whichever dancer was
                // chosen first, and three dancers can give just three different strings.
                pair += Dancer(d)->sceneObject().name();
                ++active;
            }
        ASSERT_EQ(active, 2);
        pairs.insert(pair);
    }
    EXPECT_GT(music->time(), playedFor) << "the playing song goes on";
    // One gaze that changed the song plus forty on the playing record: the line is logged for each
    // gaze, even when the music goes on.
    EXPECT_EQ(log.Count("Song Change: 2"), 41u);
    EXPECT_EQ(pairs.size(), 3u) << "Vorn or Selka first, then any other";
    EXPECT_FALSE(pairs.count("VornGloop") == 0 && pairs.count("GloopSelka") == 0);

    // The first chosen stands on the left, turned towards the middle.
    for (int d = 0; d < 3; ++d) {
        const engine::Transform& t = Dancer(d)->sceneObject().transform();
        if (!Dancer(d)->sceneObject().activeSelf()) continue;
        EXPECT_EQ(t.position().z, 82.0f);
        const float yaw = t.localEulerAngles().y;
        // Either place is accepted for either dancer. The two yaws are 15 degrees to each side of
        // 180, which turns the pair towards each other.
        EXPECT_TRUE((t.position().x == -1.13f && std::abs(yaw - 165.0f) < 0.01f) ||
                    (t.position().x == 2.12f && std::abs(yaw - 195.0f) < 0.01f))
            << t.position().x << " " << yaw;
        EXPECT_EQ(Dancer(d)->GetCurrentStateName(0), "StartDanceIdle");
    }
}

TEST_F(DJBattle, BadSongListsGetOneLineAndNoCrash) {
    // A record beyond the song list, and a song whose file did not decode.
    fx->RecordBobberScript.emplace_back(
        engine::SceneObject::Create("Record3")->AddComponent<DJRecordBobber>());
    // Both defects are in place before the first frame because the song list is checked against
    // the records there.
    fx->SongList[1].SongAudio = nullptr;
    Frames(1);
    EXPECT_EQ(log.Count("record 3 has no song in the song list"), 1u);
    fx->TriggerSongOnGaze(3);
    EXPECT_EQ(log.Count("no song 3 in a list of 3"), 1u);
    fx->TriggerSongOnGaze(1);
    EXPECT_EQ(log.Count("song 1 has no audio; the music stays as it is"), 1u);
    // A refused gaze must leave both the clip and the playing flag alone, or record and music
    // would disagree.
    EXPECT_EQ(music->clip, songs[0]);
    EXPECT_TRUE(fx->RecordBobberScript[0]->PlayingRecord);
    // One more step with the bad entries still in the lists, to show that updating copes with them
    // too.
    Frames(1);
}

TEST(DJBattleEmpty, AnEmptySongListPlaysNothing) {
    engine::World world;
    engine::ScopedLogCapture log;
    auto* player = engine::SceneObject::Create("MusicPlayer")->AddComponent<engine::AudioSource>();
    // No analysis, records, lights or dancers are assigned, so these frames also run the
    // controller with everything but the player unset.
    auto* fx = engine::SceneObject::Create("DJ")->AddComponent<DJMusicFXController>();
    fx->MusicPlayer = engine::Ref<engine::AudioSource>(player);
    for (int i = 0; i < 10; ++i)
        world.Step(kFrame);
    fx->TriggerSongOnGaze(0);
    // A count of one after ten frames and a gaze shows that the message is not repeated per frame.
    EXPECT_EQ(log.Count("the song list is empty; no music plays"), 1u);
    EXPECT_EQ(log.Count("no song 0 in a list of 0"), 1u);
    EXPECT_FALSE(player->isPlaying());
}

TEST(RecordBobbing, BobsAboveTheFloorFliesToTheTurntableAndComesBack) {
    engine::World world;
    engine::ScopedLogCapture log;
    auto* object = engine::SceneObject::Create("Record");
    // Kept inactive while pose and fields are set, because the component takes its centre height
    // and initial rotation from them when it becomes active.
    object->SetActive(false);
    object->transform().SetPosition({3.0f, 0.2f, 5.0f});
    object->transform().SetLocalEulerAngles({10.0f, 40.0f, 0.0f});
    auto* spinner = engine::SceneObject::Create("Label", object);
    auto* record = object->AddComponent<DJRecordBobber>();
    record->amplitude = 0.3f;
    record->speed = 2.0f;
    record->rotationAmplitude = 20.0f;
    record->rotationSpeed = 1.0f;
    record->RotatorJoint = engine::Ref<engine::SceneObject>(spinner);
    object->SetActive(true);
    // The start height of 0.2 is too low for the swing: 0.4 minimum plus 0.3 amplitude gives 0.7,
    // so the record moves between 0.4 and 1.0.
    EXPECT_FLOAT_EQ(record->bobCenterHeight, 0.7f) << "raised to the minimum height plus the amplitude";
    EXPECT_NEAR(record->speed, 2.0f, 0.1f);
    EXPECT_LT(engine::math::Angle(record->InitialRotation, engine::math::Euler({10.0f, 40.0f, 0.0f})), 0.01f);

    float low = 10.0f, high = -10.0f;
    for (int i = 0; i < 600; ++i) {
        world.Step(kFrame);
        // The first two seconds are left out of the range, as the record is still rising from 0.2;
        // the check against 0.2 below covers them as well.
        if (i > 120) {
            low = std::min(low, object->transform().position().y);
            high = std::max(high, object->transform().position().y);
        }
        EXPECT_GE(object->transform().position().y, 0.2f - 1e-4f);
        EXPECT_NEAR(object->transform().localEulerAngles().x, 10.0f, 0.01f) << "pitch kept";
    }
    EXPECT_GE(low, 0.4f - 0.01f);
    EXPECT_GT(high, 0.9f);
    EXPECT_FLOAT_EQ(object->transform().position().x, 3.0f);

    record->PlayingRecord = true;
    for (int i = 0; i < 300; ++i)
        world.Step(kFrame);
    EXPECT_LT(glm::length(object->transform().position() - record->PlayingRecordPos), 0.01f);
    EXPECT_GT(glm::dot(object->transform().forward(), glm::vec3(0, -1, 0)), 0.999f) << "faces down";
    // Compared with the identity rotation, so the label has turned relative to the record and not
    // merely along with it.
    EXPECT_GT(engine::math::Angle(spinner->transform().localRotation(), glm::quat(1, 0, 0, 0)), 1.0f);

    record->PlayingRecord = false;
    // A single frame is enough to restore the pitch and log the reset, while the way back to x = 3
    // is given the 300 frames that follow.
    world.Step(kFrame);
    EXPECT_EQ(log.Count("RESET RECORD POSITION"), 1u);
    EXPECT_LT(std::abs(object->transform().localEulerAngles().x - 10.0f), 0.01f);
    for (int i = 0; i < 300; ++i)
        world.Step(kFrame);
    // Still one after 300 more frames: the reset belongs to the moment the flag drops and does not
    // repeat while the record bobs.
    EXPECT_EQ(log.Count("RESET RECORD POSITION"), 1u);
    EXPECT_NEAR(object->transform().position().x, 3.0f, 0.01f);
}

} // namespace
