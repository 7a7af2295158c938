#include "app/activities/deck/LetsGetCruisingSceneController.h"

#include "app/activities/common/ActivityParts.h"
#include "app/core/GameData.h"
#include "app/vr/WorldSpace_UIManager.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

#include <string>

namespace {

// Lets callers switch or move a character's whole object through its animator, with null standing
// for an unset part.
engine::SceneObject* ObjectOf(const engine::Ref<engine::Animator>& animator) {
    return animator ? &animator->sceneObject() : nullptr;
}

void SetCruisingPartActive(const engine::Ref<engine::SceneObject>& object, bool active) {
    if (object) object->SetActive(active);
}

} // namespace

// The checks only warn and the scene runs on with what it has. Grom and Selka need a sound group
// because entries are played on them below; Tavi and the fishman play none.
void LetsGetCruisingSceneController::Start() {
    UIManager = activity::FindUIManager();
    activity::ExpectCharacter(*this, GromAnim.get(), "GromAnim", true);
    activity::ExpectCharacter(*this, SelkaAnim.get(), "SelkaAnim", true);
    activity::ExpectCharacter(*this, TaviAnim.get(), "TaviAnim", false);
    activity::ExpectCharacter(*this, FishmanAnim.get(), "FishmanAnim", false);
    activity::Expect(*this, BatSprite.get() != nullptr, "BatSprite is not set; Selka cannot fly");
    activity::Expect(*this, static_cast<bool>(SmokePuffPrefab), "SmokePuffPrefab is not set; no smoke puffs");

    if (GromAnim) GromAnim->Play("GromStandingStaticPose");
    if (TaviAnim) TaviAnim->Play("TaviSittingLoungeChairIdle");
    if (FishmanAnim) FishmanAnim->Play("FishmanWTray");
    if (engine::SceneObject* selka = ObjectOf(SelkaAnim)) {
        // Just below her first stop: her first puff lifts her into place.
        selka->transform().SetPosition(glm::vec3(0.43107f, 3.305f, 75.659f));
        selka->transform().SetLocalEulerAngles(glm::vec3(0.0f, 14.81f, 0.0f));
    }
    StartSequence(Greeting());
}

engine::Sequence LetsGetCruisingSceneController::Greeting() {
    co_await engine::Wait(3.0f);
    if (CaptainLirGreetingAudioSource) CaptainLirGreetingAudioSource->Play();
    co_await engine::Wait(11.5f);
    // Her "Look at Grom" comes from her own figure, which is away while she flies as the bat:
    // the line waits for her landing (where her first flight sets Grom juggling).
    while (engine::SceneObject* selka = ObjectOf(SelkaAnim)) {
        if (selka->activeInHierarchy()) break;
        co_await engine::NextFrame();
    }
    activity::PlayEntry(SelkaAnim.get(), 2);
}

void LetsGetCruisingSceneController::FishManTriggered() {
    if (FishmanBusy) return;
    // Set before the animator check, so the trigger is used up even without an animator.
    FishmanBusy = true; // he walks off once
    if (!FishmanAnim) return;
    FishmanAnim->Play("WalkCycle01");
    FishmanAnim->Play("FishmanWalkMover01", -1, 0.0f);
    FishmanAnim->SetLayerWeight(1, 1.0f);
}

void LetsGetCruisingSceneController::TaviTriggered() {
    if (TaviBusy) return;
    if (TaviAnim) TaviAnim->CrossFade("TaviSittingLoungeChairFidget", 0.1f);
    TaviBusy = true;
    engine::Log::Info("Tavi Triggered");
    // Triggers during the next 4 seconds are dropped, not queued.
    StartSequence(ClearTaviBusy());
}

engine::Sequence LetsGetCruisingSceneController::ClearTaviBusy() {
    co_await engine::Wait(4.0f);
    TaviBusy = false;
}

void LetsGetCruisingSceneController::SelkaTriggered() {
    if (SelkaBusy) return;
    // Set before the sequence starts, so a second trigger cannot begin an overlapping flight;
    // SelkaFlight clears it on landing.
    SelkaBusy = true;
    StartSequence(SelkaFlight());
}

