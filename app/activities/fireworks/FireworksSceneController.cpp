/*
 * Runs the timed parts of the finale. The controller starts two independent sequences, one raising
 * the music from silence and one waiting to play a single entry on Selka's animator. Beside it, a
 * latch keeps two characters from repeating their reaction until the spawner is empty, and five
 * displays are switched on by separate delays. The three classes share no state.
 */
#include "app/activities/fireworks/FireworksSceneController.h"

#include "app/activities/common/ActivityParts.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Registry.h"

#include <algorithm>

void FireworksSceneController::Awake() {
    engine::Log::Info("IN AWAKE!");
    engine::Log::Info("IS ZV4 FULLBOOK!");
}

void FireworksSceneController::Start() {
    activity::ExpectCharacter(*this, SelkaAnim.get(), "SelkaAnim", true);
    activity::Expect(*this, AmbientMusic.get() != nullptr,
                     "AmbientMusic is not set; the finale has no music");
    StartSequence(FadeInMusic());
    StartSequence(ClosingSpeech());
}

engine::Sequence FireworksSceneController::FadeInMusic() {
    co_await engine::Wait(kMusicDelay);
    if (!AmbientMusic) co_return;
    AmbientMusic->sceneObject().SetActive(true);
    // The fade begins at silence, whatever volume the source was set to.
    AmbientMusic->volume = 0.0f;
    float level = 0.0f;
    while (level < 1.0f) {
        // Tested again after each NextFrame, so a source that goes away during the fade ends the
        // sequence instead of being dereferenced.
        if (!AmbientMusic) co_return;
        // With frames of 0.1 s the level grows by 0.1 / 3, so full volume takes about 30 frames.
        // The last step can overshoot, hence the cap at 1 below.
        level += engine::Time::deltaTime() / kMusicFadeTime;
        AmbientMusic->volume = std::min(level, 1.0f);
        if (level >= 1.0f) break;
        co_await engine::NextFrame();
    }
}

engine::Sequence FireworksSceneController::ClosingSpeech() {
    co_await engine::Wait(kClosingSpeechAt);
    activity::PlayEntry(SelkaAnim.get(), 1);
}

void PlayCharAnimFireworks::Update() {
    // The latch is released only once the spawner holds no children, so two fireworks that overlap
    // get one reaction between them.
    if (fireworkSpawner && fireworkSpawner->childCount() == 0) AlreadyFired = false;
}

void PlayCharAnimFireworks::TriggerWatchFireworksReact() {
    if (AlreadyFired) return;
    if (Char01) Char01->CrossFade("WatchFireworksReact", 0.05f);
    if (Char02) Char02->CrossFade("WatchFireworksReact", 0.05f);
    AlreadyFired = true;
}

// The five waits run side by side, so each delay counts from Start: delays of 2 and 5 switch their
// displays on at 2 s and 5 s, not at 2 s and 7 s.
void RocketHandler::Start() {
    StartSequence(ShowAfter(delayOne, displayOne));
    StartSequence(ShowAfter(delayTwo, displayTwo));
    StartSequence(ShowAfter(delayThree, displayThree));
    StartSequence(ShowAfter(delayFour, displayFour));
    StartSequence(ShowAfter(delayFive, displayFive));
}

// The reference is taken by value so that the sequence keeps its own copy while it is suspended.
engine::Sequence RocketHandler::ShowAfter(float delay, engine::Ref<engine::SceneObject> display) {
    co_await engine::Wait(delay);
    if (display) display->SetActive(true);
}

REGISTER_TYPE(FireworksSceneController) {
    using F = FireworksSceneController;
    type.Field("GromAnim", &F::GromAnim);
    type.Field("VornAnim", &F::VornAnim);
    type.Field("SelkaAnim", &F::SelkaAnim);
    type.Field("TaviAnim", &F::TaviAnim);
    type.Field("GloopAnim", &F::GloopAnim);
    type.Field("AmbientMusic", &F::AmbientMusic);
}

REGISTER_TYPE(PlayCharAnimFireworks) {
    using P = PlayCharAnimFireworks;
    type.Field("Char01", &P::Char01);
    type.Field("Char02", &P::Char02);
    type.Field("fireworkSpawner", &P::fireworkSpawner);
    type.Field("AlreadyFired", &P::AlreadyFired);
    type.Operation("TriggerWatchFireworksReact", &P::TriggerWatchFireworksReact);
}

REGISTER_TYPE(RocketHandler) {
    using R = RocketHandler;
    type.Field("displayOne", &R::displayOne);
    type.Field("displayTwo", &R::displayTwo);
    type.Field("displayThree", &R::displayThree);
    type.Field("displayFour", &R::displayFour);
    type.Field("displayFive", &R::displayFive);
    type.Field("delayOne", &R::delayOne);
    type.Field("delayTwo", &R::delayTwo);
    type.Field("delayThree", &R::delayThree);
    type.Field("delayFour", &R::delayFour);
    type.Field("delayFive", &R::delayFive);
}
