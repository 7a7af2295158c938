#include "app/activities/dj/DJMusicFXController.h"

#include "app/activities/common/DJRecordBobber.h"
#include "app/activities/dj/SongController.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/fx/Light.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

#include <string>

namespace {

// The two places lie side by side at the same depth, each turned 15 degrees to its own side of
// 180.
const glm::vec3 kFirstDancerPosition{-1.13f, 0.0f, 82.0f};
const glm::vec3 kFirstDancerEuler{0.0f, 165.0f, 0.0f};
const glm::vec3 kSecondDancerPosition{2.12f, 0.0f, 82.0f};
const glm::vec3 kSecondDancerEuler{0.0f, 195.0f, 0.0f};

void SetFxPartActive(const engine::Ref<engine::SceneObject>& object, bool active) {
    if (object) object->SetActive(active);
}

} // namespace

// Records and songs are paired by index: with three songs and five records, records 3 and 4 get
// the warning. The first song starts without a draw of dancers, so the scene's own placing stands
// until a gaze.
void DJMusicFXController::Start() {
    for (const auto& light : SequenceObjectsOnPeak)
        SetFxPartActive(light, false);
    for (std::size_t i = SongList.size(); i < RecordBobberScript.size(); ++i)
        engine::Log::Warning("DJMusicFXController: record " + std::to_string(i) +
                             " has no song in the song list; looking at it plays nothing");
    if (SongList.empty()) {
        engine::Log::Warning("DJMusicFXController: the song list is empty; no music plays");
        return;
    }
    ChangeSong(0);
}

// Dancers are drawn again for any valid index, even if ChangeSong keeps the current music because
// the clip is the same or absent.
void DJMusicFXController::TriggerSongOnGaze(int songNum) {
    engine::Log::Info("Song Change: " + std::to_string(songNum));
    if (songNum < 0 || songNum >= static_cast<int>(SongList.size())) {
        engine::Log::Warning("DJMusicFXController: no song " + std::to_string(songNum) + " in a list of " +
                             std::to_string(SongList.size()) + "; the music stays as it is");
        return;
    }
    ChangeSong(songNum);
    ChooseDancers();
}

void DJMusicFXController::ChangeSong(int songNum) {
    if (songNum < 0 || songNum >= static_cast<int>(SongList.size())) return;
    const DJSong& next = SongList[static_cast<std::size_t>(songNum)];
    if (!next.SongAudio) {
        // Its file did not decode (the load reported which): keep what plays now.
        engine::Log::Warning("DJMusicFXController: song " + std::to_string(songNum) +
                             " has no audio; the music stays as it is");
        return;
    }
    // Song is a copy and is set before the player is looked up, so it names the chosen song even
    // when there is no player.
    Song = next;
    engine::AudioSource* player = MusicPlayer.get();
    if (!player) {
        engine::Log::Warning("DJMusicFXController: no music player; song " + std::to_string(songNum) +
                             " cannot play");
        return;
    }
    // The test is on the clip, not the index, so looking again at the playing record neither calls
    // Play again nor touches the record flags.
    if (player->clip == Song.SongAudio) return;
    player->clip = Song.SongAudio;
    player->Play();
    // Clear every flag before setting one, so the previous record does not stay marked. A song
    // without a record at its index leaves them all cleared.
    for (const auto& record : RecordBobberScript)
        if (record) record->PlayingRecord = false;
    if (songNum < static_cast<int>(RecordBobberScript.size()) &&
        RecordBobberScript[static_cast<std::size_t>(songNum)])
        RecordBobberScript[static_cast<std::size_t>(songNum)]->PlayingRecord = true;
}

// Gloop joins the pool only after the first draw, so he can take the second place but never the
// first. If Vorn is drawn first, the second comes from Selka and Gloop. Removing the first pick
// keeps one dancer from filling both places.
void DJMusicFXController::ChooseDancers() {
    std::vector<engine::Ref<engine::Animator>> pool{VornAnim, SelkaAnim};
    const int first = engine::Random::Range(0, static_cast<int>(pool.size()));
    engine::Ref<engine::Animator> dancerA = pool[static_cast<std::size_t>(first)];
    pool.erase(pool.begin() + first);
    pool.push_back(GloopAnim);
    const int second = engine::Random::Range(0, static_cast<int>(pool.size()));
    engine::Ref<engine::Animator> dancerB = pool[static_cast<std::size_t>(second)];

    // All three go off first, so the one not drawn disappears along with the previous pair.
    for (const auto& dancer : {VornAnim, GloopAnim, SelkaAnim})
        if (dancer) dancer->sceneObject().SetActive(false);
    const auto place = [](const engine::Ref<engine::Animator>& dancer, glm::vec3 position, glm::vec3 euler) {
        if (!dancer) return;
        dancer->sceneObject().SetActive(true);
        dancer->Play("StartDanceIdle", -1, 0.0f);
        dancer->transform().SetPosition(position);
        dancer->transform().SetLocalEulerAngles(euler);
    };
    place(dancerA, kFirstDancerPosition, kFirstDancerEuler);
    place(dancerB, kSecondDancerPosition, kSecondDancerEuler);
}

