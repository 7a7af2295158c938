#include "engine/anim/Animator.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Registry.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

const std::string& NoName() {
    static const std::string empty;
    return empty;
}

// A very short looping state under a large step would otherwise fire without bound.
constexpr double kMaxPassesPerStep = 1000.0;


} // namespace

// ---- controller and run-time state

void Animator::SetController(AnimatorControllerRef newController) {
    controller = std::move(newController);
    Restart();
}

void Animator::Sync() const {
    if (built_ != controller.shared()) Restart();
}

void Animator::Restart() const {
    built_ = controller.shared();
    layers_.clear();
    parameters_.clear();
    warnedParameters_.clear();
    if (!built_) return;
    for (const AnimatorLayer& layer : built_->layers) {
        LayerRun run;
        run.current.state = layer.defaultState;
        run.weight = layer.weight;
        layers_.push_back(run);
    }
    for (const AnimatorParameter& p : built_->parameters) parameters_.push_back(p.defaultValue);
}

const Animator::LayerRun* Animator::RunOf(int layer) const {
    Sync();
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return nullptr;
    return &layers_[static_cast<std::size_t>(layer)];
}

std::string Animator::ObjectName() const { return sceneObject().path(); }

// ---- parameters

void Animator::WarnParameter(std::string_view name, const std::string& what) const {
    if (std::find(warnedParameters_.begin(), warnedParameters_.end(), name) != warnedParameters_.end()) return;
    warnedParameters_.emplace_back(name);
    Log::Warning("Animator on '" + ObjectName() + "': " + what);
}

int Animator::FindParameter(std::string_view name, AnimatorParameterType type, bool orTrigger) const {
    Sync();
    const int index = built_ ? built_->FindParameter(name) : -1;
    if (index < 0) {
        WarnParameter(name, "no parameter '" + std::string(name) + "'");
        return -1;
    }
    const AnimatorParameterType actual = built_->parameters[static_cast<std::size_t>(index)].type;
    if (actual != type && !(orTrigger && actual == AnimatorParameterType::Trigger)) {
        WarnParameter(name, "parameter '" + std::string(name) + "' is a " + ParameterTypeName(actual) + ", not a " +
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
    auto fail = [&](const std::string& what) {
        Log::Warning("Animator on '" + ObjectName() + "': " + operation + ": " + what);
        return false;
    };
    const std::string quoted = "'" + std::string(state) + "'";
    if (!built_) return fail("no controller to play state " + quoted);
    const int count = static_cast<int>(built_->layers.size());
    if (layer < -1 || layer >= count) return fail("no layer " + std::to_string(layer) + " for state " + quoted);
    for (int l = layer < 0 ? 0 : layer; l < (layer < 0 ? count : layer + 1); ++l) {
        int s = built_->layers[static_cast<std::size_t>(l)].FindState(state);
        if (s >= 0) {
            layerOut = l;
            stateOut = s;
            return true;
        }
    }
    if (layer < 0) return fail("no state " + quoted);
    return fail("no state " + quoted + " on layer " + std::to_string(layer) + " ('" +
                built_->layers[static_cast<std::size_t>(layer)].name + "')");
}

void Animator::Enter(LayerRun& run, int state, float seconds, float normalizedTime) {
    StateRun entered;
    entered.state = state;
    entered.time = std::max(0.0f, normalizedTime);
    entered.spanFrom = entered.spanTo = entered.time;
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
    Enter(layers_[static_cast<std::size_t>(l)], s, 0.0f, normalizedTime);
}

void Animator::StartCrossFade(const char* operation, std::string_view state, float duration, bool fixed, int layer,
                              float normalizedTime) {
    int l = 0, s = 0;
    if (!ResolveState(operation, state, layer, l, s)) return;
    LayerRun& run = layers_[static_cast<std::size_t>(l)];
    if (run.inTransition) {
        if (run.next.state == s) return;
        run.current = run.next;
        run.inTransition = false;
    }
    const AnimatorState& from = built_->layers[static_cast<std::size_t>(l)].states[static_cast<std::size_t>(run.current.state)];
    Enter(run, s, fixed ? duration : duration * from.length, normalizedTime);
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
    return built_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(run->current.state)].name;
}

float Animator::GetCurrentStateNormalizedTime(int layer) const {
    const LayerRun* run = RunOf(layer);
    return run ? static_cast<float>(run->current.time) : 0.0f;
}

bool Animator::IsInState(int layer, std::string_view state) const {
    return RunOf(layer) && GetCurrentStateName(layer) == state;
}

bool Animator::IsInTransition(int layer) const {
    const LayerRun* run = RunOf(layer);
    return run && run->inTransition;
}

const std::string& Animator::GetNextStateName(int layer) const {
    const LayerRun* run = RunOf(layer);
    if (!run || !run->inTransition) return NoName();
    return built_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(run->next.state)].name;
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
        Log::Warning("Animator on '" + ObjectName() + "': SetLayerWeight: no layer " + std::to_string(layer));
        return;
    }
    if (layer == 0) return; // the base layer always counts fully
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
    const double to = std::max(0.0, from + static_cast<double>(deltaTime) * state.speed / state.length);
    const bool includesStart = run.entered;
    run.time = to;
    run.spanFrom = from;
    run.spanTo = to;
    run.spanIncludesStart = includesStart;
    run.entered = false;
    if (state.events.empty() || to < from) return;

    auto inSpan = [&](double t) { return (includesStart ? t >= from : t > from) && t <= to; };
    if (!state.loop) {
        for (const AnimatorEvent& e : state.events)
            if (inSpan(e.time)) firedEvents_.push_back(&e);
        return;
    }
    // Pass n holds the points n + time; an event at 1 belongs to the pass that ends there.
    const double firstPass = std::max(0.0, std::floor(from) - 1.0);
    const double lastPass = std::min(std::floor(to), firstPass + kMaxPassesPerStep);
    for (double pass = firstPass; pass <= lastPass; pass += 1.0)
        for (const AnimatorEvent& e : state.events)
            if (inSpan(pass + e.time)) firedEvents_.push_back(&e);
}

