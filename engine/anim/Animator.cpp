#include "engine/anim/Animator.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// The name getters return a reference, so the answer for a missing layer must outlive the call.
const std::string& NoName() {
    static const std::string empty;
    return empty;
}

// A very short looping state under a large step would otherwise fire without bound.
constexpr double kMaxPassesPerStep = 1000.0;

// Seconds by which a point in time may be met early: frame times are single precision, and 30
// frames of 1/60 s must reach 0.5 s.
constexpr double kTimeEpsilon = 1e-5;

// The same margin in a state's normalised time.
double NormalisedEpsilon(const AnimatorState& state) {
    // Normalised time counts lengths of the state, so the margin grows as the state gets shorter:
    // at a length of 0.5 s it is 2e-5. The length must not be zero.
    return kTimeEpsilon / static_cast<double>(state.length);
}

} // namespace

// ---- controller and run-time state

void Animator::SetController(AnimatorControllerRef newController) {
    controller = std::move(newController);
    Restart();
    ReleaseParts();
}

// The controller is also registered as a plain field, so it can change without SetController.
// Comparing it with built_ catches that at the next use, and as getters need this too, the rebuild
// is const.
void Animator::Sync() const {
    if (built_ != controller.shared()) Restart();
}

void Animator::Restart() const {
    built_ = controller.shared();
    hasClips_ = false;
    layers_.clear();
    parameters_.clear();
    warned_.clear();
    if (!built_) return;
    hasClips_ = false;
    for (const AnimatorLayer& layer : built_->layers) {
        for (const AnimatorState& state : layer.states)
            hasClips_ = hasClips_ || state.clip != nullptr;
        LayerRun run;
        run.current.state = layer.defaultState;
        run.weight = layer.weight;
        layers_.push_back(run);
    }
    for (const AnimatorParameter& p : built_->parameters)
        parameters_.push_back(p.defaultValue);
}

// A non-null result also proves that built_ is set and that the layer indexes its list, which the
// getters rely on. The pointer goes into layers_, so it does not survive a Restart.
const Animator::LayerRun* Animator::RunOf(int layer) const {
    Sync();
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return nullptr;
    return &layers_[static_cast<std::size_t>(layer)];
}

// Messages are told apart by their whole text and remembered until the next Restart, so a call
// repeated every frame logs once.
void Animator::WarnOnce(const std::string& what) const {
    if (std::find(warned_.begin(), warned_.end(), what) != warned_.end()) return;
    warned_.push_back(what);
    std::string where = "Animator on '" + sceneObject().path() + "'";
    if (built_) where += " (controller '" + built_->name + "')";
    Log::Warning(where + ": " + what);
}

// ---- parameters

int Animator::FindParameter(std::string_view name, AnimatorParameterType type, bool orTrigger) const {
    // Returns an index good for both built_->parameters and parameters_, or -1 after a warning.
    // orTrigger lets a trigger pass where another type is asked for; GetBool uses it to read
    // whether a trigger is still waiting.
    Sync();
    const int index = built_ ? built_->FindParameter(name) : -1;
    if (index < 0) {
        WarnOnce("no parameter '" + std::string(name) + "'");
        return -1;
    }
    const AnimatorParameterType actual = built_->parameters[static_cast<std::size_t>(index)].type;
    if (actual != type && !(orTrigger && actual == AnimatorParameterType::Trigger)) {
        WarnOnce("parameter '" + std::string(name) + "' is of type " + ParameterTypeName(actual) + ", not " +
                 ParameterTypeName(type));
        return -1;
    }
    return index;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (int i = FindParameter(name, AnimatorParameterType::Bool); i >= 0)
        parameters_[static_cast<std::size_t>(i)].b = value;
}

void Animator::SetInteger(std::string_view name, int value) {
    if (int i = FindParameter(name, AnimatorParameterType::Int); i >= 0)
        parameters_[static_cast<std::size_t>(i)].i = value;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (int i = FindParameter(name, AnimatorParameterType::Float); i >= 0)
        parameters_[static_cast<std::size_t>(i)].f = value;
}

// The trigger stays set across steps until a transition that names it fires or ResetTrigger clears
// it.
void Animator::SetTrigger(std::string_view name) {
    if (int i = FindParameter(name, AnimatorParameterType::Trigger); i >= 0)
        parameters_[static_cast<std::size_t>(i)].b = true;
}