// The time counts from the last qualifying peak, so the lights stay on while such peaks keep
// coming within MaxTimeLightOn. The scaling uses the record copied by the latest LateUpdate.
void DJMusicFXController::Update() {
    const float now = engine::Time::time();
    if (now - TimeLastLightChange > MaxTimeLightOn)
        for (const auto& light : SequenceObjectsOnPeak)
            SetFxPartActive(light, false);
    if (hasCurInfoData) ScaleWithMusic(curInfoData.threshold);
}

// Objects ease towards 1 plus multiplier times power, so they settle at normal size in silence.
// With power 0.1, multiplier 2 and a factor of 0.5, a scale of 1 has target 1.2 and becomes 1.1.
// Lights have no such base and ease towards 0. A factor of 0 leaves the object or light as it is.
void DJMusicFXController::ScaleWithMusic(float power) {
    for (const ScaleObject& scaled : ScaleOnMusicGOs) {
        if (!scaled.ScaleGO) continue;
        engine::Transform& t = scaled.ScaleGO->transform();
        const glm::vec3 target{1.0f + scaled.ScaleMultiplierX * power, 1.0f + scaled.ScaleMultiplierY * power,
                               1.0f + scaled.ScaleMultiplierZ * power};
        t.SetLocalScale(engine::math::Lerp(t.localScale(), target, scaled.AffectPercentage));
    }
    for (const ScaleLightIntensity& scaled : ScaleLights)
        if (engine::Light* light = scaled.LightComponent.get())
            light->intensity =
                engine::math::Lerp(light->intensity, scaled.Multiplier * power, scaled.Smoothing);
}

// The order matters. The analyser flags the sample before the one whose threshold it has just
// computed, and with one analysis per frame the copy from the frame before holds that flagged
// sample's own threshold and pruned flux. Copying first would test the floors against the sample
// after the peak.
void DJMusicFXController::LateUpdate() {
    AdvanceLightChase();
    UpdateDanceLevel();
}

void DJMusicFXController::AdvanceLightChase() {
    SongController* controller = SongControllerRef.get();
    if (!controller || !hasCurInfoData) return;
    const engine::SpectralFluxInfo& live = controller->realTimeSpectralFluxAnalyzer.curInfo;
    const bool qualifies = live.isPeak && curInfoData.threshold > HardPeakThreshholdFloor &&
                           curInfoData.prunedSpectralFlux > SpectralFluxFloor;
    if (!qualifies) return;
    const float now = engine::Time::time();
    if (now - TimeLastLightChange > MinTimeLightOn && !SequenceObjectsOnPeak.empty()) {
        const int count = static_cast<int>(SequenceObjectsOnPeak.size());
        if (SequenceStep < 0 || SequenceStep >= count) SequenceStep = 0;
        SetFxPartActive(SequenceObjectsOnPeak[static_cast<std::size_t>(SequenceStep)], false);
        SequenceStep = (SequenceStep + 1) % count;
        SetFxPartActive(SequenceObjectsOnPeak[static_cast<std::size_t>(SequenceStep)], true);
    }
    TimeLastLightChange = now;
}

// Tested from the top down, so the highest level passed wins. With cut-offs 0.1, 0.2, 0.3, 0.4 and
// 0.5, a threshold of exactly 0.3 gives level 2.
int DJMusicFXController::TargetLevelFor(float t) const {
    const DanceLevelData& d = danceLevelData;
    if (t > d.Lvl5_Cutoff) return 5;
    if (t > d.Lvl4_Cutoff) return 4;
    if (t > d.Lvl3_Cutoff) return 3;
    if (t > d.Lvl2_Cutoff) return 2;
    if (t > d.Lvl1_Cutoff) return 1;
    return 0;
}

// Rising is gradual, falling is not. With a wait of 3 seconds, going from level 1 to a target of 4
// takes three steps, each after more than 3 seconds; going from 4 to 1 happens in one jump once
// more than 6 seconds have passed since the last reset.
void DJMusicFXController::UpdateDanceLevel() {
    SongController* controller = SongControllerRef.get();
    if (!controller || !controller->realTimeSpectralFluxAnalyzer.hasInfo()) return;
    curInfoData = controller->realTimeSpectralFluxAnalyzer.curInfo;
    hasCurInfoData = true;

    DanceLevelData& d = danceLevelData;
    d.TargetDanceLevel = TargetLevelFor(curInfoData.threshold);
    if (d.DanceLevel < d.TargetDanceLevel) {
        if (TimeSinceLastAnimLevelChange > d.WaitTimeBeforeRaisingLevel) {
            ++d.DanceLevel;
            TimeSinceLastAnimLevelChange = 0.0f;
        }
    } else if (TimeSinceLastAnimLevelChange * 0.5f > d.WaitTimeBeforeRaisingLevel) {
        // Also reached when the level already equals its target; then only the timer restarts, and
        // a later rise waits from that point.
        d.DanceLevel = d.TargetDanceLevel;
        TimeSinceLastAnimLevelChange = 0.0f;
    }
    for (const auto& animator : d.UpdateParameterOnAnimator) {
        // Dancers switched off by ChooseDancers are skipped and get the current level on the first
        // pass after they are active again.
        if (!animator || !animator->sceneObject().activeInHierarchy()) continue;
        animator->SetInteger("DanceLevel", d.DanceLevel);
        // Drawn separately for each animator on every pass, so dancers at the same level can get
        // different numbers.
        animator->SetInteger("Rand", engine::Random::Range(1, 101));
    }
    // Added after the tests, so this frame's time first counts in the next one.
    TimeSinceLastAnimLevelChange += engine::Time::deltaTime();
}

