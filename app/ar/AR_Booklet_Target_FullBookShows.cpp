// The full book's shows: the cover with its roses, the volleyball smash, the dolphin, Selka's dance.

#include "app/ar/ARSceneDirector.h"
#include "app/ar/AR_Booklet_Target.h"
#include "app/ar/RoseFireScript.h"
#include "app/core/PlayAudioSoundGroupOnAnimCall.h"
#include "app/ui/UIScreen_Manager.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"

#include <string>

using engine::NextFrame;
using engine::Wait;

namespace {

// The landing height is the show's, below the paper; the swimmer inside the dolphin (model and
// pelvis) stays on the page's water above that spot, so he is seen on the page and leaps from it.
void KeepSwimmerOnThePage(engine::SceneObject& dolphin) {
    engine::SceneObject* swimmer = dolphin.FindChild("Swimmer");
    const engine::SceneObject* page = dolphin.parent();
    if (!swimmer || !page) return;
    glm::vec3 onPage = page->transform().InverseTransformPoint(dolphin.transform().position());
    onPage.y = 0.0f;
    swimmer->transform().SetPosition(page->transform().TransformPoint(onPage));
}

// A dolphin jump: the jump state, landing at a random spot of the page at the given height.
void Jump(const ARDolphinData& dolphin, float height) {
    if (!dolphin.Dolphin) return;
    dolphin.Dolphin->Play("DolphinJump", 0, 0.0f);
    const float u = engine::Random::Range(-1.0f, 1.0f);
    const float w = engine::Random::Range(-1.0f, 1.0f);
    dolphin.Dolphin->transform().SetPosition({u, height, w});
    KeepSwimmerOnThePage(dolphin.Dolphin->sceneObject());
}

// The splash is placed where the pelvis is at the moment of the call and does not follow it. The
// show calls this right after a jump and again two seconds later, so the second splash marks
// wherever the pelvis has got to by then.
void Splash(const ARDolphinData& dolphin) {
    if (!dolphin.Splash || !dolphin.DolphinPelvis) return;
    engine::Instantiate(dolphin.Splash, dolphin.DolphinPelvis->transform().position(),
                        engine::math::Identity());
}

} // namespace

// --- Cover: Vorn dances and hands out roses ---