void LetsGetCruisingSceneController::SmokePuff(const glm::vec3& point, float size) {
    activity::SpawnEffect(SmokePuffPrefab, point, size);
}

// Swaps Selka for the bat in a puff of smoke, flies the bat, then swaps back at the next stop. The
// waits are matched to the animations, so changing a clip's length means changing its wait.
engine::Sequence LetsGetCruisingSceneController::SelkaFlight() {
    if (SelkaAnim) SelkaAnim->CrossFade("LeaningSnap", 0.05f);
    co_await engine::Wait(0.95f);

    // Stops run 0, 1, 2 and back to 0. The flight clip and its wait are looked up by the stop she
    // leaves, the landing pose by the one she reaches: from 2 she uses flight 2 and lands at stop
    // 0. SelkaPosition must stay within 0 to 2.
    const int from = SelkaPosition;
    const int next = (from + 1) % 3;
    if (engine::SceneObject* selka = ObjectOf(SelkaAnim)) {
        SmokePuff(selka->transform().position() + glm::vec3(0.0f, 1.0f, 0.0f), 1.0f);
        selka->SetActive(false);
    }
    if (engine::SceneObject* bat = ObjectOf(BatSprite)) bat->SetActive(true);
    SetCruisingPartActive(SparkleTrailRoot, false);
    engine::Log::Info("SelkaPosition " + std::to_string(SelkaPosition));
    // The bat was switched on just above; its flight is started a frame later, once the object is
    // active.
    co_await engine::NextFrame();

    if (BatSprite) BatSprite->Play(kBatFlights[from], -1, 0.0f);
    co_await engine::Wait(1.0f);
    // The trail stays hidden for the first second of the flight and is not switched off again
    // until the next departure.
    SetCruisingPartActive(SparkleTrailRoot, true);
    if (from == 0) GromBusy = true; // Grom waits for her to land before he juggles
    co_await engine::Wait(kFlightWaits[from]);

    const Stop& stop = kSelkaStops[next];
    SmokePuff(stop.position + glm::vec3(0.0f, 1.0f, 0.0f), 1.0f);
    if (engine::SceneObject* bat = ObjectOf(BatSprite)) bat->SetActive(false);
    if (engine::SceneObject* selka = ObjectOf(SelkaAnim)) {
        selka->SetActive(true);
        selka->transform().SetPosition(stop.position);
        selka->transform().SetLocalEulerAngles(stop.angles);
    }
    // From here on the departure stop is known only from the local copy, which the test below
    // relies on. Selka may already be triggered again while Grom's short pause runs.
    SelkaPosition = next;
    SelkaBusy = false;

    if (from == 0) {
        co_await engine::Wait(0.35f);
        // Must come before the call, which returns at once while Grom is busy.
        GromBusy = false;
        GromTriggerJuggling();
    }
}

// Counts accepted triggers: the first starts the juggling, the second throws the cake, later ones
// do nothing more. Starting at stop 0 with no other triggers, Selka's first flight gives the first
// count and her fourth, again from stop 0, gives the second.
void LetsGetCruisingSceneController::GromTriggerJuggling() {
    if (GromBusy) return;
    engine::Log::Info("Grom Triggered");
    ++TimesGromTriggered;
    if (TimesGromTriggered == 1) {
        GromIsJuggling = true;
        if (GromAnim) GromAnim->CrossFade("GromIdleTransition", 0.05f);
        // The attached head and the juggled one are exchanged in the same step, so just one of
        // them shows.
        SetCruisingPartActive(GromAttachedHead, false);
        SetCruisingPartActive(GromJuggleHead, true);
        StartSequence(JuggleProps());
    }
    if (TimesGromTriggered == 2) {
        if (GromAnim) GromAnim->SetBool("GromThrowCake", true);
        activity::PlayEntry(GromAnim.get(), 1);
    }
}

