#pragma once
// The fireworks finale: fades the ambient music in and, after 90 s, plays Selka's closing speech.
// Leaving the scene goes through the world-space menu.

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

namespace engine {
class Animator;
}

class FireworksSceneController : public engine::Behaviour {
public:
    static constexpr float kMusicDelay = 3.0f;
    static constexpr float kMusicFadeTime = 3.0f;
    static constexpr float kClosingSpeechAt = 90.0f;

    engine::Ref<engine::Animator> GromAnim;
    engine::Ref<engine::Animator> VornAnim;
    engine::Ref<engine::Animator> SelkaAnim; // its object carries Selka's sound group
    engine::Ref<engine::Animator> TaviAnim;
    engine::Ref<engine::Animator> GloopAnim;
    engine::Ref<engine::AudioSource> AmbientMusic;

    void Awake() override;
    void Start() override;

private:
    engine::Sequence FadeInMusic();
    engine::Sequence ClosingSpeech();
};

// Makes up to two characters react to a spawner's firework, once per firework.
class PlayCharAnimFireworks : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> Char01;
    engine::Ref<engine::Animator> Char02;
    engine::Ref<engine::SceneObject> fireworkSpawner; // its children are the fireworks
    bool AlreadyFired = false;

    void Update() override;

    void TriggerWatchFireworksReact();
};

// Switches five displays on, each after its own delay.
class RocketHandler : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> displayOne, displayTwo, displayThree, displayFour, displayFive;
    float delayOne = 0.0f, delayTwo = 0.0f, delayThree = 0.0f, delayFour = 0.0f, delayFive = 0.0f;

    void Start() override;

private:
    engine::Sequence ShowAfter(float delay, engine::Ref<engine::SceneObject> display);
};
