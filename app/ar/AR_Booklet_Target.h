#pragma once
// The director of one printed target: turns its tracking into found/lost, reports it to the
// scene director, starts the target's show by the target's start rule, reads taps for the shows
// and resets the target's props when another target takes over.
//
// Shows: app/ar/AR_Booklet_Target_Shows.cpp (booklet) and AR_Booklet_Target_FullBookShows.cpp (full book)

#include "app/ar/AR_Target.h"
#include "app/ui/UIEventTrigger.h"

#include "engine/core/Component.h"
#include "engine/math/AnimationCurve.h"
#include "engine/scene/Template.h"

#include <glm/glm.hpp>

#include <vector>

class ARSceneDirector;
class AR_Fireworks_Controller;
class CoverTracker;
class PlayAudioSoundGroupOnAnimCall;
class UIScreen_Manager;

namespace engine {
class Animator;
}

// The full-book cover: Vorn with his roses and suitcase.
class ARBookCoverData {
public:
    engine::Ref<engine::Animator> VornAnim;
    engine::Ref<engine::SceneObject> RoseGround;
    engine::Ref<engine::SceneObject> RoseRHand;
    engine::Ref<engine::SceneObject> RoseLHand;
    engine::Ref<engine::SceneObject> RoseMouth;
    engine::Ref<PlayAudioSoundGroupOnAnimCall> MusicPlayer;
    engine::Ref<engine::Animator> SelkaAnim;
    engine::Ref<engine::Animator> VornBat;
    engine::Ref<engine::SceneObject> SuitCaseBag;
    engine::Ref<engine::SceneObject> SuitCaseBagHeld;
    engine::Ref<engine::SceneObject> SuitCaseBagDropped;
};

// The full-book volleyball page: Grom and the ball he smashes into the camera.
class ARMonsterVolleyballData {
public:
    engine::Ref<engine::Animator> GromAnim;
    engine::Ref<engine::Animator> VolleyballAnim;
    engine::Ref<engine::SceneObject> Volleyball; // carries a sound group
    engine::Ref<engine::SceneObject> VolleyballAttachBone;
    engine::TemplateRef WaterSplash;
};

// The full-book dolphin page.
class ARDolphinData {
public:
    engine::Ref<engine::Animator> Dolphin;
    engine::Ref<engine::SceneObject> DolphinPelvis;
    engine::TemplateRef Splash;
};

// The full-book DJ page: Selka dancing.
class ARSelkaDJData {
public:
    engine::Ref<engine::Animator> Selka;
    engine::Ref<engine::Animator> SelkaHumanoid;
    engine::Ref<engine::Animator> Bat;
    engine::Ref<engine::SceneObject> DJLights;
};

class AR_Booklet_Target : public engine::Behaviour {
public:
    // --- Tracking and dispatch ---
    AR_Target curARScene = AR_Target::None;
    engine::Ref<ARSceneDirector> arSceneDirector;
    engine::Ref<CoverTracker> meshcheck;
    bool currentlyRunning = false;
    bool FirstTime = true;
    bool FirstFrameVisible = false;
    bool canTap = true;
    bool FingerTapped = false;
    bool FingerHeld = false;
    bool ForceFingerTap = false;
    engine::SequenceHandle DirectorCoroutine;
    bool isFireRoseReady = false;
    engine::Ref<AR_Fireworks_Controller> fireworksController;
    bool IsFullBook = true;
    engine::Ref<engine::SceneObject> arcam;
    engine::Ref<PlayAudioSoundGroupOnAnimCall> SelkaAR_VO;
    engine::Ref<PlayAudioSoundGroupOnAnimCall> AudioFX;
    engine::Ref<PlayAudioSoundGroupOnAnimCall> AudioAmbient;

    // --- Booklet props ---
    engine::Ref<engine::Animator> SelkaAnim; // its object also carries a sound group and an audio source
    engine::Ref<engine::SceneObject> SelkaCenter;
    engine::Ref<engine::SceneObject> SelkaLeftHand;
    engine::Ref<engine::SceneObject> SelkaCellPhone;
    engine::Ref<engine::SceneObject> VRGoggles;
    engine::Ref<engine::SceneObject> DJStation;
    engine::Ref<engine::Animator> Frisbee;
    engine::Ref<engine::Animator> VornBatSprite;
    engine::Ref<engine::SceneObject> GromGO;
    engine::Ref<engine::Animator> GromAnim; // its object carries a sound group
    engine::Ref<engine::SceneObject> GromProp2;
    engine::Ref<engine::SceneObject> GromCake; // its first child is the cake mesh
    engine::Ref<engine::Animator> VornAnim;    // its object carries a sound group
    engine::Ref<engine::SceneObject> VornCenter;
    engine::Ref<engine::Animator> VornBatSprite4DJ;
    engine::Ref<engine::Animator> VornAR_DJ_Lights;
    engine::Ref<engine::Animator> BrambleAnim; // its object carries a sound group and a HeadLookController
    engine::Ref<engine::Animator> ShipARAnim;  // its object carries a sound group
    engine::TemplateRef SmokePuffPrefab;
    engine::AnimationCurve ScalePopCurve;