engine::Sequence LetsGetCruisingSceneController::JuggleProps() {
    co_await engine::Wait(1.375f);
    // The cake in his hands appears as the one on the table vanishes, so the two are never shown
    // together. The ball follows 2.375 seconds after the juggling began.
    SetCruisingPartActive(JuggleCake, true);
    SetCruisingPartActive(TableCake, false);
    co_await engine::Wait(1.0f);
    SetCruisingPartActive(JuggleBall, true);
}

// A gaze means two things. Before the juggling it makes Grom point at Selka, but not while either
// is busy; once he juggles it makes him throw the cake.
void LetsGetCruisingSceneController::GromGazetriggeredAnimAction() {
    if (!GromIsJuggling) {
        if (GromBusy || SelkaBusy) return;
        if (GromAnim) GromAnim->CrossFade("GromGestureToSelka", 0.015f);
        GromBusy = true;
        StartSequence(ClearGromBusyAfterGesture());
        return;
    }
    if (GromBusy) return;
    if (GromAnim) GromAnim->SetBool("GromThrowCake", true);
    activity::PlayEntry(GromAnim.get(), 1);
    GromBusy = true; // the throw ends the scene
}

// The object passed in is ignored; this overload serves callers that supply one.
void LetsGetCruisingSceneController::GromGazetriggeredAnimAction(engine::SceneObject*) {
    GromGazetriggeredAnimAction();
}

engine::Sequence LetsGetCruisingSceneController::ClearGromBusyAfterGesture() {
    co_await engine::Wait(4.0f);
    GromBusy = false;
}

void LetsGetCruisingSceneController::StartFlyCakeToCamera(engine::SceneObject* ThrowTarget) {
    // The target is tested first, so when both parts are missing just the first warning is logged.
    if (!activity::Expect(*this, ThrowTarget != nullptr,
                          "the cake has no throw target; it stays in Grom's hands") ||
        !activity::Expect(*this, JuggleCake.get() != nullptr, "JuggleCake is not set; nothing to throw"))
        return;
    if (cakeFlight_.running()) return; // one cake, one throw
    cakeFlight_ = StartSequence(CakeFlight(engine::Ref<engine::SceneObject>(ThrowTarget)));
}

engine::Sequence LetsGetCruisingSceneController::CakeFlight(engine::Ref<engine::SceneObject> target) {
    engine::Log::Info(std::string(79, 'G'));
    // A throw before the juggle has picked the cake up takes it from the table all the same.
    SetCruisingPartActive(JuggleCake, true);
    SetCruisingPartActive(TableCake, false);
    JuggleCake->SetParent(nullptr, true);
    if (JuggleCake->childCount() > 0)
        JuggleCake->child(0)->transform().SetLocalEulerAngles(glm::vec3(90.0f, 0.0f, 0.0f));
    co_await engine::NextFrame();
    if (!JuggleCake || !target) co_return;

    const glm::vec3 start = JuggleCake->transform().position();
    const glm::vec3 end = target->transform().position();
    float progress = 0.0f;
    const float speed = 1.0f;
    int steps = 0;
    while (true) {
        if (!JuggleCake) co_return;
        engine::Transform& cake = JuggleCake->transform();
        cake.LookAt(end, glm::vec3(0.0f, 0.0f, 1.0f));
        progress += speed * engine::Time::deltaTime();
        cake.SetPosition(glm::mix(start, end, progress));
        ++steps;
        if (progress >= kCakeArrives || steps > kMaxCakeSteps) break;
        co_await engine::NextFrame();
    }

    if (JuggleCake && target) JuggleCake->SetParent(target.get(), true);
    activity::PlayEntry(GromAnim.get(), 0);
    activity::FadeOutView(UIManager.get(), true);
    co_await engine::Wait(1.0f);
    GameData::LoadSceneWithLoadingBar(SceneName::ZV4_MonsterVolleyball);
}

void LetsGetCruisingSceneController::PippoLinkthenLerpToPosition() {
    // PippoLerp uses both parts before its first wait without testing them, so they are checked
    // here.
    if (!PippoAnim || !JuggleBall) return;
    StartSequence(PippoLerp());
}

