#pragma once
// Components live on scene objects; behaviours are components with lifecycle hooks.

#include "engine/core/Object.h"
#include "engine/core/Sequence.h"
#include "engine/core/TypeInfo.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class SceneObject;
class Transform;
struct Collision;
class Collider;

class Component : public Object {
public:
    ~Component() override = default;

    SceneObject& sceneObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& name() const;
    const TypeInfo& type() const { return *type_; }
    const TypeInfo* boundType() const { return type_; } // null until attached to an object

    template <class T>
    T* GetComponent() const;

private:
    friend class SceneObject;
    friend class World;
    friend class Behaviour;
    friend class Scene;
    friend class SceneBuilder;
    void BindType(const TypeInfo& type, std::uint32_t hooks) {
        type_ = &type;
        hooks_ = hooks;
    }

    SceneObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    std::uint32_t hooks_ = 0;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledState_ = false; // OnEnable has run and OnDisable has not
    bool dead_ = false;         // being torn down; skipped by every dispatch
};

enum Hook : std::uint32_t {
    kHookUpdate = 1u << 0,
    kHookLateUpdate = 1u << 1,
    kHookFixedUpdate = 1u << 2,
};

// Behaviour hooks are public so that the dispatcher can see which ones a type overrides.
class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnAnimatorIK(int /*layer*/) {}

    // Runs the sequence at once up to its first wait. On an inactive object nothing starts.
    SequenceHandle StartSequence(Sequence sequence);
    void StopSequence(const SequenceHandle& handle);
    void StopAllSequences();

private:
    friend class World;
    friend class SceneObject;
    friend class Scheduler;
    friend class SceneBuilder;
    bool enabled_ = true;
    std::vector<SequenceHandle> sequences_;
};

template <class T>
constexpr std::uint32_t HookMaskOf() {
    std::uint32_t mask = 0;
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        if constexpr (!std::is_same_v<decltype(&T::Update), decltype(&Behaviour::Update)>)
            mask |= kHookUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), decltype(&Behaviour::LateUpdate)>)
            mask |= kHookLateUpdate;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), decltype(&Behaviour::FixedUpdate)>)
            mask |= kHookFixedUpdate;
    }
    return mask;
}

} // namespace engine

#include "engine/core/SceneObject.h"

namespace engine {
template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
} // namespace engine