void Animator::ResetTrigger(std::string_view name) {
    if (int i = FindParameter(name, AnimatorParameterType::Trigger); i >= 0)
        parameters_[static_cast<std::size_t>(i)].b = false;
}

bool Animator::GetBool(std::string_view name) const {
    int i = FindParameter(name, AnimatorParameterType::Bool, true);
    return i >= 0 && parameters_[static_cast<std::size_t>(i)].b;
}

int Animator::GetInteger(std::string_view name) const {
    int i = FindParameter(name, AnimatorParameterType::Int);
    return i >= 0 ? parameters_[static_cast<std::size_t>(i)].i : 0;
}

float Animator::GetFloat(std::string_view name) const {
    int i = FindParameter(name, AnimatorParameterType::Float);
    return i >= 0 ? parameters_[static_cast<std::size_t>(i)].f : 0.0f;
}

// ---- state changes

bool Animator::ResolveState(const char* operation, std::string_view state, int layer, int& layerOut,
                            int& stateOut) {
    Sync();
    // Appended rather than concatenated: GCC 12 warns falsely (-Wrestrict) on "'" + string.
    std::string quoted(1, '\'');
    quoted.append(state).push_back('\'');
    auto fail = [&](const std::string& what) {
        WarnOnce(std::string(operation) + ": " + what);
        return false;
    };
    if (!built_) return fail("no controller to play state " + quoted);
    const int count = static_cast<int>(built_->layers.size());
    if (layer < -1 || layer >= count)
        return fail("no layer " + std::to_string(layer) + " for state " + quoted);
    // Layer -1 searches from layer 0 upwards and the first layer with a state of that name wins.
    // The outputs are written only on success.
    const int first = layer < 0 ? 0 : layer;
    const int last = layer < 0 ? count - 1 : layer;
    for (int l = first; l <= last; ++l) {
        if (int s = built_->layers[static_cast<std::size_t>(l)].FindState(state); s >= 0) {
            layerOut = l;
            stateOut = s;
            return true;
        }
    }
    if (layer < 0) return fail("no state " + quoted);
    return fail("no state " + quoted + " on layer " + std::to_string(layer) + " ('" +
                built_->layers[static_cast<std::size_t>(layer)].name + "')");
}

// Puts a state on the layer, as the target of a fade or at once. The span starts empty at the
// entry time and is filled by the next Advance.
void Animator::Enter(LayerRun& run, int state, float seconds, float normalizedTime) {
    StateRun entered;
    entered.state = state;
    entered.time = std::max(0.0f, normalizedTime); // NaN reads as 0 too
    entered.spanFrom = entered.spanTo = entered.time;
    // Zero, negative and NaN durations all cut straight to the state and drop a fade under way.
    // inTransition therefore implies a positive duration, which GetTransitionProgress divides by.
    if (seconds > 0.0f) {
        run.next = entered;
        run.inTransition = true;
        run.transitionElapsed = 0.0f;
        run.transitionDuration = seconds;
    } else {
        run.current = entered;
        run.inTransition = false;
    }
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    int l = 0, s = 0;
    if (!ResolveState("Play", state, layer, l, s)) return;
    // A duration of zero makes this a cut, so playing the state that is already current starts it
    // again.
    Enter(layers_[static_cast<std::size_t>(l)], s, 0.0f, normalizedTime);
}

void Animator::StartCrossFade(const char* operation, std::string_view state, float duration, bool fixed,
                              int layer, float normalizedTime) {
    int l = 0, s = 0;
    if (!ResolveState(operation, state, layer, l, s)) return;
    LayerRun& run = layers_[static_cast<std::size_t>(l)];
    // A layer blends two states at most. Asking again for the state being faded to leaves that
    // fade alone; asking for another ends the fade early, and its target becomes the state the new
    // one starts from.
    if (run.inTransition) {
        if (run.next.state == s) return;
        run.current = run.next;
        run.inTransition = false;
    }
    const AnimatorLayer& layerData = built_->layers[static_cast<std::size_t>(l)];
    // Read after the step above, since a normalised duration is a share of the state being left:
    // 0.25 of a 2 s state fades for 0.5 s.
    const float length = layerData.states[static_cast<std::size_t>(run.current.state)].length;
    Enter(run, s, fixed ? duration : duration * length, normalizedTime);
}

