/*
 * Animates the object's local z in three moves: a rise from startZ to endZ, a bob that follows
 * when the rise completes, and a sink back to startZ. tweenID holds the most recently started
 * tween, which is how StartSink finds the one to stop.
 */
#include "app/ui/ARUI_FloatEffect.h"

#include "engine/scene/Registry.h"
#include "engine/tween/Tween.h"

void ARUI_FloatEffect::StartFloat() {
    auto& t = transform();
    const glm::vec3 p = t.localPosition();
    // Only z is reset; x and y keep their current values.
    t.SetLocalPosition({p.x, p.y, startZ});
    // The completion callback may run after the component is destroyed, so it holds a checked
    // reference instead of this.
    engine::Ref<ARUI_FloatEffect> self(this);
    tweenID = engine::Tween::MoveLocalZ(&sceneObject(), endZ, floatTime)
                  .SetEase(engine::Ease::InOutQuad)
                  .SetOnComplete([self] {
                      if (ARUI_FloatEffect* effect = self.get()) effect->BobLoop();
                  })
                  .id();
}

void ARUI_FloatEffect::BobLoop() {
    // With endZ 10 and bobRange 2, the object would swing between 10 and 12.
    tweenID = engine::Tween::MoveLocalZ(&sceneObject(), endZ + bobRange, bobTime)
                  .SetEase(engine::Ease::InOutQuad)
                  .SetLoopPingPong()
                  .id();
}

void ARUI_FloatEffect::StartSink() {
    // Pauses the rise or bob before its id is overwritten; otherwise two tweens would write z at
    // once.
    engine::Tween::Pause(tweenID);
    tweenID =
        engine::Tween::MoveLocalZ(&sceneObject(), startZ, sinkTime).SetEase(engine::Ease::InOutQuad).id();
}

REGISTER_TYPE(ARUI_FloatEffect) {
    using E = ARUI_FloatEffect;
    type.Field("startZ", &E::startZ);
    type.Field("endZ", &E::endZ);
    type.Field("bobRange", &E::bobRange);
    type.Field("floatTime", &E::floatTime);
    type.Field("bobTime", &E::bobTime);
    type.Field("sinkTime", &E::sinkTime);
    type.Field("tweenID", &E::tweenID);
    type.Operation("StartFloat", &E::StartFloat);
    type.Operation("BobLoop", &E::BobLoop);
    type.Operation("StartSink", &E::StartSink);
}