    // --- Full-book props ---
    ARBookCoverData arBookCoverData;
    ARMonsterVolleyballData arMonsterVolleyballData;
    ARDolphinData arDolphinData;
    ARSelkaDJData arSelkaDJData;
    engine::Ref<engine::SceneObject> Rose_Physics_Floor;
    engine::TemplateRef Rose_Physics_Prefab;
    int maxNumRoses = 20;
    std::vector<engine::Ref<engine::SceneObject>> firedRoses; // oldest first

    bool istracking() const { return istracking_; }

    void Start() override;
    void Update() override;

    // Stops the show and resets this target's props; nothing at all if no show was ever started.
    void ShutdownARTarget();

    // The scene's UI manager, through the scene director; nullptr while there is none.
    UIScreen_Manager* uiManager() const;
    // Raises a UI event on the scene's UI manager; skipped while there is none.
    void RaiseUIEvent(UIEventTrigger trigger);

    // --- Shared show operations (booklet shows file) ---
    void SmokePuff(glm::vec3 pos, float scaleSize);
    void SmokePuff(glm::vec3 pos, glm::vec3 scaleSize);
    // One scale-pop at a time per target: a new one stops the running one.
    void ScalePop(engine::SceneObject* target, bool isShow, float animTime);

    // --- Entry points called from Grom's animation-event relay ---
    void GromThrowCakeAnimAction(engine::SceneObject* GOTarget); // booklet shows file
    void StartFlyVolleyBallToCamera();                           // full-book shows file
    engine::Sequence FlyVolleyBallToCamera(engine::Ref<engine::SceneObject> ThrowTarget);

    // Called by the full-book cover's start rule on each tap while isFireRoseReady.
    void FireRose();
    void RemoveAllRoses();

    // --- Booklet shows ---
    engine::Sequence ShowSelka();     // ZV4_Cover
    engine::Sequence ShowShip();      // ZV4_Ship
    engine::Sequence FoodFight();     // ZV4_FoodFight
    engine::Sequence ShowBramble();   // ZV4_Bramble
    engine::Sequence ShowVornDJ();    // ZV4_DJ
    engine::Sequence ShowFireworks(); // ZV4_FireWorks
    engine::Sequence TapHintAfterHandOver();

    // --- Full-book shows ---
    engine::Sequence ShowVornBookCover(); // ZV4_CoverBook
    engine::Sequence MonsterVolleyball(); // ZV4_VolleyballBook
    engine::Sequence DolphinJumping();    // ZV4_DolphinBook
    engine::Sequence ShowSelkaDJ();       // ZV4_DJBook

private:
    // Tracking and dispatch (AR_Booklet_Target.cpp).
    void ReadTaps();
    void RunStartRule();
    // Starts a show and keeps its handle in DirectorCoroutine.
    void StartShow(engine::Sequence show);
    void StartFlight(engine::Sequence flight);
    // A food-fight or volleyball page found again after its throw starts from the prop in hand,
    // as a hand-over's reset leaves it.
    void PutBackThrownProp();
    // Stops every run of this target's show (a found rule may have started several) and forgets
    // the handle.
    void StopShow();
    void ResetProps();

    // Show steps (booklet shows file); each skips an empty reference.
    static void SetShown(const engine::Ref<engine::SceneObject>& object, bool shown);
    static void SetShown(const engine::Ref<engine::Animator>& animator, bool shown);
    static void PlayState(const engine::Ref<engine::Animator>& animator, const char* state);
    static void CrossFadeTo(const engine::Ref<engine::Animator>& animator, const char* state, float seconds);
    static void SetAnimatorBool(const engine::Ref<engine::Animator>& animator, const char* name, bool value);
    static void PlayEntry(const engine::Ref<PlayAudioSoundGroupOnAnimCall>& group, int entry);
    static void PlayEntry(const engine::Ref<PlayAudioSoundGroupOnAnimCall>& group, int entry, bool looping);
    // The sound group on a prop's object.
    static engine::Ref<PlayAudioSoundGroupOnAnimCall>
    SoundGroupOn(const engine::Ref<engine::Animator>& animator);
    static engine::Ref<PlayAudioSoundGroupOnAnimCall>
    SoundGroupOn(const engine::Ref<engine::SceneObject>& object);

    // Booklet shows file.
    engine::Sequence ScalePopSequence(engine::Ref<engine::SceneObject> target, bool isShow, float animTime);
    engine::Sequence FlyCakeToCamera(engine::Ref<engine::SceneObject> GOTarget);

    bool istracking_ = false;
    std::vector<engine::SequenceHandle> showRuns_;
    // The cake and ball flights its show set off, which a shut-down ends with it.
    std::vector<engine::SequenceHandle> flights_;
    engine::SequenceHandle scalePopCoroutine_;
};