void Animator::CrossFade(std::string_view state, float normalizedDuration, int layer, float normalizedTime) {
    StartCrossFade("CrossFade", state, normalizedDuration, false, layer, normalizedTime);
}

void Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer, float normalizedTime) {
    StartCrossFade("CrossFadeInFixedTime", state, seconds, true, layer, normalizedTime);
}

// ---- reading the state

const std::string& Animator::GetCurrentStateName(int layer) const {
    const LayerRun* run = RunOf(layer);
    if (!run) return NoName();
    return built_->layers[static_cast<std::size_t>(layer)]
        .states[static_cast<std::size_t>(run->current.state)]
        .name;
}

float Animator::GetCurrentStateNormalizedTime(int layer) const {
    const LayerRun* run = RunOf(layer);
    // The time is not wrapped or held at 1: 2.25 means a quarter of the way through the third pass
    // of a looping state.
    return run ? static_cast<float>(run->current.time) : 0.0f;
}

bool Animator::IsInState(int layer, std::string_view state) const {
    if (!RunOf(layer)) return false;
    const std::string& name = GetCurrentStateName(layer);
    if (state == name) return true;
    // Also accepts the name qualified by its layer, compared piece by piece without building a
    // string. For layer "Base" and state "Run", "Base.Run" fits with 4 + 1 + 3 = 8 characters. The
    // length check comes first and keeps the index of the dot in range.
    const std::string& layerName = built_->layers[static_cast<std::size_t>(layer)].name;
    return state.size() == layerName.size() + 1 + name.size() && state.starts_with(layerName) &&
           state[layerName.size()] == '.' && state.ends_with(name);
}

bool Animator::IsInTransition(int layer) const {
    const LayerRun* run = RunOf(layer);
    return run && run->inTransition;
}

const std::string& Animator::GetNextStateName(int layer) const {
    const LayerRun* run = RunOf(layer);
    if (!run || !run->inTransition) return NoName();
    return built_->layers[static_cast<std::size_t>(layer)]
        .states[static_cast<std::size_t>(run->next.state)]
        .name;
}

float Animator::GetNextStateNormalizedTime(int layer) const {
    const LayerRun* run = RunOf(layer);
    return run && run->inTransition ? static_cast<float>(run->next.time) : 0.0f;
}

float Animator::GetTransitionProgress(int layer) const {
    const LayerRun* run = RunOf(layer);
    if (!run || !run->inTransition) return 0.0f;
    return std::min(1.0f, run->transitionElapsed / run->transitionDuration);
}

int Animator::layerCount() const {
    Sync();
    return static_cast<int>(layers_.size());
}

