/*
 * Answers clock queries from the TimeState of whichever world is current, so each call needs a
 * live world and nothing is cached here.
 */
#include "engine/core/Time.h"

#include "engine/core/World.h"

namespace engine {

TimeState& Time::state() {
    return World::Current().time();
}
float Time::time() {
    // Inside a fixed step this is the fixed clock, so the same code can run from either loop.
    return static_cast<float>(state().inFixedStep ? state().fixedTime : state().time);
}
float Time::deltaTime() {
    return state().inFixedStep ? state().fixedDeltaTime : state().deltaTime;
}
float Time::unscaledTime() {
    return static_cast<float>(state().unscaledTime);
}
float Time::unscaledDeltaTime() {
    return state().unscaledDeltaTime;
}
float Time::fixedDeltaTime() {
    return state().fixedDeltaTime;
}
float Time::fixedTime() {
    return static_cast<float>(state().fixedTime);
}
float Time::realtimeSinceStartup() {
    return static_cast<float>(state().realtimeSinceStartup);
}
float Time::timeScale() {
    return state().timeScale;
}
void Time::SetTimeScale(float scale) {
    // Negative scales become 0: passing -0.5 halts scaled time.
    state().timeScale = scale < 0.0f ? 0.0f : scale;
}
std::uint64_t Time::frameCount() {
    return state().frameCount;
}

} // namespace engine
