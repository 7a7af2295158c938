#pragma once
// The Animator component and the animation step. An animator runs one controller (the file
// format is at the top of AnimatorController.h): per layer a current state with its normalised
// time, at most one transition towards a next state, the controller's parameters, animation
// events and the look-at pass.
//
// Each frame (step 6, after the tweens) the AnimationSystem steps every enabled animator on an
// active object by Time::deltaTime() x speed (x each state's speed): state times advance and
// transitions are checked (none interrupts another), layer by layer; then the events the states
// passed are called, then behaviours of the object get OnAnimatorIK(layer) for each layer with
// the look-at pass.
//
// States that play clips (AnimationClip.h) pose the parts their clips name, each frame from the
// parts' rest poses: the current and next states of a transition blend by its progress, layers
// over the base layer by their weights; then the look-at pass turns body, neck and head. Nothing
// carries over from one frame's pose to the next. A part's rest pose is its local pose when the
// animator first poses it; whatever other code sets on it later becomes its rest pose.
//
// Normalised time counts passes: 2.25 is a quarter into the third loop; a one-shot state keeps
// counting past 1 while it holds its last pose. Negative speeds run time back to 0 and fire no
// events. Points in time (events, exit times, the end of a transition) are met 10 us early
// at most, so frame times in single precision do not push them a frame late. The state stays as
// it is while the animator is disabled or its object inactive.
//
// Bad requests (an unknown state, layer or parameter, a parameter of another type, an event
// without a receiver) log one warning per animator and request, and change nothing.

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/World.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The look-at weights as the last SetLookAtWeight gave them.
struct LookAtWeight {
    float weight = 0.0f; // 0: no look-at
    float body = 0.0f;
    float head = 1.0f;
    float eyes = 0.0f;
    float clamp = 0.5f;
};

class AnimationSystem;
struct AnimationClip;

class Animator final : public Behaviour {
public:
    // Scene fields. Setting controller directly is fine: the animator restarts from the
    // controller's defaults the next time it is used.
    AnimatorControllerRef controller;
    float speed = 1.0f;
    // The bones the look-at turns, as paths below the object; empty: the first descendants named
    // "Head", "Neck" and "Spine". A figure without a head bone does not look.
    std::string headBone, neckBone, bodyBone;
    // Where the head looks at rest, in the head bone's own space (figures facing -Z say so).
    glm::vec3 lookAtForward{0.0f, 0.0f, 1.0f};
    // How fast the look-at follows its goal, per second (the share of the way closed in 1/rate s).
    float lookAtResponsiveness = 8.0f;

    // Restarts every layer in its default state at time 0, parameters at their defaults; the
    // parts the old controller posed go back to their rest poses and are let go.
    void SetController(AnimatorControllerRef newController);