int Animator::GetLayerIndex(std::string_view layerName) const {
    Sync();
    if (!built_) return -1;
    for (std::size_t i = 0; i < built_->layers.size(); ++i)
        if (built_->layers[i].name == layerName) return static_cast<int>(i);
    return -1;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (!RunOf(layer)) {
        WarnOnce("SetLayerWeight: no layer " + std::to_string(layer));
        return;
    }
    // NaN is turned away here because clamp would let it through.
    if (layer == 0 || std::isnan(weight)) return; // the base layer always counts fully
    layers_[static_cast<std::size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

float Animator::GetLayerWeight(int layer) const {
    const LayerRun* run = RunOf(layer);
    return run ? run->weight : 0.0f;
}

// ---- stepping

void Animator::Advance(const AnimatorLayer& layer, StateRun& run, float deltaTime) {
    const AnimatorState& state = layer.states[static_cast<std::size_t>(run.state)];
    const double from = run.time;
    // At speed 1, a step of 0.5 s in a 2 s state adds 0.25. Running backwards stops at 0.
    const double to = std::max(0.0, from + static_cast<double>(deltaTime) * state.speed / state.length);
    // Only the first step after entry counts a point lying exactly on its start. Later spans leave
    // their start out, as the span before already covered it.
    const bool includesStart = run.entered;
    run.time = to;
    run.spanFrom = from;
    run.spanTo = to;
    run.spanIncludesStart = includesStart;
    run.entered = false;
    // A backward step still records its span and time, but fires no events.
    if (state.events.empty() || to < from) return;

    // Each span covers (from, to] shifted by the margin, so consecutive spans meet exactly.
    const double eps = NormalisedEpsilon(state);
    auto inSpan = [&](double t) {
        // With a length of 1 s, a step ending at 0.5 already fires an event at 0.500001; the next
        // step asks for more than 0.50001, so the event does not fire twice.
        return (includesStart ? t >= from - eps : t > from + eps) && t <= to + eps;
    };
    // Time runs on past 1 without wrapping, so each event is met once on the way forward.
    if (!state.loop) {
        for (const AnimatorEvent& e : state.events)
            if (inSpan(e.time)) firedEvents_.push_back({&e, &state});
        return;
    }
    // Pass n holds the points n + time; an event at 1 belongs to the pass that ends there.
    const double firstPass = std::max(0.0, std::floor(from) - 1.0);
    // From 1.9 to 2.1 the passes tried are 0, 1 and 2. An event at 1 is found in pass 1 and one at
    // 0.05 in pass 2, at 2.05. Within a pass events fire in list order.
    const double lastPass = std::min(std::floor(to + eps), firstPass + kMaxPassesPerStep);
    for (double pass = firstPass; pass <= lastPass; pass += 1.0)
        for (const AnimatorEvent& e : state.events)
            if (inSpan(pass + e.time)) firedEvents_.push_back({&e, &state});
}

// All conditions must hold, and a transition without any passes. Triggers are only read here, so a
// transition that fails leaves them set for others.
bool Animator::ConditionsHold(const AnimatorTransition& transition) const {
    for (const AnimatorCondition& c : transition.conditions) {
        const auto index = static_cast<std::size_t>(c.parameter);
        const AnimatorParameterValue& v = parameters_[index];
        // Picks which member of the value and which threshold the four numeric modes compare.
        // Float equality is exact.
        const bool isInt = built_->parameters[index].type == AnimatorParameterType::Int;
        bool holds = false;
        switch (c.mode) {
        case AnimatorConditionMode::True:
        case AnimatorConditionMode::Trigger:
            holds = v.b;
            break;
        case AnimatorConditionMode::False:
            holds = !v.b;
            break;
        case AnimatorConditionMode::Greater:
            holds = isInt ? v.i > c.intThreshold : v.f > c.threshold;
            break;
        case AnimatorConditionMode::Less:
            holds = isInt ? v.i < c.intThreshold : v.f < c.threshold;
            break;
        case AnimatorConditionMode::Equals:
            holds = isInt ? v.i == c.intThreshold : v.f == c.threshold;
            break;
        case AnimatorConditionMode::NotEqual:
            holds = isInt ? v.i != c.intThreshold : v.f != c.threshold;
            break;
        }
        if (!holds) return false;
    }
    return true;
}

// Takes at most one transition per step. Those from any state are tried before the current state's
// own, each in list order.
void Animator::CheckTransitions(std::size_t layerIndex) {
    const AnimatorLayer& layer = built_->layers[layerIndex];
    LayerRun& run = layers_[layerIndex];
    const StateRun& current = run.current;
    const AnimatorState& state = layer.states[static_cast<std::size_t>(current.state)];
    const double eps = NormalisedEpsilon(state);

    auto exitReached = [&](double exit) {
        // Without a loop the exit stays reached once passed, so the transition can still wait for
        // its conditions. In a loop it counts only in the step that crosses it; conditions that
        // come true later wait for the next pass.
        if (!state.loop) return current.spanTo + eps >= exit;
        // The first point exit + n (n >= 0) the span can hold; the span met it if it holds it.
        const double from = current.spanFrom + (current.spanIncludesStart ? -eps : eps);
        // For exit 0.75 and a span from 1.6 to 1.8, leaving the margin aside, ceil(0.85) gives 1
        // and the point 1.75 is met. From 1.8 to 1.9 it gives 2, and 2.75 is still ahead. An exit
        // above 1 is first met in a later pass.
        double point = std::max(0.0, std::ceil(from - exit)) + exit;
        // When the point falls on an excluded start, the previous step has met it already.
        if (!current.spanIncludesStart && point <= from) point += 1.0;
        return point <= current.spanTo + eps;
    };
    auto fire = [&](int index, bool fromAnyState) {
        const AnimatorTransition& t = layer.transitions[static_cast<std::size_t>(index)];
        // Without this a condition that stays true would restart its target state again and again.
        if (fromAnyState && t.to == current.state && !t.toSelf) return false;
        if (t.hasExitTime && !exitReached(t.exitTime)) return false;
        if (!ConditionsHold(t)) return false;
        // Spent only once the whole transition is certain. Parameters are shared by the layers,
        // which step in index order, so a trigger used on one layer is gone for those after it.
        for (const AnimatorCondition& c : t.conditions)
            if (c.mode == AnimatorConditionMode::Trigger)
                parameters_[static_cast<std::size_t>(c.parameter)].b = false;
        // A cut overwrites run.current, which `current` refers to, so the loops below must return
        // as soon as one fires.
        Enter(run, t.to, t.fixedDuration ? t.duration : t.duration * state.length, t.offset);
        return true;
    };
    for (int index : layer.anyStateTransitions)
        if (fire(index, true)) return;
    for (int index : layer.stateTransitions[static_cast<std::size_t>(current.state)])
        if (fire(index, false)) return;
}

void Animator::StepLayer(std::size_t layerIndex, float deltaTime) {
    const AnimatorLayer& layer = built_->layers[layerIndex];
    LayerRun& run = layers_[layerIndex];
    Advance(layer, run.current, deltaTime);
    // Transitions are checked only outside a fade, right after Advance has set the span they are
    // tested against. A state entered here first moves in the next step.
    if (!run.inTransition) {
        CheckTransitions(layerIndex);
        return;
    }
    // Both sides of a fade keep playing, and both can fire events.
    Advance(layer, run.next, deltaTime);
    // The absolute value lets a fade finish when the animator runs backwards; at speed 0 it stands
    // still.
    run.transitionElapsed += std::abs(deltaTime);
    if (run.transitionElapsed + kTimeEpsilon >= run.transitionDuration) {
        // The target keeps the time it gained while fading in. Its own transitions are first
        // checked in the next step, so a looping state's exit time passed during the fade waits
        // for another pass.
        run.current = run.next;
        run.inTransition = false;
    }
}

// A destroy request on any ancestor counts as well, hence the walk up to the root.
bool Animator::Live() const {
    if (destroyRequested() || !isActiveAndEnabled()) return false;
    for (const SceneObject* o = &sceneObject(); o; o = o->parent())
        if (o->destroyRequested()) return false;
    return true;
}

void Animator::CallEvents(const std::shared_ptr<const AnimatorController>& stepped) {
    std::vector<FiredEvent> events;
    // A receiver may step this animator again, which clears and refills firedEvents_, so the loop
    // runs over a list of its own.
    events.swap(firedEvents_);
    Ref<Animator> self(this);
    SceneObject& object = sceneObject();
    for (const FiredEvent& fired : events) {
        // An event may destroy, disable or deactivate the animator or change its controller:
        // the rest of the step's events then lapse.
        if (!self || !Live() || controller.shared() != stepped) return;
        if (!InvokeOnObject(object, fired.event->operation, fired.event->argument))
            WarnOnce("event '" + fired.event->operation + "' at " + math::ToText(fired.event->time) +
                     " of state '" + fired.state->name + "' has no receiver");
    }
    events.clear();
    if (self && firedEvents_.empty()) firedEvents_.swap(events); // keeps the buffer for the next step
}

void Animator::RunLookAtPass() {
    // Hooks have to set the weight again in each step; otherwise the look-at falls back to its
    // default.
    lookAtWeight_ = {};
    // Hooks may change the controller, add components or switch things off: nothing is held
    // across a call but the object, which outlives the frame.
    const std::shared_ptr<const AnimatorController> passed = built_;
    Ref<Animator> self(this);
    SceneObject& object = sceneObject();
    for (std::size_t l = 0; l < passed->layers.size(); ++l) {
        if (!passed->layers[l].ikPass) continue;
        // Goes by index and reads the size afresh each time, since a hook that adds components
        // could invalidate iterators.
        for (std::size_t i = 0; i < object.components().size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(object.components()[i].get());
            if (!b || b == this || b->destroyRequested() || !b->isActiveAndEnabled()) continue;
            b->OnAnimatorIK(static_cast<int>(l));
            if (!self || !Live()) return;
        }
    }
}

void Animator::Step(float deltaTime) {
    if (!Live()) return;
    Sync();
    if (!built_) return;
    const float scaled = deltaTime * speed;
    firedEvents_.clear();
    for (std::size_t l = 0; l < layers_.size(); ++l)
        StepLayer(l, scaled);
    const bool poses = PosesParts();
    if (poses) ApplyPose();
    const bool lookAt = std::any_of(built_->layers.begin(), built_->layers.end(),
                                    [](const AnimatorLayer& l) { return l.ikPass; });
    if (firedEvents_.empty() && !lookAt) { // nothing calls out: the common case stays cheap
        if (poses) RememberPose();
        return;
    }

    // Events may change the controller; the events and states they were read from stay alive.
    const std::shared_ptr<const AnimatorController> stepped = built_;
    Ref<Animator> self(this);
    if (!firedEvents_.empty()) CallEvents(stepped);
    if (!self || !Live() || controller.shared() != stepped) return;
    if (lookAt) {
        RunLookAtPass();
        if (!self || !Live()) return;
        ApplyLookAt(scaled);
    }
    if (!parts_.empty()) RememberPose();
}

// ---- the animation step

void Animator::OnEnable() {
    // Enabling again with the same controller carries on from where the animator stood.
    Sync();
    World::Current().System<AnimationSystem>().Add(*this);
}

void Animator::OnDisable() {
    if (system_) system_->Remove(*this);
}

// The list holds plain pointers, so an animator has to be removed before it is gone; OnDisable
// does that. The slot kept in the animator lets Remove find it without a search.
void AnimationSystem::Add(Animator& animator) {
    if (animator.system_) return;
    animator.system_ = this;
    animator.systemSlot_ = animators_.size();
    animators_.push_back(&animator);
}

// Leaves a null in the slot rather than erasing it, because this can run while OnAnimationStep
// goes through the list and erasing would shift animators not yet stepped.
void AnimationSystem::Remove(Animator& animator) {
    if (animator.system_ != this) return;
    if (animator.systemSlot_ < animators_.size() && animators_[animator.systemSlot_] == &animator)
        animators_[animator.systemSlot_] = nullptr;
    animator.system_ = nullptr;
    hasGaps_ = true;
}

// Moves entries and renumbers their slots, so it must run only before or after the stepping loop.
void AnimationSystem::Compact() {
    std::erase(animators_, nullptr);
    for (std::size_t i = 0; i < animators_.size(); ++i)
        animators_[i]->systemSlot_ = i;
    hasGaps_ = false;
}

std::size_t AnimationSystem::animatorCount() const {
    return static_cast<std::size_t>(
        std::count_if(animators_.begin(), animators_.end(), [](const Animator* a) { return a != nullptr; }));
}

void AnimationSystem::OnAnimationStep() {
    if (hasGaps_) Compact();
    const float deltaTime = Time::deltaTime();
    // Animators enabled during the step start with the next one.
    const std::size_t count = animators_.size();
    // The list can grow and reallocate inside Step, so each entry is fetched by index, and a null
    // marks one removed earlier in the loop.
    for (std::size_t i = 0; i < count; ++i)
        if (Animator* animator = animators_[i]) animator->Step(deltaTime);
    if (hasGaps_) Compact();
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::Animator, "Animator") {
    using engine::Animator;
    type.Field("controller", &Animator::controller);
    type.Field("speed", &Animator::speed);
    type.Field("headBone", &Animator::headBone);
    type.Field("neckBone", &Animator::neckBone);
    type.Field("bodyBone", &Animator::bodyBone);
    type.Field("lookAtForward", &Animator::lookAtForward);
    type.Field("lookAtResponsiveness", &Animator::lookAtResponsiveness);
    // Layer 0, for checks.
    type.Property("currentState", [](const Animator& a) { return a.GetCurrentStateName(0); });
    type.Property("nextState", [](const Animator& a) { return a.GetNextStateName(0); });
    type.Property("inTransition", [](const Animator& a) { return a.IsInTransition(0); });
    // What this frame's look-at pass set.
    type.Property("lookAtPosition", [](const Animator& a) { return a.lookAtPosition(); });
    type.Property("lookAtWeight", [](const Animator& a) { return a.lookAtWeight().weight; });
    type.Property("lookAtTurn", [](const Animator& a) { return a.lookAtTurn().x; }); // degrees to the side
    type.Operation("Play", &Animator::PlayByName);
    type.Operation("SetTrigger", &Animator::SetTrigger);
    type.Operation("ResetTrigger", &Animator::ResetTrigger);
}
