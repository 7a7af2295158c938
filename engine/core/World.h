#pragma once
// The world: scenes, time, input, random numbers, sequences and engine systems, stepped one
// frame at a time in a fixed order.

#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Sequence.h"
#include "engine/core/Time.h"

#include <functional>
#include <memory>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

// The scene manager lives in engine/scene, above this layer; the world holds it as one of its
// systems and names it only here, for the accessor.
class SceneManager;

// An engine module that takes part in the frame (physics, tweens, animation, rendering...).
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void OnFrameBegin() {}    // after time and input, before loads complete
    virtual void OnLoadsComplete() {} // after pending scene loads completed
    virtual void OnFixedStep() {}     // after FixedUpdate, once per fixed step
    virtual void OnTweenStep() {}     // after frame sequences resumed
    virtual void OnAnimationStep() {} // after tweens
    virtual void OnRender() {}        // after LateUpdate
    virtual void OnFrameEnd() {}      // after destroys, last in the frame
};

struct WorldConfig {
    std::uint32_t seed = 1;
    float fixedDeltaTime = 0.02f;
};

class World {
public:
    explicit World(WorldConfig config = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static bool HasCurrent();

    // One frame of deltaTime seconds of unscaled time.
    void Step(float deltaTime);
    void Run(int frames, float deltaTime);

    TimeState& time() { return time_; }
    RandomGenerator& random() { return random_; }
    InputDevice& input() { return input_; }
    Scheduler& scheduler() { return scheduler_; }
    // The scene manager, made with the world (see AddBuiltinSystem).
    template <class Manager = SceneManager>
    Manager& scenes() {
        return System<Manager>();
    }

    // Systems every world is made with, first in the frame's order, whichever layer they live in
    // (the scene manager completes loads before any other system sees the frame). Modules
    // register theirs once, at start-up.
    static void AddBuiltinSystem(std::type_index type, std::function<std::unique_ptr<WorldSystem>()> make);

    // Loaded scenes in load order (the kept-across-loads scene is not among them).
    const std::vector<std::unique_ptr<Scene>>& loadedScenes() const { return scenes_; }
    Scene& persistentScene() { return *persistent_; }
    Scene* activeScene() const { return active_; }
    void SetActiveScene(Scene* scene) { active_ = scene; }
    Scene& AddScene(std::unique_ptr<Scene> scene);
    // Tears a scene down now: OnDisable and OnDestroy, then its objects are gone.
    void UnloadScene(Scene& scene);

    // Joins a detached tree to a scene and wakes it (Awake, OnEnable) in tree order.
    SceneObject* Attach(std::unique_ptr<SceneObject> root, Scene& scene, SceneObject* parent = nullptr);
    // Joins several trees; every root joins before any wakes, so Awake can find its siblings.
    void AttachAll(std::vector<std::unique_ptr<SceneObject>> roots, Scene& scene);
    void MakePersistent(SceneObject& root);

    void Destroy(Object* object, float delaySeconds = 0.0f);
    // Runs the pending destroys at once (tests and teardown).
    void FlushDestroys();

    // Every scene, persistent one first, in dispatch order.
    template <class Fn>
    void ForEachScene(Fn&& fn) const {
        fn(*persistent_);
        for (auto& s : scenes_)
            fn(*s);
    }
    SceneObject* FindObject(std::string_view nameOrPath, bool includeInactive = false) const;
    std::vector<Component*> FindComponents(const TypeInfo& type, bool includeInactive) const;

    template <class S>
    S& System();
    template <class S>
    S* FindSystem() const;

private:
    friend class SceneObject;
    friend class Behaviour;

    void AddSystemInstance(std::type_index type, std::unique_ptr<WorldSystem> system);
    void RunStarts();
    template <class Member, class Hook>
    void Dispatch(Member list, Hook hook);
    void ProcessDestroys();
    void TearDown(SceneObject& object);
    void TearDown(Component& component);

    World* previous_ = nullptr;
    TimeState time_;
    RandomGenerator random_;
    InputDevice input_;
    Scheduler scheduler_;
    std::unique_ptr<Scene> persistent_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* active_ = nullptr;
    double fixedAccumulator_ = 0.0;

    struct TimedDestroy {
        std::shared_ptr<Anchor> target;
        double when;
    };
    std::vector<std::shared_ptr<Anchor>> pendingDestroy_;
    std::vector<TimedDestroy> timedDestroy_;

    std::vector<std::unique_ptr<WorldSystem>> systems_;
    std::unordered_map<std::type_index, WorldSystem*> systemsByType_;
};

template <class S>
S& World::System() {
    if (auto* found = FindSystem<S>()) return *found;
    auto created = std::make_unique<S>();
    S* raw = created.get();
    AddSystemInstance(typeid(S), std::move(created));
    return *raw;
}

template <class S>
S* World::FindSystem() const {
    auto it = systemsByType_.find(typeid(S));
    return it == systemsByType_.end() ? nullptr : static_cast<S*>(it->second);
}

} // namespace engine