REGISTER_TYPE(DanceLevelData) {
    using D = DanceLevelData;
    type.Field("Lvl1_Cutoff", &D::Lvl1_Cutoff);
    type.Field("Lvl2_Cutoff", &D::Lvl2_Cutoff);
    type.Field("Lvl3_Cutoff", &D::Lvl3_Cutoff);
    type.Field("Lvl4_Cutoff", &D::Lvl4_Cutoff);
    type.Field("Lvl5_Cutoff", &D::Lvl5_Cutoff);
    type.Field("DanceLevel", &D::DanceLevel);
    type.Field("TargetDanceLevel", &D::TargetDanceLevel);
    type.Field("WaitTimeBeforeRaisingLevel", &D::WaitTimeBeforeRaisingLevel);
    type.Field("UpdateParameterOnAnimator", &D::UpdateParameterOnAnimator);
}

REGISTER_TYPE(DJSong) {
    type.Field("SongAudio", &DJSong::SongAudio);
    type.Field("TimeBetweenBeats", &DJSong::TimeBetweenBeats);
    type.Field("BeatStartOffset", &DJSong::BeatStartOffset);
    type.Field("NumBeatsInMeasure", &DJSong::NumBeatsInMeasure);
    type.Field("CurrentBeat", &DJSong::CurrentBeat);
    type.Field("TimeToNextBeat", &DJSong::TimeToNextBeat);
}

REGISTER_TYPE(ScaleObject) {
    type.Field("ScaleGO", &ScaleObject::ScaleGO);
    type.Field("ScaleMultiplierX", &ScaleObject::ScaleMultiplierX);
    type.Field("ScaleMultiplierY", &ScaleObject::ScaleMultiplierY);
    type.Field("ScaleMultiplierZ", &ScaleObject::ScaleMultiplierZ);
    type.Field("AffectPercentage", &ScaleObject::AffectPercentage);
}

REGISTER_TYPE(ScaleLightIntensity) {
    type.Field("LightComponent", &ScaleLightIntensity::LightComponent);
    type.Field("Multiplier", &ScaleLightIntensity::Multiplier);
    type.Field("Smoothing", &ScaleLightIntensity::Smoothing);
}

// Running state such as SequenceStep and curInfoData is registered next to the tuning.
// TriggerSongOnGaze is the one method registered by name; the other two public song and dancer
// methods are reached through it or from code.
REGISTER_TYPE(DJMusicFXController) {
    using C = DJMusicFXController;
    type.Field("MusicPlayer", &C::MusicPlayer);
    type.Field("SongList", &C::SongList);
    type.Field("Song", &C::Song);
    type.Field("SongControllerRef", &C::SongControllerRef);
    type.Field("SequenceObjectsOnPeak", &C::SequenceObjectsOnPeak);
    type.Field("SequenceStep", &C::SequenceStep);
    type.Field("curInfoData", &C::curInfoData);
    type.Field("hasCurInfoData", &C::hasCurInfoData);
    type.Field("danceLevelData", &C::danceLevelData);
    type.Field("HardPeakThreshholdFloor", &C::HardPeakThreshholdFloor);
    type.Field("SpectralFluxFloor", &C::SpectralFluxFloor);
    type.Field("MinTimeLightOn", &C::MinTimeLightOn);
    type.Field("MaxTimeLightOn", &C::MaxTimeLightOn);
    type.Field("TimeLastLightChange", &C::TimeLastLightChange);
    type.Field("ScaleOnMusicGOs", &C::ScaleOnMusicGOs);
    type.Field("ScaleLights", &C::ScaleLights);
    type.Field("RecordBobberScript", &C::RecordBobberScript);
    type.Field("VornAnim", &C::VornAnim);
    type.Field("GloopAnim", &C::GloopAnim);
    type.Field("SelkaAnim", &C::SelkaAnim);
    type.Field("TimeSinceLastAnimLevelChange", &C::TimeSinceLastAnimLevelChange);
    type.Operation("TriggerSongOnGaze", &C::TriggerSongOnGaze);
}