bool Animator::ConditionsHold(const AnimatorTransition& transition) const {
    for (const AnimatorCondition& c : transition.conditions) {
        const auto index = static_cast<std::size_t>(c.parameter);
        const AnimatorParameterValue& v = parameters_[index];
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

void Animator::CheckTransitions(std::size_t layerIndex) {
    const AnimatorLayer& layer = built_->layers[layerIndex];
    LayerRun& run = layers_[layerIndex];
    const StateRun& current = run.current;
    const AnimatorState& state = layer.states[static_cast<std::size_t>(current.state)];

    auto exitReached = [&](double exit) {
        if (!state.loop) return current.spanTo >= exit;
        // The first point exit + n (n >= 0) not before the span; the span met it if it holds it.
        double point = std::max(0.0, std::ceil(current.spanFrom - exit)) + exit;
        if (!current.spanIncludesStart && point <= current.spanFrom) point += 1.0;
        return point <= current.spanTo;
    };
    auto fire = [&](int index, bool fromAnyState) {
        const AnimatorTransition& t = layer.transitions[static_cast<std::size_t>(index)];
        if (fromAnyState && t.to == current.state && !t.toSelf) return false;
        if (t.hasExitTime && !exitReached(t.exitTime)) return false;
        if (!ConditionsHold(t)) return false;
        for (const AnimatorCondition& c : t.conditions)
            if (c.mode == AnimatorConditionMode::Trigger) parameters_[static_cast<std::size_t>(c.parameter)].b = false;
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
    if (!run.inTransition) {
        CheckTransitions(layerIndex);
        return;
    }
    Advance(layer, run.next, deltaTime);
    run.transitionElapsed += std::abs(deltaTime);
    if (run.transitionElapsed >= run.transitionDuration) {
        run.current = run.next;
        run.inTransition = false;
    }
}

void Animator::RunLookAtPass() {
    Ref<Animator> self(this);
    SceneObject& object = sceneObject();
    for (std::size_t l = 0; built_ && l < built_->layers.size(); ++l) {
        if (!built_->layers[l].ikPass) continue;
        // Index loop: a hook may add components.
        for (std::size_t i = 0; i < object.components().size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(object.components()[i].get());
            if (!b || b == this || b->destroyRequested() || !b->isActiveAndEnabled()) continue;
            b->OnAnimatorIK(static_cast<int>(l));
            if (!self || !object.activeInHierarchy()) return;
        }
    }
}

void Animator::Step(float deltaTime) {
    Sync();
    if (!built_) return;
    // Events may change the controller or the state; what they were read from stays alive.
    const std::shared_ptr<const AnimatorController> stepped = built_;
    const float scaled = deltaTime * speed;
    firedEvents_.clear();
    for (std::size_t l = 0; l < layers_.size(); ++l) StepLayer(l, scaled);

    Ref<Animator> self(this);
    if (!firedEvents_.empty()) {
        std::vector<const AnimatorEvent*> events;
        events.swap(firedEvents_);
        SceneObject& object = sceneObject();
        for (const AnimatorEvent* e : events) {
            if (!self || destroyRequested() || !object.activeInHierarchy()) return;
            InvokeOnObject(object, e->operation, e->argument);
        }
        if (!self) return;
        events.clear();
        if (firedEvents_.empty()) firedEvents_.swap(events); // keeps the buffer for the next step
    }
    if (!destroyRequested() && sceneObject().activeInHierarchy()) RunLookAtPass();
}

// ---- the animation step

void Animator::OnEnable() {
    Sync();
    World::Current().System<AnimationSystem>().Add(*this);
}

void Animator::OnDisable() {
    if (system_) system_->Remove(*this);
}

void AnimationSystem::Add(Animator& animator) {
    if (animator.system_) return;
    animator.system_ = this;
    animator.systemSlot_ = animators_.size();
    animators_.push_back(&animator);
}

void AnimationSystem::Remove(Animator& animator) {
    if (animator.system_ != this) return;
    if (animator.systemSlot_ < animators_.size() && animators_[animator.systemSlot_] == &animator)
        animators_[animator.systemSlot_] = nullptr;
    animator.system_ = nullptr;
    hasGaps_ = true;
}

void AnimationSystem::Compact() {
    std::erase(animators_, nullptr);
    for (std::size_t i = 0; i < animators_.size(); ++i) animators_[i]->systemSlot_ = i;
    hasGaps_ = false;
}

std::size_t AnimationSystem::animatorCount() const {
    return static_cast<std::size_t>(std::count_if(animators_.begin(), animators_.end(),
                                                  [](const Animator* a) { return a != nullptr; }));
}

void AnimationSystem::OnAnimationStep() {
    if (hasGaps_) Compact();
    const float deltaTime = Time::deltaTime();
    // Animators enabled during the step start with the next one.
    const std::size_t count = animators_.size();
    for (std::size_t i = 0; i < count; ++i)
        if (Animator* animator = animators_[i]) animator->Step(deltaTime);
    if (hasGaps_) Compact();
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::Animator, "Animator") {
    using engine::Animator;
    type.Field("controller", &Animator::controller);
    type.Field("speed", &Animator::speed);
    type.Property("currentState", [](const Animator& a) { return a.GetCurrentStateName(0); });
    type.Operation("Play", &Animator::PlayByName);
    type.Operation("SetTrigger", &Animator::SetTrigger);
    type.Operation("ResetTrigger", &Animator::ResetTrigger);
}
