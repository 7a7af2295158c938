/*
 * Destroys the object carrying the component after a delay, counted from Start or from a call to
 * StartCountdown.
 */
#include "app/core/SelfDestructor.h"

#include "engine/scene/Registry.h"

void SelfDestructor::Start() {
    if (isDestoryOnStart) StartCountdown();
}

void SelfDestructor::StartCountdown() {
    // A repeated call starts the delay over: with 2.5 s, a second call at 2 s moves the
    // destruction to 4.5 s.
    StopSequence(selfDestructCo);
    selfDestructCo = StartSequence(Countdown());
}

engine::Sequence SelfDestructor::Countdown() {
    co_await engine::Wait(SelfDestructionTime);
    engine::SceneObject::Destroy(&sceneObject());
}

REGISTER_TYPE(SelfDestructor) {
    type.Field("SelfDestructionTime", &SelfDestructor::SelfDestructionTime);
    type.Field("isDestoryOnStart", &SelfDestructor::isDestoryOnStart);
    type.Property("selfDestructCo", [](const SelfDestructor& s) { return s.selfDestructCo.running(); });
    type.Operation("StartCountdown", &SelfDestructor::StartCountdown);
}
