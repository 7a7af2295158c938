/*
 * Plays random rockets in a repeating sequence and single random bursts on demand, without picking
 * the same one twice in a row when there is a choice. StartFireworksShow and StopFireworksShow
 * share isShowing, which the show loop tests each round, and keep one sequence handle each. A stop
 * takes effect through a second sequence, which waits delayTime and then cancels the show. Both
 * kinds of effect draw their index through ChooseOther, each with its own last index.
 */
#include "app/ar/AR_Fireworks_Controller.h"

#include "engine/core/Random.h"
#include "engine/scene/Registry.h"

#include <cmath>

void AR_Fireworks_Controller::Update() {
    // Each TEST flag is cleared before its call, so setting it once gives one call. With several
    // set in the same frame, start runs before stop, and stop before the tap.
    if (TEST_StartShow) {
        TEST_StartShow = false;
        StartFireworksShow();
    }
    if (TEST_StopShow) {
        TEST_StopShow = false;
        StopFireworksShow();
    }
    if (TEST_Tap) {
        TEST_Tap = false;
        ShowBurst();
    }
}

int AR_Fireworks_Controller::ChooseOther(int count, float cut, int last) {
    // With fewer than two entries no other choice exists: redrawing would never end.
    if (count <= 0) return -1;
    // A single entry has to repeat, so `last` is ignored here.
    if (count == 1) return 0;
    // Starting from `last` forces at least one draw. A `last` of -1 matches no drawn index, so the
    // first draw is then taken.
    int i = last;
    while (i == last)
        i = static_cast<int>(std::floor(engine::Random::Range(0.0f, static_cast<float>(count) - cut)));
    // With five entries, a cut of 0.01 draws from 0 to 4.99 and gives 0 to 4 about evenly. A cut
    // of 0.9 draws from 0 to 4.1, so index 4 comes up in only about 0.1 of 4.1 draws, or 2.4%.
    return i;
}

void AR_Fireworks_Controller::StartFireworksShow() {
    // Ends the earlier show first, so that two loops never launch rockets side by side.
    if (fireworkShowCo) StopSequence(fireworkShowCo);
    // Set before the sequence starts, because its loop ends as soon as it finds the flag false.
    isShowing = true;
    fireworkShowCo = StartSequence(FireworksShow());
}

engine::Sequence AR_Fireworks_Controller::FireworksShow() {
    while (isShowing) {
        nextFireworkIndex = ChooseOther(static_cast<int>(FireworkRoots.size()), 0.01f, lastFireworkIndex);
        lastFireworkIndex = nextFireworkIndex;
        if (nextFireworkIndex >= 0)
            if (engine::ParticleSystem* rocket =
                    FireworkRoots[static_cast<std::size_t>(nextFireworkIndex)].get())
                rocket->Play();
        // Sounds each round, even when the rocket list is empty or the chosen entry holds nothing.
        if (audio_Takeoff) audio_Takeoff->Play();
        // delayTime is read anew each round, so a change counts from the next wait on.
        co_await engine::Wait(delayTime);
    }
    co_await engine::NextFrame();
}

void AR_Fireworks_Controller::ShowBurst() {
    // The cut of 0.9 makes the last burst of the array come up less often than the others.
    nextBurstIndex = ChooseOther(static_cast<int>(BurstRoots.size()), 0.9f, lastBurstIndex);
    lastBurstIndex = nextBurstIndex;
    if (nextBurstIndex >= 0)
        if (engine::ParticleSystem* burst = BurstRoots[static_cast<std::size_t>(nextBurstIndex)].get())
            burst->Play();
}

void AR_Fireworks_Controller::StopFireworksShow() {
    // A second stop replaces the pending one, so the delay starts over.
    if (fireworkStopShowCo) StopSequence(fireworkStopShowCo);
    // The loop sees this only when its current wait ends; the sequence started below cancels it
    // from outside.
    isShowing = false;
    fireworkStopShowCo = StartSequence(StopShowAfterDelay());
}

engine::Sequence AR_Fireworks_Controller::StopShowAfterDelay() {
    co_await engine::Wait(delayTime);
    // Whatever show runs now: a start during the wait is ended too.
    if (fireworkShowCo) StopSequence(fireworkShowCo);
    co_await engine::NextFrame();
}

REGISTER_TYPE(AR_Fireworks_Controller) {
    using F = AR_Fireworks_Controller;
    type.Field("FireworkRoots", &F::FireworkRoots);
    type.Field("BurstRoots", &F::BurstRoots);
    type.Field("delayTime", &F::delayTime);
    type.Field("lastFireworkIndex", &F::lastFireworkIndex);
    type.Field("nextFireworkIndex", &F::nextFireworkIndex);
    type.Field("lastBurstIndex", &F::lastBurstIndex);
    type.Field("nextBurstIndex", &F::nextBurstIndex);
    type.Field("isShowing", &F::isShowing);
    type.Field("audio_Takeoff", &F::audio_Takeoff);
    type.Field("TEST_StartShow", &F::TEST_StartShow);
    type.Field("TEST_StopShow", &F::TEST_StopShow);
    type.Field("TEST_Tap", &F::TEST_Tap);
    // Read from the handle, so it can still be true after isShowing has gone false, while a stop
    // waits out its delay.
    type.Property("showRunning", [](const F& f) { return f.fireworkShowCo.running(); });
    type.Operation("StartFireworksShow", &F::StartFireworksShow);
    type.Operation("StopFireworksShow", &F::StopFireworksShow);
    type.Operation("ShowBurst", &F::ShowBurst);
}