engine::Sequence AR_Booklet_Target::ShowVornBookCover() {
    // This is a reference into the target, not a copy, so the sequence needs the target alive
    // through all of its waits.
    const ARBookCoverData& cover = arBookCoverData;
    // Roses still lying there from an earlier run go first, so the new run starts with an empty
    // list and the full allowance.
    RemoveAllRoses();
    RaiseUIEvent(UIEventTrigger::ShowAudioHint);
    SetShown(cover.VornAnim, true);
    SetShown(cover.RoseGround, false);
    SetShown(cover.RoseLHand, false);
    SetShown(cover.RoseMouth, false);
    SetShown(cover.RoseRHand, false);
    SetShown(cover.SelkaAnim, false);
    SetShown(cover.SuitCaseBag, true);
    SetShown(cover.SuitCaseBagDropped, false);
    SetShown(cover.SuitCaseBagHeld, false);
    PlayState(cover.VornAnim, "VornCoverStart");
    RaiseUIEvent(UIEventTrigger::ShowTapHint);

    // The flag is polled once a frame. If it is already set on entry, the show goes straight on to
    // the dance.
    while (!FingerTapped) {
        engine::Log::Info("Waiting for finger tap");
        co_await NextFrame();
    }
    // Taps may throw roses from here until the flag is cleared after the bat has flown off, about
    // 27.5 s later. Stopping the sequence in between skips that clearing, so whoever stops it has
    // to reset the flag.
    isFireRoseReady = true;
    RaiseUIEvent(UIEventTrigger::HideTapHint);
    PlayState(cover.VornAnim, "VornCoverDance");
    PlayEntry(AudioAmbient, 3, false);
    SetShown(cover.RoseGround, true);
    if (cover.RoseGround) SmokePuff(cover.RoseGround->transform().position(), 0.2f);
    // The prop swaps below follow the dance by fixed waits, not by animation events. A change to
    // the clip's timing means retiming these waits, and each one shifts all the steps after it.
    co_await Wait(6.4f);

    SetShown(cover.RoseGround, false);
    SetShown(cover.RoseRHand, true);
    co_await Wait(6.8f);

    SetShown(cover.RoseRHand, false);
    SetShown(cover.RoseLHand, true);
    co_await Wait(1.6f);

    SetShown(cover.RoseRHand, true);
    SetShown(cover.RoseLHand, false);
    co_await Wait(1.4f);

    SetShown(cover.RoseRHand, false);
    SetShown(cover.RoseLHand, true);
    co_await Wait(5.08f);

    SetShown(cover.SuitCaseBag, false);
    SetShown(cover.SuitCaseBagHeld, true);
    co_await Wait(1.2f);

    // Only the left hand's rose is showing by now. Hiding both hands before the mouth rose appears
    // keeps a single rose in view even if the swaps above are reordered.
    SetShown(cover.RoseRHand, false);
    SetShown(cover.RoseLHand, false);
    SetShown(cover.RoseMouth, true);
    SetShown(cover.SuitCaseBagHeld, false);
    SetShown(cover.SuitCaseBagDropped, true);
    co_await Wait(2.0f);

    // The puff goes up at the figure's position in the same step as the swap to the bat, so it
    // covers the change.
    if (cover.VornAnim) SmokePuff(cover.VornAnim->transform().position(), 1.0f);
    SetShown(cover.VornAnim, false);
    SetShown(cover.VornBat, true);
    PlayState(cover.VornBat, "VornBatFlyIntoBook");
    co_await Wait(1.0f);

    if (AudioAmbient) AudioAmbient->FadeAudioSource(0.15f, 2.0f);
    co_await Wait(2.0f);

    RaiseUIEvent(IsFullBook ? UIEventTrigger::Instruct_OpenFullBook : UIEventTrigger::Instruct_OpenBook);
    SetShown(cover.VornBat, false);
    isFireRoseReady = false;
    co_await Wait(3.0f);

    PlayEntry(SelkaAR_VO, 0);
    co_await Wait(4.0f);

    RaiseUIEvent(UIEventTrigger::Instruct_ScanPortal_AllAboard);
    co_await Wait(1.0f);

    PlayEntry(SelkaAR_VO, 9);
    co_await Wait(3.0f);

    // This runs on the clock alone: 3 + 4 + 1 + 3 = 11 s after the open-book prompt, unless the
    // show is stopped first.
    RaiseUIEvent(UIEventTrigger::Fail_ScanPortal_AllAboard);
    co_await NextFrame();
}

// Throws one rose from the camera towards a random spot by the floor, then enters it in
// firedRoses, which drops its oldest entry once the limit is reached. Without the prefab, the
// floor or the camera it does nothing.
void AR_Booklet_Target::FireRose() {
    if (!Rose_Physics_Prefab || !Rose_Physics_Floor || !arcam) return;
    engine::SceneObject* rose = engine::Instantiate(Rose_Physics_Prefab);
    if (!rose) return;
    rose->SetParent(Rose_Physics_Floor.get(), true);
    const glm::vec3 camera = arcam->transform().position();
    rose->transform().SetPosition(camera);
    const float x = engine::Random::Range(-180.0f, 180.0f);
    const float y = engine::Random::Range(-180.0f, 180.0f);
    const float z = engine::Random::Range(-180.0f, 180.0f);
    rose->transform().SetRotation(engine::math::Euler(x, y, z));

    const float u = engine::Random::Range(0.0f, 1.0f);
    const float w = engine::Random::Range(0.0f, 1.0f);
    // The spot is picked from a one-unit square that starts at the floor's position and extends
    // towards +x and +z; it is not centred on the floor.
    const glm::vec3 aim = Rose_Physics_Floor->transform().position() + glm::vec3(u, 0.0f, w);
    // Measuring from three units below the camera adds three units of lift to the throw. With the
    // camera at (0, 2, 0) and the aim at (0.5, 0, 0.5), the velocity is (0.5, 1, 0.5) * 0.95, so
    // the rose first rises although its aim lies below it. A farther aim also gives a faster
    // throw.
    const glm::vec3 origin = camera - glm::vec3(0.0f, 3.0f, 0.0f);
    if (auto* script = rose->GetComponent<RoseFireScript>()) script->SetFireVelocity((aim - origin) * 0.95f);

    // With a limit of 20, the 21st rose destroys the first and the count stays at 20. The empty
    // check protects front() when the limit is zero or less; one rose is then still kept. A single
    // rose is destroyed per throw, so lowering the limit during play does not thin out those
    // already there.
    if (!firedRoses.empty() && static_cast<int>(firedRoses.size()) >= maxNumRoses) {
        if (firedRoses.front()) engine::SceneObject::Destroy(firedRoses.front().get());
        // Rebuilding the list also drops entries whose reference has become empty, so they stop
        // counting towards the limit.
        std::vector<engine::Ref<engine::SceneObject>> others;
        for (auto it = firedRoses.begin() + 1; it != firedRoses.end(); ++it)
            if (*it) others.push_back(*it);
        firedRoses = std::move(others);
    }
    firedRoses.emplace_back(rose);
}

