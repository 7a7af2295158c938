// The mummy's serve, seen. Grom's ball, shown the moment the mummy serves, takes the place of the
// mummy's: it is tossed up in his hands, hit as his arm comes over, and flies in an arc over the
// net into Grom's hands, slow enough for the eye to follow it from one to the other. Flying the
// ball that is shown keeps one ball in the scene and the two balls' show and hide as they are.

#include "app/activities/volleyball/MonsterVolleyballSceneController.h"

#include "app/core/PlayAudioSoundGroupOnAnimCall.h"

#include "engine/core/Time.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace {

constexpr int kServeHitSound = 1; // the ball's own sound group: its "boing"

// The point `along` of the way from `from` to `to`, lifted by up to `height` at half way.
glm::vec3 ServeArcPoint(const glm::vec3& from, const glm::vec3& to, float along, float height) {
    return glm::mix(from, to, along) + glm::vec3(0.0f, 4.0f * height * along * (1.0f - along), 0.0f);
}

// The start from which the arc at that point of the way passes through `at` on its way to `to`.
glm::vec3 RebasedArcStart(const glm::vec3& at, const glm::vec3& to, float along, float height) {
    return (at - ServeArcPoint(glm::vec3(0.0f), to, along, height)) / (1.0f - along);
}

} // namespace

void MonsterVolleyballSceneController::ServeTheBall() {
    // After the spike the ball is the camera's: there is nothing to serve.
    if (!GromVolleyball || !MummyVolleyBall || GromTriggered) return;
    StartSequence(FlyServeToGrom());
}

engine::Sequence MonsterVolleyballSceneController::FlyServeToGrom() {
    engine::Transform& ball = GromVolleyball->transform();
    const engine::Transform* hands = ball.parent();
    const glm::vec3 restPosition = ball.localPosition();
    const glm::quat restRotation = ball.localRotation();
    auto inGromsHands = [&] { return hands ? hands->TransformPoint(restPosition) : restPosition; };
    // The spike's flight takes the ball out of his hands, from wherever it is.
    auto stillServed = [&] { return GromVolleyball && MummyVolleyBall && ball.parent() == hands; };

    float t = 0.0f, along = 0.0f, lastAlong = 0.0f;
    float pace = 1.0f / kServeFlightTime; // of the way a second
    bool hit = false, hurried = false;
    glm::vec3 from(0.0f), aim(0.0f), at(0.0f);
    while (along < 1.0f) {
        if (!stillServed()) co_return;
        if (t < kServeHitTime && !GromTriggered) {
            const float toss = glm::smoothstep(kServeTossTime, kServeHitTime, t);
            at = MummyVolleyBall->transform().position() + glm::vec3(0.0f, kServeTossHeight * toss, 0.0f);
        } else {
            if (!hit) {
                hit = true;
                along = std::max(t - kServeHitTime, 0.0f) * pace; // the frame's time past the hit
                from = at;
                aim = inGromsHands();
                if (auto* sound = GromVolleyball->GetComponent<PlayAudioSoundGroupOnAnimCall>())
                    sound->PlayCharAudioEevent(kServeHitSound);
            }
            // Grom spiking already: the rest of the way goes quicker, so the ball is in his hands
            // when his spike's flight takes it.
            if (GromTriggered && !hurried) {
                hurried = true;
                pace = (1.0f - along) / kServeHurryTime;
            }
            // Grom sent elsewhere on the way (Fenna's first kiss): the arc bends from where the
            // ball is towards his hands' new place rather than jumping with them.
            if (const glm::vec3 target = inGromsHands(); target != aim) {
                from = RebasedArcStart(at, target, lastAlong, kServeArcHeight);
                aim = target;
            }
            at = ServeArcPoint(from, aim, along, kServeArcHeight);
            // One whole turn on the way, so it lands as it rests.
            ball.SetLocalRotation(restRotation *
                                  glm::angleAxis(glm::two_pi<float>() * along, glm::vec3(1.0f, 0.0f, 0.0f)));
            lastAlong = along;
        }
        ball.SetPosition(at);
        co_await engine::NextFrame();
        t += engine::Time::deltaTime();
        if (hit) along = std::min(along + pace * engine::Time::deltaTime(), 1.0f);
    }
    if (stillServed()) {
        ball.SetLocalPosition(restPosition);
        ball.SetLocalRotation(restRotation);
    }
}
