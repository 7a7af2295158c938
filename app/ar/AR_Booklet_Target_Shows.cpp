// The booklet's shows, the cake flight, and the show steps every show shares.

#include "app/ar/ARSceneDirector.h"
#include "app/ar/AR_Booklet_Target.h"
#include "app/core/PlayAudioSoundGroupOnAnimCall.h"
#include "app/ui/UIScreen_Manager.h"
#include "app/vr/HeadLookController.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"

#include <string>

using engine::NextFrame;
using engine::Wait;

// --- Show steps ---

void AR_Booklet_Target::SetShown(const engine::Ref<engine::SceneObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

// This switches the whole object that carries the animator, with everything on it, and not just
// the animator.
void AR_Booklet_Target::SetShown(const engine::Ref<engine::Animator>& animator, bool shown) {
    if (animator) animator->sceneObject().SetActive(shown);
}

void AR_Booklet_Target::PlayState(const engine::Ref<engine::Animator>& animator, const char* state) {
    if (animator) animator->Play(state, 0, 0.0f);
}

void AR_Booklet_Target::CrossFadeTo(const engine::Ref<engine::Animator>& animator, const char* state,
                                    float seconds) {
    if (animator) animator->CrossFadeInFixedTime(state, seconds);
}

void AR_Booklet_Target::SetAnimatorBool(const engine::Ref<engine::Animator>& animator, const char* name,
                                        bool value) {
    if (animator) animator->SetBool(name, value);
}

void AR_Booklet_Target::PlayEntry(const engine::Ref<PlayAudioSoundGroupOnAnimCall>& group, int entry) {
    if (group) group->PlayCharAudioEevent(entry);
}

// Use this form where it matters whether the entry repeats; the shorter one makes no Looping call.
// Looping is set after the entry has been started.
void AR_Booklet_Target::PlayEntry(const engine::Ref<PlayAudioSoundGroupOnAnimCall>& group, int entry,
                                  bool looping) {
    if (!group) return;
    group->PlayCharAudioEevent(entry);
    group->Looping(looping);
}

// The result is empty when the animator is missing or its object has no sound group. PlayEntry
// skips an empty group, so the two can be chained without a check, as the shows do.
engine::Ref<PlayAudioSoundGroupOnAnimCall>
AR_Booklet_Target::SoundGroupOn(const engine::Ref<engine::Animator>& animator) {
    return animator ? engine::Ref<PlayAudioSoundGroupOnAnimCall>(
                          animator->GetComponent<PlayAudioSoundGroupOnAnimCall>())
                    : nullptr;
}

engine::Ref<PlayAudioSoundGroupOnAnimCall>
AR_Booklet_Target::SoundGroupOn(const engine::Ref<engine::SceneObject>& object) {
    return object ? engine::Ref<PlayAudioSoundGroupOnAnimCall>(
                        object->GetComponent<PlayAudioSoundGroupOnAnimCall>())
                  : nullptr;
}

// --- Shared operations ---

void AR_Booklet_Target::SmokePuff(glm::vec3 pos, float scaleSize) {
    // One number scales all three axes alike: 0.5 becomes (0.5, 0.5, 0.5).
    SmokePuff(pos, glm::vec3(scaleSize));
}

void AR_Booklet_Target::SmokePuff(glm::vec3 pos, glm::vec3 scaleSize) {
    if (!SmokePuffPrefab) return;
    if (engine::SceneObject* puff = engine::Instantiate(SmokePuffPrefab, pos, engine::math::Identity()))
        puff->transform().SetLocalScale(scaleSize);
}

void AR_Booklet_Target::ScalePop(engine::SceneObject* target, bool isShow, float animTime) {
    // Two pops running together would both write the scale every frame. A pop stopped halfway
    // leaves its object at the scale it had reached, and the next pop takes that as its full size,
    // so callers set the scale first where this matters.
    StopSequence(scalePopCoroutine_);
    scalePopCoroutine_ =
        StartSequence(ScalePopSequence(engine::Ref<engine::SceneObject>(target), isShow, animTime));
}

engine::Sequence AR_Booklet_Target::ScalePopSequence(engine::Ref<engine::SceneObject> target, bool isShow,
                                                     float animTime) {
    if (!target) co_return;
    // No wait lies between this and the first scaling below, so the object is not drawn at full
    // size before the pop starts.
    if (isShow) target->SetActive(true);
    // The size is read once and each step multiplies this value. Multiplying the current scale
    // instead would compound the curve from frame to frame.
    const glm::vec3 base = target->transform().localScale();
    float t = 0.0f;
    float p = 0.0f;
    while (p < 1.0f) {
        t += engine::Time::deltaTime();
        // A time of zero pops at once instead of dividing by zero.
        p = animTime > 0.0f ? engine::math::Clamp01(t / animTime) : 1.0f;
        // Hiding reads the same curve backwards. With an animTime of 0.4 and 0.1 s gone, p is
        // 0.25: showing evaluates the curve at 0.25, hiding at 0.75. The clamp above makes the
        // last step land exactly on the curve's end.
        const float a = ScalePopCurve.Evaluate(isShow ? p : 1.0f - p);
        target->transform().SetLocalScale(base * a);
        co_await NextFrame();
        if (!target) co_return;
    }
    // The object is switched off only after its last scaled frame; a hide that is stopped early
    // leaves it active.
    if (!isShow) target->SetActive(false);
}

// --- Booklet cover ---

engine::Sequence AR_Booklet_Target::ShowSelka() {
    // The whole show runs on fixed waits and asks for no tap. The open-book prompt comes about
    // 22.2 s after the start, and the last event 11 s after that.
    RaiseUIEvent(UIEventTrigger::ShowAudioHint);
    SetShown(SelkaCellPhone, false);
    if (VRGoggles && SelkaLeftHand) {
        engine::Transform& goggles = VRGoggles->transform();
        // The goggles are hung on the hand first, because the position, angles and scale set next
        // are local and only fit with the hand as parent. Setting them on every run puts the
        // goggles right wherever an earlier run or a reset left them.
        VRGoggles->SetParent(SelkaLeftHand.get(), false);
        goggles.SetLocalPosition({0.011f, -0.069f, -0.012f});
        goggles.SetLocalEulerAngles({-63.843f, 72.938f, 14.839f});
        goggles.SetLocalScale(glm::vec3(0.395388f));
    }
    SetShown(VRGoggles, false);
    SetShown(SelkaAnim, true);
    PlayEntry(SoundGroupOn(SelkaAnim), 0);
    PlayState(SelkaAnim, "Suprise_Full");
    if (SelkaCenter) SmokePuff(SelkaCenter->transform().position(), 1.0f);
    co_await Wait(9.717f);

    SetShown(Frisbee, true);
    PlayState(Frisbee, "SelkaCoverFrisbeeThrow");
    PlayEntry(AudioFX, 0);
    co_await Wait(0.5f);

    PlayEntry(AudioFX, 1);
    co_await Wait(1.9f);

    if (DJStation) {
        // ScalePop treats the current scale as full size, and the last hide left the station at
        // the scale of the curve's start. Without this line a second run would pop up from that
        // shrunken size.
        DJStation->transform().SetLocalScale(glm::vec3(1.0f));
        ScalePop(DJStation.get(), true, 0.3f);
    }
    co_await Wait(2.0f);

    // The pop-up takes 0.3 s and the wait before this is 2 s, so the hide starts from a finished
    // pop and does not cut one short.
    if (DJStation) ScalePop(DJStation.get(), false, 0.3f);
    co_await Wait(1.0f);

    SetShown(SelkaCellPhone, true);
    if (SelkaCellPhone) SmokePuff(SelkaCellPhone->transform().position(), 0.5f);
    co_await Wait(1.6f);

    // The goggles take the phone's place in a single step, with a puff over the change.
    SetShown(VRGoggles, true);
    SetShown(SelkaCellPhone, false);
    if (VRGoggles) SmokePuff(VRGoggles->transform().position(), 0.5f);
    co_await Wait(1.0f);

    // This only writes to the log; no state is started here, and the wait after it just lets the
    // current animation play on.
    engine::Log::Info("Anims should restart");
    co_await Wait(4.0f);

    if (SelkaCenter) SmokePuff(SelkaCenter->transform().position(), 1.0f);
    SetShown(SelkaAnim, false);
    SetShown(VornBatSprite, true);
    PlayState(VornBatSprite, "VornBatFlyIntoBook");
    co_await Wait(0.5f);

    RaiseUIEvent(IsFullBook ? UIEventTrigger::Instruct_OpenFullBook : UIEventTrigger::Instruct_OpenBook);
    co_await Wait(3.0f);

    PlayEntry(SelkaAR_VO, 0);
    SetShown(VornBatSprite, false);
    co_await Wait(4.0f);

    RaiseUIEvent(UIEventTrigger::Instruct_ScanPortal_AllAboard);
    co_await Wait(1.0f);

    PlayEntry(SelkaAR_VO, 9);
    co_await Wait(3.0f);

    RaiseUIEvent(UIEventTrigger::Fail_ScanPortal_AllAboard);
    co_await NextFrame();
}

// --- Ship page: a hold-to-sound loop ---

engine::Sequence AR_Booklet_Target::ShowShip() {
    currentlyRunning = true;
    SetShown(ShipARAnim, true);
    PlayState(ShipARAnim, "ShipAR_Arrive");
    // The sound group is looked up once and kept for both hold loops below.
    const engine::Ref<PlayAudioSoundGroupOnAnimCall> shipSounds = SoundGroupOn(ShipARAnim);
    PlayEntry(shipSounds, 0);
    co_await Wait(0.25f);

    RaiseUIEvent(UIEventTrigger::ShowTapHint);
    // Frames spent holding do not count towards the 8 s, bar the one the hold starts in.
    float t = 0.0f;
    // Pressing plays entry 1 and letting go plays entry 2. A hold that starts 3 s in and lasts 5 s
    // leaves t at about 3, so the prompt comes some 13 s after the loop began. The time is checked
    // only after a release, so the prompt cannot appear during a hold.
    do {
        t += engine::Time::deltaTime();
        if (FingerHeld) {
            PlayEntry(shipSounds, 1);
            while (FingerHeld)
                co_await NextFrame();
            PlayEntry(shipSounds, 2);
        }
        co_await NextFrame();
    } while (t < 8.0f);

    RaiseUIEvent(UIEventTrigger::Instruct_ScanPortal_AllAboard);
    PlayEntry(SelkaAR_VO, 4);

    // The same hold handling goes on without a time limit until the sequence is stopped. A pass
    // that finds the finger held waits at least one frame in the inner loop, so both branches give
    // the frame back.
    while (true) {
        if (FingerHeld) {
            PlayEntry(shipSounds, 1);
            while (FingerHeld)
                co_await NextFrame();
            PlayEntry(shipSounds, 2);
        } else {
            co_await NextFrame();
        }
    }
}

// --- Food fight and the cake flight ---

engine::Sequence AR_Booklet_Target::FoodFight() {
    // A run after an earlier throw starts from the juggling: the bool the last tap set would make
    // Grom throw again without a tap.
    SetAnimatorBool(GromAnim, "GromThrowCake", false);
    SetShown(GromGO, true);
    PlayState(GromAnim, "GromJuggling");
    SetShown(GromCake, true);
    engine::Log::Info("Grom Startxxxxxxx");
    co_await NextFrame();

    PlayEntry(AudioAmbient, 0, true);
    RaiseUIEvent(UIEventTrigger::ShowTapHint);
    engine::Log::Info("Waiting for finger tap");

    while (!FingerTapped)
        co_await NextFrame();
    // This bool lets Grom's animator go on to the throw. The cake does not fly from here: his
    // animation event calls GromThrowCakeAnimAction, which starts the flight as its own sequence.
    SetAnimatorBool(GromAnim, "GromThrowCake", true);
    RaiseUIEvent(UIEventTrigger::HideTapHint);
    PlayEntry(SelkaAR_VO, 5);
    co_await NextFrame();
}

// The raw pointer is wrapped in a reference before the flight starts, so the flight can check
// after each wait that the target is still there.
void AR_Booklet_Target::GromThrowCakeAnimAction(engine::SceneObject* GOTarget) {
    if (!GOTarget) return;
    StartFlight(FlyCakeToCamera(engine::Ref<engine::SceneObject>(GOTarget)));
}

engine::Sequence AR_Booklet_Target::FlyCakeToCamera(engine::Ref<engine::SceneObject> GOTarget) {
    if (!GromCake) co_return;
    engine::Log::Info(std::string(79, 'G'));
    GromCake->SetParent(nullptr, true);
    // The tilt goes on the mesh, not on the cake, because LookAt sets the cake's own rotation on
    // every step and would wipe it out.
    if (GromCake->childCount() > 0) GromCake->child(0)->transform().SetLocalEulerAngles({90.0f, 0.0f, 0.0f});
    co_await NextFrame();
    if (!GromCake || !GOTarget) co_return;

    // Start and end stay fixed for the whole flight, so the cake flies to where the target was
    // when it set off.
    const glm::vec3 start = GromCake->transform().position();
    const glm::vec3 end = GOTarget->transform().position();
    float progress = 0.0f;
    const float speed = 1.0f;
    int count = 0;
    bool again = true;
    while (again) {
        engine::Transform& cake = GromCake->transform();
        cake.LookAt(end, engine::math::Forward);
        progress += speed * engine::Time::deltaTime();
        cake.SetPosition(engine::math::Lerp(start, end, progress));
        // The flight ends once 0.85 of the path is done: with frames of 0.125 s, on the seventh
        // step at 0.875. The step count is a second limit, which ends the loop even if no frame
        // time passes. The result is used only after the wait, so the last position is still shown
        // for a frame.
        again = count <= 1000 && progress < 0.85f;
        count += 1;
        co_await NextFrame();
        if (!GromCake || !GOTarget) co_return;
    }

    // From here the cake moves with the target, at the distance where the flight left it.
    GromCake->SetParent(GOTarget.get(), true);
    PlayEntry(SoundGroupOn(GromAnim), 0);
    if (arSceneDirector) arSceneDirector->NextSceneToLaod = SceneName::ZV4_LetsGetCruising;
    RaiseUIEvent(UIEventTrigger::VR_Button_LetsGetCruising);
    co_await Wait(4.0f);

    PlayEntry(SelkaAR_VO, 9);
}

// --- Dog page ---

engine::Sequence AR_Booklet_Target::ShowBramble() {
    co_await NextFrame();

    RaiseUIEvent(UIEventTrigger::ShowTapHint);
    SetShown(BrambleAnim, true);
    PlayState(BrambleAnim, "Bramble_Idle");
    PlayEntry(AudioAmbient, 1, true);
    // Taps are not looked at in this first second, although the hint is already up.
    co_await Wait(1.0f);

    engine::Log::Info("Waiting for finger tap");
    while (!FingerTapped)
        co_await NextFrame();
    engine::Log::Info("Bramble Bark");
    CrossFadeTo(BrambleAnim, "Bark", 0.25f);
    co_await Wait(0.5f);

    // The bark sound comes half a second after the cross-fade starts, to match the movement.
    PlayEntry(SoundGroupOn(BrambleAnim), 0);
    RaiseUIEvent(UIEventTrigger::HideTapHint);
    co_await Wait(2.5f);

    const engine::Ref<HeadLookController> headLook(
        BrambleAnim ? BrambleAnim->GetComponent<HeadLookController>() : nullptr);
    RaiseUIEvent(UIEventTrigger::ShowTapHint);
    engine::Log::Info("Waiting for finger tap");
    // Unlike the first wait, this one also ends when tracking is lost, so the tail wag can start
    // without a tap.
    while (!FingerTapped && istracking())
        co_await NextFrame();
    engine::Log::Info("Bramble WagTail");
    CrossFadeTo(BrambleAnim, "WagTail", 0.25f);
    RaiseUIEvent(UIEventTrigger::HideTapHint);
    if (headLook) headLook->SetEnabled(false);
    co_await Wait(6.0f);

    RaiseUIEvent(UIEventTrigger::ShowTapHint);
    if (headLook) headLook->SetEnabled(true);
    // The large start value gets the loop going and keeps it waiting while the camera or the dog
    // is missing, since the distance is then not updated.
    float distance = 1000.0f;
    RaiseUIEvent(UIEventTrigger::Instruct_GetCloserToBramble);

    // Licks only once the camera is closer than 2.1 units.
    while (distance >= 2.1f) {
        if (arcam && BrambleAnim) {
            distance = glm::distance(arcam->transform().position(), BrambleAnim->transform().position());
            engine::Log::Info(engine::math::ToText(distance));
        }
        co_await NextFrame();
    }

    // Head look is off during the wag and the lick and on only while the player is asked to come
    // closer.
    if (headLook) headLook->SetEnabled(false);
    engine::Log::Info("Bramble Lick");
    CrossFadeTo(BrambleAnim, "Bramble_LickScreen", 0.05f);
    PlayEntry(AudioFX, 2);
    if (AudioAmbient) AudioAmbient->SetVolume(0.35f);
    // This takes down the come-closer prompt before the button event is raised; done afterwards,
    // it could hide what that event puts up.
    if (UIScreen_Manager* manager = uiManager()) manager->HideAllScreens(false, nullptr);
    co_await Wait(0.5f);

    if (arSceneDirector) arSceneDirector->NextSceneToLaod = SceneName::ZV4_SailAway;
    RaiseUIEvent(UIEventTrigger::VR_Button_SailAway);
    co_await Wait(2.0f);

    PlayEntry(SelkaAR_VO, 9);
    if (AudioAmbient) AudioAmbient->SetVolume(0.15f);
}

// --- DJ page ---

engine::Sequence AR_Booklet_Target::ShowVornDJ() {
    co_await NextFrame();

    SetShown(VornAnim, true);
    PlayState(VornAnim, "VornSnapDanceIdleHumanoid");
    RaiseUIEvent(UIEventTrigger::ShowTapHint);
    PlayEntry(AudioAmbient, 2, true);

    while (!FingerTapped)
        co_await NextFrame();
    RaiseUIEvent(UIEventTrigger::HideTapHint);
    CrossFadeTo(VornAnim, "ARStartDance", 0.1f);
    SetShown(VornAR_DJ_Lights, true);
    PlayEntry(SoundGroupOn(VornAnim), 0);
    // The looping ambient sound is cut because the dance has just started its own sound on Vorn's
    // object. The channel is checked too, as the group may have none.
    if (AudioAmbient && AudioAmbient->GetAudioChannel()) AudioAmbient->GetAudioChannel()->Stop();
    co_await Wait(1.0f);

    RaiseUIEvent(UIEventTrigger::ShowAudioHint);
    engine::Log::Info("Vorn Dance");
    co_await Wait(3.0f);

    PlayEntry(SelkaAR_VO, 7);
    co_await Wait(11.0f);

    co_await NextFrame();

    // The smoke and the swap to the bat come about 15 s after the tap (1 + 3 + 11), and the button
    // event 3 s after that.
    if (VornCenter) SmokePuff(VornCenter->transform().position(), 1.0f);
    SetShown(VornAnim, false);
    SetShown(VornAR_DJ_Lights, false);
    SetShown(VornBatSprite4DJ, true);
    PlayState(VornBatSprite4DJ, "VornBatFlyIntoBook");
    co_await Wait(3.0f);

    SetShown(VornBatSprite4DJ, false);
    // The scene must be in place before the event, as whatever answers it may read the value at
    // once.
    if (arSceneDirector) arSceneDirector->NextSceneToLaod = SceneName::ZV4_DJ;
    RaiseUIEvent(UIEventTrigger::VR_Button_DJBattle);
}

// --- Fireworks page: the bursts run in the fireworks controller ---

// The page that handed over clears the screens when it shuts down, in this frame or the next
// (pages update one after another): the hint goes up once that has happened.
engine::Sequence AR_Booklet_Target::TapHintAfterHandOver() {
    co_await NextFrame();
    RaiseUIEvent(UIEventTrigger::ShowTapHint);
}

engine::Sequence AR_Booklet_Target::ShowFireworks() {
    // The only job here is to offer the button after 15 s. If the sequence is stopped sooner, the
    // next scene stays as it was and no event goes out.
    co_await Wait(15.0f);
    if (arSceneDirector) arSceneDirector->NextSceneToLaod = SceneName::ZV4_FireWorks;
    RaiseUIEvent(UIEventTrigger::VR_Button_FireworksFinale);
}