    // Parameters. An unknown name, or one of another type, is ignored (and reads as false or
    // 0). GetBool also reads triggers.
    void SetBool(std::string_view name, bool value);
    void SetInteger(std::string_view name, int value);
    void SetFloat(std::string_view name, float value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetBool(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    float GetFloat(std::string_view name) const;

    // State changes take effect at once. layer -1 is the first layer that holds the state. An
    // unknown state (or layer) leaves the layer as it is.
    void Play(std::string_view state, int layer = -1, float normalizedTime = 0.0f);
    // Blends into the state over a fraction of the current state's length. A transition under
    // way completes at once first; one already headed for the same state goes on unchanged.
    void CrossFade(std::string_view state, float normalizedDuration, int layer = -1,
                   float normalizedTime = 0.0f);
    void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1,
                              float normalizedTime = 0.0f);

    // The current state is a transition's source until the transition completes.
    const std::string& GetCurrentStateName(int layer) const; // empty without a controller
    float GetCurrentStateNormalizedTime(int layer) const;
    // state is a state's name, or "Layer.State".
    bool IsInState(int layer, std::string_view state) const;
    bool IsInTransition(int layer) const;
    const std::string& GetNextStateName(int layer) const; // empty outside a transition
    float GetNextStateNormalizedTime(int layer) const;
    float GetTransitionProgress(int layer) const; // 0..1; 0 outside a transition

    int layerCount() const;
    int GetLayerIndex(std::string_view layerName) const; // -1 when there is none
    // The base layer's weight is always 1; others take 0..1.
    void SetLayerWeight(int layer, float weight);
    float GetLayerWeight(int layer) const;

    // The look-at pass: behaviours call these from OnAnimatorIK. Each pass starts with the
    // weight at 0 (the position stays), so what reads back is what this frame's pass set. After
    // the pass the head turns towards the position by weight: body, neck and head share the turn
    // as body : head (the head's share split with the neck when there is one); the turn is
    // limited to 180 x (1 - clamp) degrees to the side and half that up or down, and eases
    // towards its goal at lookAtResponsiveness.
    void SetLookAtPosition(const glm::vec3& position) { lookAtPosition_ = position; }
    void SetLookAtWeight(float weight, float body = 0.0f, float head = 1.0f, float eyes = 0.0f,
                         float clamp = 0.5f) {
        lookAtWeight_ = {weight, body, head, eyes, clamp};
    }
    const glm::vec3& lookAtPosition() const { return lookAtPosition_; }
    const LookAtWeight& lookAtWeight() const { return lookAtWeight_; }
    // The look-at turn as last applied, degrees: to the side (positive right) and up.
    glm::vec2 lookAtTurn() const { return lookAtTurn_; }

    // "file: curve N (part property)" for each curve of the controller's clips whose part is not
    // under this object (what `storybook check` reports).
    std::vector<std::string> MissingClipParts() const;

    // Parts the clips of the current controller have posed so far, and the memory they hold.
    std::size_t animatedPartCount() const { return parts_.size(); }
    std::size_t poseMemoryBytes() const;

    // One animation step of deltaTime seconds (before speed): what the system does each frame.
    // Does nothing unless the animator is enabled on an active object.
    void Step(float deltaTime);

    // Bindings and animation events: Play on the first layer that holds the state, at time 0.
    void PlayByName(const std::string& state) { Play(state); }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimationSystem;

    struct StateRun {
        int state = -1;
        double time = 0.0; // normalised, counts passes
        // The span the last step covered, for events and exit times. A state just entered has
        // not stepped yet: its first span includes its start.
        double spanFrom = 0.0, spanTo = 0.0;
        bool spanIncludesStart = false;
        bool entered = true;
    };
    struct LayerRun {
        StateRun current, next;
        bool inTransition = false;
        float transitionElapsed = 0.0f, transitionDuration = 0.0f;
        float weight = 1.0f;
    };

    void Sync() const;
    void Restart() const;
    const LayerRun* RunOf(int layer) const;
    // Logs what once per animator (until the controller changes).
    void WarnOnce(const std::string& what) const;
    // orTrigger: triggers read as bools.
    int FindParameter(std::string_view name, AnimatorParameterType type, bool orTrigger = false) const;
    bool ResolveState(const char* operation, std::string_view state, int layer, int& layerOut, int& stateOut);
    void StartCrossFade(const char* operation, std::string_view state, float duration, bool fixed, int layer,
                        float normalizedTime);
    void Enter(LayerRun& run, int state, float seconds, float normalizedTime);
    void StepLayer(std::size_t layer, float deltaTime);
    void Advance(const AnimatorLayer& layer, StateRun& run, float deltaTime);
    void CheckTransitions(std::size_t layer);
    bool ConditionsHold(const AnimatorTransition& transition) const;
    // Enabled on an active object that is not being destroyed.
    bool Live() const;
    void CallEvents(const std::shared_ptr<const AnimatorController>& stepped);
    void RunLookAtPass();

    // The pose (AnimatorPose.cpp).
    struct AnimatedPart {
        Ref<SceneObject> object;
        std::uint32_t channels = 0; // ClipChannel bits any clip has driven
        glm::vec3 restPosition{0.0f}, restScale{1.0f};
        glm::quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec4 restColor{1.0f};
        bool posed = false; // the wrote values below hold what the animator last set
        glm::vec3 wrotePosition{0.0f}, wroteScale{1.0f};
        glm::quat wroteRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec4 wroteColor{1.0f};
    };
    struct ClipBinding {
        std::shared_ptr<const AnimationClip> clip; // held, so the address stays its own
        std::vector<int> parts;                    // per curve; -1 where the part does not exist
    };
    bool PosesParts() const;
    int PartOf(SceneObject* object);
    const ClipBinding& Bind(const AnimationClip& clip);
    void TakeRestPoses();
    void ApplyPose();
    void AddStatePose(const AnimatorState& state, double normalizedTime, float weight);
    void ApplyLookAt(float deltaTime);
    void RememberPose();
    void ReleaseParts();

    std::vector<AnimatedPart> parts_;
    std::vector<ClipBinding> bindings_;
    std::vector<float> pose_, layerPose_;   // deltas from rest, kClipChannelCount per part
    std::vector<std::uint8_t> layerMask_;   // channels the layer being added drives
    std::vector<float> activeWeight_;       // per part: the heaviest vote for its active flag
    std::vector<std::uint8_t> activeValue_; // and that vote
    int lookAtParts_[3] = {-1, -1, -1};     // body, neck, head
    bool lookAtBonesFound_ = false;         // looked up
    glm::vec2 lookAtTurn_{0.0f};

    // Built from controller the first time the animator is used after controller changed;
    // mutable so that the readers work on a freshly loaded animator too.
    mutable std::shared_ptr<const AnimatorController> built_;
    mutable std::vector<LayerRun> layers_;
    mutable std::vector<AnimatorParameterValue> parameters_;
    mutable std::vector<std::string> warned_;
    mutable bool hasClips_ = false; // some state of the controller plays a clip

    struct FiredEvent {
        const AnimatorEvent* event;
        const AnimatorState* state;
    };
    std::vector<FiredEvent> firedEvents_; // this step's, in order
    glm::vec3 lookAtPosition_{0.0f};
    LookAtWeight lookAtWeight_;
    AnimationSystem* system_ = nullptr; // the one it is registered with while enabled
    std::size_t systemSlot_ = 0;
};

// Steps the enabled animators of active objects in the animation phase of the frame.
class AnimationSystem final : public WorldSystem {
public:
    void OnAnimationStep() override;
    std::size_t animatorCount() const;

private:
    friend class Animator;
    void Add(Animator& animator);
    void Remove(Animator& animator);
    void Compact();

    std::vector<Animator*> animators_; // registration order; null where one left mid-step
    bool hasGaps_ = false;
};

} // namespace engine
