/*
 * Lets a behaviour be switched on and off and run sequences. enabled_ holds what was asked for,
 * while enabledState_ tells whether OnEnable has run without its OnDisable, so the hooks fire only
 * on a real change.
 */
#include "engine/core/Component.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <algorithm>

namespace engine {

Transform& Component::transform() const {
    return owner_->transform();
}
const std::string& Component::name() const {
    return owner_->name();
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // On an inactive object only the wish is stored; SceneObject reads enabled_ when the object
    // becomes active.
    if (!owner_ || !owner_->activeInHierarchy() || dead_) return;
    if (enabled && !enabledState_) {
        if (!awoken_) {
            // Set before the call, so that a SetEnabled made inside Awake does not run it again.
            awoken_ = true;
            Awake();
        }
        enabledState_ = true;
        OnEnable();
    } else if (!enabled && enabledState_) {
        enabledState_ = false;
        OnDisable();
    }
}

bool Behaviour::isActiveAndEnabled() const {
    return enabledState_;
}

SequenceHandle Behaviour::StartSequence(Sequence sequence) {
    if (!owner_ || !owner_->activeInHierarchy() || dead_) {
        Log::Warning("Sequence not started: '" + (owner_ ? owner_->path() : std::string("?")) +
                     "' is inactive");
        return {};
    }
    return Scheduler::Current().Start(std::move(sequence), this);
}

void Behaviour::StopSequence(const SequenceHandle& handle) {
    if (handle) Scheduler::Current().Stop(handle.state());
}

void Behaviour::StopAllSequences() {
    if (sequences_.empty()) return;
    // Detaching the list first keeps the loop valid even if sequences_ changes while one is being
    // stopped.
    auto list = std::move(sequences_);
    sequences_.clear();
    for (auto& h : list)
        if (!h.done()) Scheduler::Current().Stop(h.state());
}

} // namespace engine
