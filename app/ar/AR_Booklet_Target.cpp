/*
 * Runs one page of the book. Update reads taps, notes when the page's image is found or lost, and
 * starts the page's show by a rule chosen by curARScene. On a find it asks the director to make
 * this page current; once another page is current, it stops its own show and puts its props back.
 * Shows and prop flights sit in two separate handle lists, so a show can be stopped without
 * cutting off a prop in the air. Start looks up the director but not the tracker, and without both
 * of them Update does no more than read taps.
 */
#include "app/ar/AR_Booklet_Target.h"

#include "app/ar/ARSceneDirector.h"
#include "app/ar/AR_Fireworks_Controller.h"
#include "app/ar/CoverTracker.h"
#include "app/core/GameData.h"
#include "app/core/PlayAudioSoundGroupOnAnimCall.h"
#include "app/ui/UIScreen_Manager.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/fx/Renderer.h"
#include "engine/scene/Registry.h"

#include <algorithm>
#include <string>

namespace {

// Gives null both when the object is absent and when it lacks the component, so callers need one
// test.
PlayAudioSoundGroupOnAnimCall* SoundGroupNamed(const char* objectName) {
    engine::SceneObject* object = engine::SceneObject::Find(objectName);
    return object ? object->GetComponent<PlayAudioSoundGroupOnAnimCall>() : nullptr;
}

void StopChannel(PlayAudioSoundGroupOnAnimCall* group) {
    // A group may have no channel, so both are tested before the stop.
    if (group && group->GetAudioChannel()) group->GetAudioChannel()->Stop();
}

void Hide(engine::SceneObject* object) {
    if (object) object->SetActive(false);
}

void Hide(engine::Component* component) {
    // Switches off the whole object the component sits on, not just the component.
    if (component) component->sceneObject().SetActive(false);
}

// Back under its holder, at the holder's origin.
void ReturnTo(engine::SceneObject* prop, engine::SceneObject* holder) {
    if (!prop || !holder) return;
    // Parent first: the position and rotation set next are local, so they count from the new
    // holder.
    prop->SetParent(holder);
    prop->transform().SetLocalPosition(glm::vec3(0.0f));
    prop->transform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

} // namespace

void AR_Booklet_Target::Start() {
    for (engine::Component* found :
         engine::World::Current().FindComponents(engine::TypeOf<ARSceneDirector>(), false)) {
        // The first director found wins. With none found the field keeps what it had, as do the
        // sound groups below when their objects are missing.
        arSceneDirector = engine::Ref<ARSceneDirector>(static_cast<ARSceneDirector*>(found));
        break;
    }
    if (engine::SceneObject* camera = engine::SceneObject::Find("ARCamera"))
        arcam = engine::Ref<engine::SceneObject>(camera);
    if (auto* group = SoundGroupNamed("SelkaVOAudioSource"))
        SelkaAR_VO = engine::Ref<PlayAudioSoundGroupOnAnimCall>(group);
    if (auto* group = SoundGroupNamed("AudioFX")) AudioFX = engine::Ref<PlayAudioSoundGroupOnAnimCall>(group);
    if (auto* group = SoundGroupNamed("AudioAmbient"))
        AudioAmbient = engine::Ref<PlayAudioSoundGroupOnAnimCall>(group);
}

void AR_Booklet_Target::Update() {
    // Taps are read ahead of the early return below, so the tap fields stay current even without a
    // director or tracker.
    ReadTaps();
    // Dropped at the start of each frame, so it is true just in the frame in which the image is
    // found.
    FirstFrameVisible = false;

    ARSceneDirector* director = arSceneDirector.get();
    CoverTracker* tracker = meshcheck.get();
    // Without its tracker or a scene director a target can neither be found nor dispatched.
    if (!director || !tracker) return;

    if (tracker->tracking && !istracking_) {
        istracking_ = true;
        // This has to come before the check on the current target below. For a book page it makes
        // this page current at once; otherwise the page would count as replaced and be shut down
        // in the frame it was found.
        director->EnterArModeFor(curARScene);
        FirstFrameVisible = true;
        currentlyRunning = true;
    }
    // A lost image keeps its show running, unseen.
    if (!tracker->tracking && istracking_) istracking_ = false;

    // What ends a show is another page taking over, not the loss of the image. Clearing
    // currentlyRunning afterwards makes the shutdown run once for each takeover.
    if (currentlyRunning && curARScene != director->CurrentARTarget()) {
        ShutdownARTarget();
        currentlyRunning = false;
    }

    // The target's own image plane is never drawn.
    if (auto* plane = tracker->GetComponent<engine::MeshRenderer>()) plane->SetEnabled(false);

    // Last, so the rule works on this frame's taps, tracking state and current target.
    RunStartRule();
}

void AR_Booklet_Target::ReadTaps() {
    // While taps are off, the tap fields keep their last values and a forced tap stays pending.
    if (!canTap) return;
    FingerTapped = engine::Input::GetMouseButtonDown(0) || ForceFingerTap;
    // A forced tap counts for one frame, like a real press.
    if (FingerTapped) ForceFingerTap = false;
    FingerHeld = engine::Input::GetMouseButton(0);
}

void AR_Booklet_Target::RunStartRule() {
    // Safe to dereference because Update has already returned if there is no director.
    const ARSceneDirector& director = *arSceneDirector;
    const bool tracked = istracking_;
    // The found and changed flags do not fall in the same frame. A page found in frame 10 has
    // found set in frame 10, but sees changed in frame 11, after the director's Update has
    // compared targets. Rules on found replay the show each time the image is picked up again;
    // rules on changed wait until the current target has moved, so losing and finding the same
    // page does not restart them.
    const bool changed = director.SceneChangedThisFrame;
    const bool isCurrent = curARScene == director.CurrentARTarget();
    const bool found = FirstFrameVisible;

    switch (curARScene) {
    case AR_Target::ZV4_Cover:
        if (tracked && changed && isCurrent) {
            FirstTime = false;
            // Ends earlier runs first, since StartShow by itself would leave them going beside the
            // new one.
            StopShow();
            StartShow(ShowSelka());
        }
        break;
    case AR_Target::ZV4_Ship:
        // Tracking is not asked for, so the show starts even if the image was lost again in the
        // frame after it was found.
        if (changed && isCurrent) {
            RaiseUIEvent(UIEventTrigger::ClearUIScreen);
            StartShow(ShowShip());
        }
        break;
    case AR_Target::ZV4_FoodFight:
        if (tracked && found) {
            FirstTime = false;
            // Before the new show, so that it begins with the cake back under its holder.
            PutBackThrownProp();
            StartShow(FoodFight());
        }
        break;
    case AR_Target::ZV4_Bramble:
        if (tracked && changed) {
            RaiseUIEvent(UIEventTrigger::ClearUIScreen);
            FirstTime = false;
            RaiseUIEvent(UIEventTrigger::ShowTapHint);
            StartShow(ShowBramble());
        }
        break;
    case AR_Target::ZV4_DJ:
        if (tracked && found) {
            RaiseUIEvent(UIEventTrigger::ClearUIScreen);
            FirstTime = false;
            StartShow(ShowVornDJ());
        }
        break;
    case AR_Target::ZV4_FireWorks:
        // FirstTime gates this start instead of found or changed. It is cleared in the same step,
        // so later frames skip the start and just pass taps on as bursts.
        if (tracked && FirstTime) {
            RaiseUIEvent(UIEventTrigger::ClearUIScreen);
            FirstTime = false;
            StartShow(ShowFireworks());
            // Kept among the show's runs so that StopShow ends the hint too, while
            // DirectorCoroutine goes on pointing at the show itself.
            showRuns_.push_back(StartSequence(TapHintAfterHandOver()));
            if (fireworksController) fireworksController->StartFireworksShow();
        }
        // Comes after the start, so a tap in the starting frame already fires a burst.
        if (tracked && FingerTapped && fireworksController) fireworksController->ShowBurst();
        break;
    case AR_Target::ZV4_CoverBook:
        // Before the start: the tap that starts the dance must not also fire a rose.
        if (tracked && FingerTapped && isFireRoseReady) FireRose();
        if (tracked && changed && isCurrent) {
            FirstTime = false;
            StopShow();
            StartShow(ShowVornBookCover());
        }
        break;
    case AR_Target::ZV4_VolleyballBook:
        if (tracked && found) {
            FirstTime = false;
            PutBackThrownProp();
            StartShow(MonsterVolleyball());
        }
        break;
    case AR_Target::ZV4_DolphinBook:
        if (tracked && found) {
            FirstTime = false;
            StartShow(DolphinJumping());
        }
        break;
    case AR_Target::ZV4_DJBook:
        if (tracked && found) {
            RaiseUIEvent(UIEventTrigger::ClearUIScreen);
            FirstTime = false;
            StartShow(ShowSelkaDJ());
        }
        break;
    default: // pages without a show, and values outside the book
        break;
    }
}

void AR_Booklet_Target::StartShow(engine::Sequence show) {
    // Finished runs are dropped at each start, which keeps the list from growing as a page is
    // found again and again.
    std::erase_if(showRuns_, [](const engine::SequenceHandle& run) { return run.done(); });
    DirectorCoroutine = StartSequence(std::move(show));
    // DirectorCoroutine holds just the newest show; the list also reaches older runs that are
    // still going, so StopShow can end them all.
    showRuns_.push_back(DirectorCoroutine);
}

void AR_Booklet_Target::StartFlight(engine::Sequence flight) {
    // Flights stay out of showRuns_, so StopShow leaves them alone; ShutdownARTarget and
    // PutBackThrownProp stop them explicitly.
    std::erase_if(flights_, [](const engine::SequenceHandle& run) { return run.done(); });
    flights_.push_back(StartSequence(std::move(flight)));
}

void AR_Booklet_Target::StopShow() {
    for (const engine::SequenceHandle& run : showRuns_)
        StopSequence(run);
    showRuns_.clear();
    // Covers a handle that is not in the list. The reset below then makes ShutdownARTarget return
    // early until another show starts.
    if (DirectorCoroutine) StopSequence(DirectorCoroutine);
    DirectorCoroutine.reset();
}

void AR_Booklet_Target::ShutdownARTarget() {
    // The handle stays set after a show ended by itself, so a finished show is shut down too.
    if (!DirectorCoroutine) return;
    StopShow();
    // A flight left running would carry its prop off again after the reset below and offer this
    // page's VR button over the page that took over.
    for (const engine::SequenceHandle& flight : flights_)
        StopSequence(flight);
    flights_.clear();
    RaiseUIEvent(UIEventTrigger::ClearUIScreen);
    if (UIScreen_Manager* manager = uiManager()) manager->BlackOutBackground(false, false, 0.5f);
    StopChannel(AudioAmbient.get());
    StopChannel(AudioFX.get());
    StopChannel(SelkaAR_VO.get());
    // Done after the shows and flights are stopped, so none of them can move or show a prop again
    // once it has been reset.
    ResetProps();
}

void AR_Booklet_Target::PutBackThrownProp() {
    // Other pages leave both pointers null and return at the test below.
    engine::SceneObject* prop = nullptr;
    engine::SceneObject* holder = nullptr;
    if (curARScene == AR_Target::ZV4_FoodFight) {
        prop = GromCake.get();
        holder = GromProp2.get();
    } else if (curARScene == AR_Target::ZV4_VolleyballBook) {
        prop = arMonsterVolleyballData.Volleyball.get();
        holder = arMonsterVolleyballData.VolleyballAttachBone.get();
    }
    // Still in hand: a run that has not thrown yet goes on alongside the new one.
    if (!prop || !holder || prop->parent() == holder) return;
    // A flight still under way would carry the prop off again.
    for (const engine::SequenceHandle& flight : flights_)
        StopSequence(flight);
    flights_.clear();
    // From here on the prop has left its holder, which is how a throw is recognised.
    ReturnTo(prop, holder);
    if (curARScene == AR_Target::ZV4_FoodFight) {
        // ReturnTo resets the prop itself but not its children, so the first child's rotation is
        // cleared separately, if there is one.
        if (prop->childCount() > 0)
            prop->child(0)->transform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    } else if (UIScreen_Manager* manager = uiManager()) {
        // Just the volleyball page gets here, as pages without a prop have already returned.
        manager->BlackOutBackground(false, false, 0.5f);
    }
}

void AR_Booklet_Target::ResetProps() {
    // Undoes what belongs to this page alone; ShutdownARTarget has already dealt with the shared
    // sound groups and the screen. Pages without a case, such as the dolphin page, need no reset
    // here.
    switch (curARScene) {
    case AR_Target::ZV4_Cover:
        Hide(DJStation.get());
        if (SelkaAnim)
            if (auto* source = SelkaAnim->GetComponent<engine::AudioSource>()) source->Stop();
        break;
    case AR_Target::ZV4_Ship:
        engine::Log::Info("Shutdown Ship AR");
        Hide(ShipARAnim.get());
        break;
    case AR_Target::ZV4_FoodFight:
        // Put back before it is hidden, so the cake is under its holder when it is next shown.
        ReturnTo(GromCake.get(), GromProp2.get());
        if (GromCake) {
            if (GromCake->childCount() > 0)
                GromCake->child(0)->transform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            Hide(GromCake.get());
        }
        Hide(GromAnim.get());
        break;
    case AR_Target::ZV4_Bramble:
        Hide(BrambleAnim.get());
        break;
    case AR_Target::ZV4_DJ:
        Hide(VornAR_DJ_Lights.get());
        // This group is taken from Vorn's own object, apart from the three that ShutdownARTarget
        // stops.
        if (VornAnim) StopChannel(VornAnim->GetComponent<PlayAudioSoundGroupOnAnimCall>());
        break;
    case AR_Target::ZV4_FireWorks:
        if (fireworksController) fireworksController->StopFireworksShow();
        break;
    case AR_Target::ZV4_CoverBook:
        // A stopped dance takes no more roses: taps meant for another page, or the tap that
        // restarts the show, must not throw one.
        isFireRoseReady = false;
        break;
    case AR_Target::ZV4_VolleyballBook:
        ReturnTo(arMonsterVolleyballData.Volleyball.get(),
                 arMonsterVolleyballData.VolleyballAttachBone.get());
        // Grom is switched on here, where the food fight hides its figure, so he is active when
        // the page starts again.
        if (arMonsterVolleyballData.GromAnim) arMonsterVolleyballData.GromAnim->sceneObject().SetActive(true);
        break;
    case AR_Target::ZV4_DJBook:
        Hide(VornAR_DJ_Lights.get());
        break;
    default:
        break;
    }
}

UIScreen_Manager* AR_Booklet_Target::uiManager() const {
    // Read through the director at each call, because the director finds its manager some time
    // after Start; until then this gives null.
    return arSceneDirector ? arSceneDirector->UIManager.get() : nullptr;
}

void AR_Booklet_Target::RaiseUIEvent(UIEventTrigger trigger) {
    // Without a manager the event is dropped, so a show can start before the UI is found.
    if (UIScreen_Manager* manager = uiManager()) manager->TriggerUIEvent(trigger);
}

REGISTER_TYPE(ARBookCoverData) {
    using R = ARBookCoverData;
    type.Field("VornAnim", &R::VornAnim);
    type.Field("RoseGround", &R::RoseGround);
    type.Field("RoseRHand", &R::RoseRHand);
    type.Field("RoseLHand", &R::RoseLHand);
    type.Field("RoseMouth", &R::RoseMouth);
    type.Field("MusicPlayer", &R::MusicPlayer);
    type.Field("SelkaAnim", &R::SelkaAnim);
    type.Field("VornBat", &R::VornBat);
    type.Field("SuitCaseBag", &R::SuitCaseBag);
    type.Field("SuitCaseBagHeld", &R::SuitCaseBagHeld);
    type.Field("SuitCaseBagDropped", &R::SuitCaseBagDropped);
}

REGISTER_TYPE(ARMonsterVolleyballData) {
    using R = ARMonsterVolleyballData;
    type.Field("GromAnim", &R::GromAnim);
    type.Field("VolleyballAnim", &R::VolleyballAnim);
    type.Field("Volleyball", &R::Volleyball);
    type.Field("VolleyballAttachBone", &R::VolleyballAttachBone);
    type.Field("WaterSplash", &R::WaterSplash);
}

REGISTER_TYPE(ARDolphinData) {
    using R = ARDolphinData;
    type.Field("Dolphin", &R::Dolphin);
    type.Field("DolphinPelvis", &R::DolphinPelvis);
    type.Field("Splash", &R::Splash);
}

REGISTER_TYPE(ARSelkaDJData) {
    using R = ARSelkaDJData;
    type.Field("Selka", &R::Selka);
    type.Field("SelkaHumanoid", &R::SelkaHumanoid);
    type.Field("Bat", &R::Bat);
    type.Field("DJLights", &R::DJLights);
}

REGISTER_TYPE(AR_Booklet_Target) {
    using T = AR_Booklet_Target;
    // The activities the pages' shows park in the director's NextSceneToLaod, which it loads.
    for (SceneName scene : {SceneName::ZV4_LetsGetCruising, SceneName::ZV4_SailAway, SceneName::ZV4_DJ,
                            SceneName::ZV4_FireWorks})
        LoadsSceneWithLoadingBar(type, scene);
    type.Field("curARScene", &T::curARScene);
    type.Field("arSceneDirector", &T::arSceneDirector);
    type.Field("meshcheck", &T::meshcheck);
    type.Property("istracking", [](const T& t) { return t.istracking(); });
    type.Field("currentlyRunning", &T::currentlyRunning);
    type.Field("FirstTime", &T::FirstTime);
    type.Field("FirstFrameVisible", &T::FirstFrameVisible);
    type.Field("canTap", &T::canTap);
    type.Field("FingerTapped", &T::FingerTapped);
    type.Field("FingerHeld", &T::FingerHeld);
    type.Field("ForceFingerTap", &T::ForceFingerTap);
    // Tells three states apart: "ended" is a show that ran out by itself and still has its handle,
    // so a shutdown still resets its props, while "null" means none was started or StopShow
    // cleared it.
    type.Property("DirectorCoroutine", [](const T& t) {
        return std::string(!t.DirectorCoroutine            ? "null"
                           : t.DirectorCoroutine.running() ? "running"
                                                           : "ended");
    });
    type.Field("isFireRoseReady", &T::isFireRoseReady);
    type.Field("fireworksController", &T::fireworksController);
    type.Field("IsFullBook", &T::IsFullBook);
    type.Field("arcam", &T::arcam);
    type.Field("SelkaAR_VO", &T::SelkaAR_VO);
    type.Field("AudioFX", &T::AudioFX);
    type.Field("AudioAmbient", &T::AudioAmbient);

    type.Field("SelkaAnim", &T::SelkaAnim);
    type.Field("SelkaCenter", &T::SelkaCenter);
    type.Field("SelkaLeftHand", &T::SelkaLeftHand);
    type.Field("SelkaCellPhone", &T::SelkaCellPhone);
    type.Field("VRGoggles", &T::VRGoggles);
    type.Field("DJStation", &T::DJStation);
    type.Field("Frisbee", &T::Frisbee);
    type.Field("VornBatSprite", &T::VornBatSprite);
    type.Field("GromGO", &T::GromGO);
    type.Field("GromAnim", &T::GromAnim);
    type.Field("GromProp2", &T::GromProp2);
    type.Field("GromCake", &T::GromCake);
    type.Field("VornAnim", &T::VornAnim);
    type.Field("VornCenter", &T::VornCenter);
    type.Field("VornBatSprite4DJ", &T::VornBatSprite4DJ);
    type.Field("VornAR_DJ_Lights", &T::VornAR_DJ_Lights);
    type.Field("BrambleAnim", &T::BrambleAnim);
    type.Field("ShipARAnim", &T::ShipARAnim);
    type.Field("SmokePuffPrefab", &T::SmokePuffPrefab);
    type.Field("ScalePopCurve", &T::ScalePopCurve);

    type.Field("arBookCoverData", &T::arBookCoverData);
    type.Field("arMonsterVolleyballData", &T::arMonsterVolleyballData);
    type.Field("arDolphinData", &T::arDolphinData);
    type.Field("arSelkaDJData", &T::arSelkaDJData);
    type.Field("Rose_Physics_Floor", &T::Rose_Physics_Floor);
    type.Field("Rose_Physics_Prefab", &T::Rose_Physics_Prefab);
    type.Field("maxNumRoses", &T::maxNumRoses);
    type.Field("firedRoses", &T::firedRoses);

    type.Operation("ShutdownARTarget", &T::ShutdownARTarget);
    type.Operation("GromThrowCakeAnimAction", &T::GromThrowCakeAnimAction);
    type.Operation("StartFlyVolleyBallToCamera", &T::StartFlyVolleyBallToCamera);
    type.Operation("FireRose", &T::FireRose);
    type.Operation("RemoveAllRoses", &T::RemoveAllRoses);
}