engine::Sequence LetsGetCruisingSceneController::PippoLerp() {
    PippoAnim->CrossFade("PippoJuggledPose2", 0.35f);
    engine::SceneObject& pippo = PippoAnim->sceneObject();
    // Pippo becomes a sibling of the ball. The start pose must be read after this, because the
    // fixed end pose is given in the new parent's space.
    pippo.SetParent(JuggleBall->parent(), true);
    const glm::vec3 startPosition = pippo.transform().localPosition();
    const glm::vec3 startAngles = pippo.transform().localEulerAngles();
    const glm::vec3 endPosition(0.183f, -0.193f, 0.006f);
    const glm::vec3 endAngles(0.0f, -7.449f, 0.0f);
    float progress = 0.0f;
    while (progress < 1.0f) {
        if (!PippoAnim) co_return;
        // Half the way per second, so the move takes 2 seconds.
        progress += 0.5f * engine::Time::deltaTime();
        engine::Transform& t = PippoAnim->sceneObject().transform();
        t.SetLocalPosition(glm::mix(startPosition, endPosition, progress));
        // The angle triples themselves are blended, as vectors.
        t.SetLocalEulerAngles(engine::math::Slerp(startAngles, endAngles, progress));
        co_await engine::NextFrame();
    }
}

REGISTER_TYPE(LetsGetCruisingSceneController) {
    using C = LetsGetCruisingSceneController;
    // Names the scene that CakeFlight loads; the two have to be changed together.
    LoadsSceneWithLoadingBar(type, SceneName::ZV4_MonsterVolleyball);
    type.Field("GromAnim", &C::GromAnim);
    type.Field("PippoAnim", &C::PippoAnim);
    type.Field("TaviAnim", &C::TaviAnim);
    type.Field("FishmanAnim", &C::FishmanAnim);
    type.Field("SelkaAnim", &C::SelkaAnim);
    type.Field("GromAttachedHead", &C::GromAttachedHead);
    type.Field("GromJuggleHead", &C::GromJuggleHead);
    type.Field("JuggleCake", &C::JuggleCake);
    type.Field("JuggleBall", &C::JuggleBall);
    type.Field("TableCake", &C::TableCake);
    type.Field("TimesGromTriggered", &C::TimesGromTriggered);
    type.Field("MainCameraGO", &C::MainCameraGO);
    type.Property("UIManager", [](const C& c) { return c.UIManager; }); // found at start
    type.Field("TaviBusy", &C::TaviBusy);
    type.Field("SmokePuffPrefab", &C::SmokePuffPrefab);
    type.Field("BatSprite", &C::BatSprite);
    type.Field("SparkleTrailRoot", &C::SparkleTrailRoot);
    type.Field("SelkaPosition", &C::SelkaPosition);
    type.Field("SelkaBusy", &C::SelkaBusy);
    type.Field("FishmanBusy", &C::FishmanBusy);
    type.Field("GromBusy", &C::GromBusy);
    type.Field("GromIsJuggling", &C::GromIsJuggling);
    type.Field("CaptainLirGreetingAudioSource", &C::CaptainLirGreetingAudioSource);
    type.Property("cakeFlying", [](const C& c) { return c.cakeFlying(); });
    type.Operation("FishManTriggered", &C::FishManTriggered);
    type.Operation("TaviTriggered", &C::TaviTriggered);
    type.Operation("SelkaTriggered", &C::SelkaTriggered);
    type.Operation("GromTriggerJuggling", &C::GromTriggerJuggling);
    // The name is overloaded, so the cast picks the version without a parameter.
    type.Operation("GromGazetriggeredAnimAction",
                   static_cast<void (C::*)()>(&C::GromGazetriggeredAnimAction));
    type.Operation("StartFlyCakeToCamera", &C::StartFlyCakeToCamera);
    type.Operation("PippoLinkthenLerpToPosition", &C::PippoLinkthenLerpToPosition);
}
