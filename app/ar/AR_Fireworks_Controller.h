#pragma once
// The fireworks over the fireworks page: a self-running show of random rockets, and a random
// burst on each tap.

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/fx/ParticleSystem.h"

#include <vector>

class AR_Fireworks_Controller : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::ParticleSystem>> FireworkRoots;
    std::vector<engine::Ref<engine::ParticleSystem>> BurstRoots;
    float delayTime = 3.0f;
    int lastFireworkIndex = -1;
    int nextFireworkIndex = -1;
    int lastBurstIndex = -1;
    int nextBurstIndex = -1;
    bool isShowing = false;
    engine::Ref<engine::AudioSource> audio_Takeoff;
    bool TEST_StartShow = false;
    bool TEST_StopShow = false;
    bool TEST_Tap = false;
    engine::SequenceHandle fireworkShowCo;
    engine::SequenceHandle fireworkStopShowCo;

    void Update() override;

    void StartFireworksShow();
    void StopFireworksShow();
    void ShowBurst();

private:
    engine::Sequence FireworksShow();
    engine::Sequence StopShowAfterDelay();
    // floor(uniform(0, count - cut)), drawn again until it differs from `last`.
    int ChooseOther(int count, float cut, int last);
};