void AR_Booklet_Target::RemoveAllRoses() {
    for (const auto& rose : firedRoses)
        if (rose) engine::SceneObject::Destroy(rose.get());
    firedRoses.clear();
}

// --- Volleyball page: Grom smashes the ball into the camera ---

engine::Sequence AR_Booklet_Target::MonsterVolleyball() {
    // This show ends soon after the tap and does not move the ball to the camera itself. The
    // flight is a separate sequence, begun when Grom's animation event calls
    // StartFlyVolleyBallToCamera.
    const ARMonsterVolleyballData& volleyball = arMonsterVolleyballData;
    // A run after an earlier hit starts from the hold: the bools the last tap set would make Grom
    // hit again without a tap.
    SetAnimatorBool(volleyball.GromAnim, "GromThrowCake", false);
    SetAnimatorBool(volleyball.VolleyballAnim, "GromThrowCake", false);
    SetShown(volleyball.GromAnim, true);
    PlayState(volleyball.GromAnim, "GromHitVBallToPlayerHold");
    engine::Log::Info("Grom Monster Volleyball Startxxxxxxx");
    co_await NextFrame();

    PlayEntry(AudioAmbient, 5, true);
    RaiseUIEvent(UIEventTrigger::ShowTapHint);
    engine::Log::Info("Waiting for finger tap");

    while (!FingerTapped)
        co_await NextFrame();
    engine::Log::Info("BUTTON PRESSED!");
    SetAnimatorBool(volleyball.GromAnim, "GromThrowCake", true);
    RaiseUIEvent(UIEventTrigger::HideTapHint);
    PlayEntry(SelkaAR_VO, 5);
    co_await Wait(0.2f);

    // The ball's animator has a bool of the same name as Grom's and gets it 0.2 s later, so the
    // ball reacts after his swing has begun.
    SetAnimatorBool(volleyball.VolleyballAnim, "GromThrowCake", true);
    co_await NextFrame();
}

// The camera is looked up by object name here, not taken from arcam. If no object has that name,
// the ball stays where it is.
void AR_Booklet_Target::StartFlyVolleyBallToCamera() {
    engine::SceneObject* camera = engine::SceneObject::Find("ARCamera");
    if (!camera) return;
    StartFlight(FlyVolleyBallToCamera(engine::Ref<engine::SceneObject>(camera)));
}

// ThrowTarget is passed by value so that the coroutine keeps its own reference. The caller passes
// a temporary, which is gone long before the flight ends.
engine::Sequence AR_Booklet_Target::FlyVolleyBallToCamera(engine::Ref<engine::SceneObject> ThrowTarget) {
    const ARMonsterVolleyballData& data = arMonsterVolleyballData;
    if (!data.Volleyball || !ThrowTarget) co_return;
    engine::Log::Info(std::string(79, 'G'));
    // The ball leaves Grom's hierarchy with its world pose kept; otherwise his movement would go
    // on carrying it during the flight.
    data.Volleyball->SetParent(nullptr, true);
    PlayEntry(SoundGroupOn(data.Volleyball), 0);
    PlayState(data.VolleyballAnim, "VolleyballScream");
    co_await NextFrame();
    // Either object may have gone while the sequence was suspended, so both are checked again
    // after the waits that come before their next use.
    if (!data.Volleyball || !ThrowTarget) co_return;

    // Both ends are read once. A camera that moves during the flight is not chased; the ball heads
    // for where it was at the start.
    const glm::vec3 start = data.Volleyball->transform().position();
    const glm::vec3 end = ThrowTarget->transform().position();
    float progress = 0.0f;
    const float speed = 1.0f;
    int count = 0;
    while (true) {
        engine::Transform& ball = data.Volleyball->transform();
        ball.LookAt(end, engine::math::Forward);
        // At speed 1 the full path takes one second, and the flight stops once 0.9 of it is done.
        // With frames of 0.125 s that is the eighth step, at progress 1.0.
        progress += speed * engine::Time::deltaTime();
        ball.SetPosition(engine::math::Lerp(start, end, progress));
        const int before = count;
        count += 1;
        // The flight always ends: on its 1002nd step at the latest, even without frame time.
        if (before > 1000) break;
        co_await NextFrame();
        if (!data.Volleyball || !ThrowTarget) co_return;
        if (progress >= 0.9f) break;
    }

    // Keeping the world pose leaves the ball where the flight ended, and from then on it moves
    // with the camera.
    data.Volleyball->SetParent(ThrowTarget.get(), true);
    PlayEntry(SoundGroupOn(data.GromAnim), 2);
    if (UIScreen_Manager* manager = uiManager()) manager->BlackOutBackground(true, false, 0.2f);
    co_await Wait(1.0f);

    RaiseUIEvent(UIEventTrigger::VR_Button_DJBattle);
    co_await NextFrame();
}

// --- Dolphin page: a jump on every tap, until the target shuts down ---

engine::Sequence AR_Booklet_Target::DolphinJumping() {
    const ARDolphinData& dolphin = arDolphinData;
    engine::Log::Info("Dolphin Jumping Startxxxxxxx");
    co_await NextFrame();

    PlayEntry(AudioAmbient, 6, true);
    RaiseUIEvent(UIEventTrigger::ShowTapHint);
    engine::Log::Info("Waiting for finger tap");

    while (!FingerTapped)
        co_await NextFrame();
    // The first jump uses a lower height than the later ones in the loop below.
    Jump(dolphin, -1.13f);
    RaiseUIEvent(UIEventTrigger::HideTapHint);
    Splash(dolphin);
    co_await Wait(2.0f);

    Splash(dolphin);
    co_await NextFrame();

    RaiseUIEvent(UIEventTrigger::VR_Button_FireworksFinale);

    // This loop has no exit of its own and runs until the sequence is stopped. Both branches must
    // wait at least once per pass, or the loop would never give the frame back.
    while (true) {
        // The animator gets a new number on each pass: once a frame while idle, but only once per
        // jump after a tap.
        if (dolphin.Dolphin) dolphin.Dolphin->SetInteger("Random", engine::Random::Range(1, 101));
        if (FingerTapped) {
            Jump(dolphin, -0.373f);
            Splash(dolphin);
            // FingerTapped is not looked at during these waits, so jumps start at least 2.5 s
            // apart.
            co_await Wait(2.0f);
            Splash(dolphin);
            co_await Wait(0.5f);
            co_await NextFrame();
        } else {
            co_await NextFrame();
        }
    }
}

// --- DJ page: Selka dances ---

engine::Sequence AR_Booklet_Target::ShowSelkaDJ() {
    const ARSelkaDJData& dj = arSelkaDJData;
    co_await NextFrame();

    // Two models share the page: this one idles until the tap, then the humanoid one takes its
    // place and dances.
    SetShown(dj.Selka, true);
    SetShown(dj.SelkaHumanoid, false);
    PlayState(dj.Selka, "ARDanceIdle");
    PlayState(dj.SelkaHumanoid, "ARDanceIdleHumanoid");
    RaiseUIEvent(UIEventTrigger::ShowTapHint);
    PlayEntry(AudioAmbient, 2, true);

    while (!FingerTapped)
        co_await NextFrame();
    RaiseUIEvent(UIEventTrigger::HideTapHint);
    SetShown(dj.Selka, false);
    SetShown(dj.SelkaHumanoid, true);
    // A fade of zero seconds is enough, since the humanoid model has only just come into view.
    CrossFadeTo(dj.SelkaHumanoid, "ARStartDance", 0.0f);
    SetShown(dj.DJLights, true);
    PlayEntry(AudioAmbient, 4, true);
    co_await Wait(1.0f);

    RaiseUIEvent(UIEventTrigger::ShowAudioHint);
    engine::Log::Info("Selka Dance");
    co_await Wait(14.0f);

    co_await NextFrame();

    // The scene is set before the event goes out, so a handler that reads it during the event
    // finds the new value.
    if (arSceneDirector) arSceneDirector->NextSceneToLaod = SceneName::ZV4_DJ;
    RaiseUIEvent(UIEventTrigger::VR_Button_DJBattle);
}
