/*
 * Owns the scenes and systems and drives them through one frame at a time. Step advances the
 * clocks, then runs fixed steps, starts, updates, tweens, animation, late updates and rendering,
 * and frees destroyed objects near the end. Destroy merely queues an object; the flush tears down
 * the whole batch, compacts the scene lists and then releases memory, so hooks can still look at
 * each other. Attaching links a tree into its scene before waking it. Worlds nest: the newest is
 * current until its destructor restores the previous one.
 */
#include "engine/core/World.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cassert>

namespace engine {
namespace {
World*& CurrentWorld() {
    static World* current = nullptr;
    return current;
}

struct BuiltinSystem {
    std::type_index type;
    std::function<std::unique_ptr<WorldSystem>()> make;
};
// Built on first use, so modules can register from static initializers.
std::vector<BuiltinSystem>& BuiltinSystems() {
    static std::vector<BuiltinSystem> systems;
    return systems;
}
} // namespace

void World::AddBuiltinSystem(std::type_index type, std::function<std::unique_ptr<WorldSystem>()> make) {
    BuiltinSystems().push_back({type, std::move(make)});
}

// The former current world is saved before being replaced, so worlds must be destroyed in reverse
// order of creation.
World::World(WorldConfig config) : previous_(CurrentWorld()), random_(config.seed) {
    CurrentWorld() = this;
    time_.fixedDeltaTime = config.fixedDeltaTime;
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", "", -1);
    scenes_.push_back(std::make_unique<Scene>("Untitled", "", -1));
    active_ = scenes_.back().get();
    // Runs last in the constructor, so a system being made already finds a current world with its
    // clock settings and an active scene.
    for (const BuiltinSystem& builtin : BuiltinSystems())
        AddSystemInstance(builtin.type, builtin.make());
}

World::~World() {
    // Scenes go first so that OnDestroy hooks still see the systems and the scheduler.
    while (!scenes_.empty())
        UnloadScene(*scenes_.back());
    // Empties the persistent scene without removing it, as it is not in the scene list.
    UnloadScene(*persistent_);
    scheduler_.StopAll();
    // The map holds raw pointers to the systems, so it is cleared before they are freed.
    systemsByType_.clear();
    // Popping from the back destroys systems in reverse order of creation, so a later one can
    // still use an earlier one.
    while (!systems_.empty())
        systems_.pop_back();
    CurrentWorld() = previous_;
}

World& World::Current() {
    assert(CurrentWorld() && "no world");
    return *CurrentWorld();
}

bool World::HasCurrent() {
    return CurrentWorld() != nullptr;
}

// The vector owns the system and its order is the call order within each phase; the map serves
// lookup by type.
void World::AddSystemInstance(std::type_index type, std::unique_ptr<WorldSystem> system) {
    systemsByType_[type] = system.get();
    systems_.push_back(std::move(system));
}

void World::Run(int frames, float deltaTime) {
    for (int i = 0; i < frames; ++i)
        Step(deltaTime);
}

void World::Step(float deltaTime) {
    // 1. time and input
    float unscaled = std::min(deltaTime, time_.maximumDeltaTime);
    time_.frameCount += 1;
    time_.unscaledDeltaTime = unscaled;
    time_.deltaTime = unscaled * time_.timeScale;
    time_.unscaledTime += unscaled;
    // Takes the raw step, unlike the other clocks. With the default limit, a 0.5 s frame adds 0.5
    // here but about 0.333 to unscaledTime.
    time_.realtimeSinceStartup += deltaTime;
    time_.time += time_.deltaTime;
    scheduler_.BeginFrame(time_.frameCount, time_.deltaTime, time_.unscaledDeltaTime);
    input_.BeginFrame();
    // Indexed because a hook may create a system through System(), which grows the vector and
    // would invalidate iterators.
    for (std::size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->OnFrameBegin();

    // 2. scene loads requested last frame
    for (std::size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->OnLoadsComplete();

    // 3. fixed steps
    fixedAccumulator_ += time_.deltaTime;
    // A 0.05 s frame with a 0.02 s step runs twice and carries 0.01 over. The 1e-9 lets a step run
    // when rounding left the sum just short. The step must be positive, or the loop never ends.
    while (fixedAccumulator_ + 1e-9 >= time_.fixedDeltaTime) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        time_.fixedTime += time_.fixedDeltaTime;
        // While set, Time::time() and Time::deltaTime() report fixed values, for behaviours and
        // for the systems' OnFixedStep alike.
        time_.inFixedStep = true;
        Dispatch(&Scene::fixedUpdate_, [](Behaviour* b) { b->FixedUpdate(); });
        for (std::size_t i = 0; i < systems_.size(); ++i)
            systems_[i]->OnFixedStep();
        time_.inFixedStep = false;
    }

    // 4. Start, then Update
    RunStarts();
    // A behaviour started just above gets its first Update in this same frame, but its first
    // FixedUpdate in a later one, since fixed steps ran earlier.
    Dispatch(&Scene::update_, [](Behaviour* b) { b->Update(); });

    // 5. sequences waiting for a frame or for time
    scheduler_.ResumeFrameWaits();

    // 6. tweens, then animation
    for (std::size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->OnTweenStep();
    // A separate loop, so all systems finish their tween step before any animation step begins.
    for (std::size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->OnAnimationStep();

    // 7. LateUpdate
    Dispatch(&Scene::lateUpdate_, [](Behaviour* b) { b->LateUpdate(); });

    // 8. render, then sequences waiting for the end of the frame
    for (std::size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->OnRender();
    scheduler_.ResumeEndOfFrameWaits();

    // 9. destroys, then asynchronous loads
    ProcessDestroys();
    for (std::size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->OnFrameEnd();
}

void World::RunStarts() {
    auto run = [](Scene& scene) {
        if (scene.pendingStart_.empty()) return;
        // Behaviours added by a Start wait for the next frame's pass.
        auto pending = std::move(scene.pendingStart_);
        // A moved-from vector has no guaranteed content, so it is emptied explicitly before new
        // entries arrive.
        scene.pendingStart_.clear();
        for (Behaviour* b : pending) {
            if (b->dead_ || b->started_) continue;
            // A disabled behaviour goes back in the queue, so Start runs in the first pass that
            // finds it enabled.
            if (!b->enabledState_) {
                scene.pendingStart_.push_back(b);
                continue;
            }
            // Set before the call, so code reached from Start already sees the behaviour as
            // started.
            b->started_ = true;
            b->Start();
        }
    };
    run(*persistent_);
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        run(*scenes_[i]);
}

// The hook is a lambda rather than a member pointer: a plain virtual call is cheaper than a
// call through a pointer to a virtual member.
template <class Member, class Hook>
void World::Dispatch(Member list, Hook hook) {
    auto dispatch = [&](Scene& scene) {
        auto& behaviours = scene.*list;
        // Index loop: hooks may add behaviours, which then wait for their Start.
        for (std::size_t i = 0; i < behaviours.size(); ++i) {
            Behaviour* b = behaviours[i];
            // Tested right before each call, so a behaviour disabled by an earlier hook in this
            // pass is skipped.
            if (b->enabledState_ && b->started_) hook(b);
        }
    };
    dispatch(*persistent_);
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        dispatch(*scenes_[i]);
}

// The returned reference survives later additions because the vector holds pointers. The active
// scene does not change.
Scene& World::AddScene(std::unique_ptr<Scene> scene) {
    scenes_.push_back(std::move(scene));
    return *scenes_.back();
}

SceneObject* World::Attach(std::unique_ptr<SceneObject> root, Scene& scene, SceneObject* parent) {
    SceneObject* raw = root.get();
    // A root without a parent counts as having an active one. When a parent is given, the scene
    // passed should be the parent's own, since the whole tree is assigned to it.
    bool parentActive = parent ? parent->activeInHierarchy() : true;
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(std::move(root));
    } else {
        scene.roots_.push_back(std::move(root));
    }
    // Scene and active state are set across the tree before waking, so Awake and OnEnable can rely
    // on both.
    raw->SetSceneRecursive(&scene);
    raw->MarkActive(parentActive);
    raw->WakeTree();
    return raw;
}

void World::AttachAll(std::vector<std::unique_ptr<SceneObject>> roots, Scene& scene) {
    // Raw pointers are kept apart because waking runs hooks that may change the scene's root list
    // during the loop.
    std::vector<SceneObject*> raw;
    for (auto& root : roots) {
        raw.push_back(root.get());
        scene.roots_.push_back(std::move(root));
    }
    for (SceneObject* root : raw)
        root->SetSceneRecursive(&scene);
    for (SceneObject* root : raw)
        root->MarkActive(true);
    for (SceneObject* root : raw)
        root->WakeTree();
}

void World::MakePersistent(SceneObject& object) {
    SceneObject* root = &object;
    // Climbs to the top, so passing a child moves the entire tree it belongs to.
    while (root->parent())
        root = root->parent();
    Scene* from = root->scene();
    if (!from || from == persistent_.get()) return;
    auto it = std::find_if(from->roots_.begin(), from->roots_.end(),
                           [&](const std::unique_ptr<SceneObject>& r) { return r.get() == root; });
    if (it == from->roots_.end()) return;
    // Ownership is taken out before the erase, which would otherwise free the tree.
    std::unique_ptr<SceneObject> owned = std::move(*it);
    from->roots_.erase(it);
    persistent_->roots_.push_back(std::move(owned));
    root->SetSceneRecursive(persistent_.get());
}

void World::UnloadScene(Scene& scene) {
    // Roots are torn down first, then freed, so that OnDestroy can still reach siblings.
    for (auto& root : scene.roots_)
        TearDown(*root);
    // Compacts while the dead components still exist; the next line frees them.
    scene.Compact();
    scene.roots_.clear();
    if (&scene == persistent_.get()) return;
    // Cleared before the scene is freed so that it cannot dangle. The first remaining scene takes
    // over below, or none if this was the last.
    if (active_ == &scene) active_ = nullptr;
    auto it = std::find_if(scenes_.begin(), scenes_.end(),
                           [&](const std::unique_ptr<Scene>& s) { return s.get() == &scene; });
    if (it != scenes_.end()) scenes_.erase(it);
    if (!active_ && !scenes_.empty()) active_ = scenes_.front().get();
}

void World::Destroy(Object* object, float delaySeconds) {
    if (!object) return;
    if (delaySeconds > 0.0f) {
        // Holds the anchor rather than the object, which may be freed before the delay ends. The
        // due time uses the scaled clock, so a time scale of 0 postpones it. The object is not yet
        // marked as destroyed.
        timedDestroy_.push_back({object->anchor(), time_.time + delaySeconds});
        return;
    }
    // A repeated request is dropped, so an object is queued once.
    if (object->destroyRequested_) return;
    object->destroyRequested_ = true;
    pendingDestroy_.push_back(object->anchor());
}

void World::ProcessDestroys() {
    if (!timedDestroy_.empty()) {
        std::vector<TimedDestroy> keep;
        for (auto& timed : timedDestroy_) {
            if (!timed.target->target) continue;
            // A 0.5 s delay requested at time 2.0 falls due once the clock reaches 2.5. Without a
            // delay, Destroy appends to the pending list, not to the one being walked.
            if (timed.when <= time_.time + 1e-9)
                Destroy(timed.target->target);
            else
                keep.push_back(timed);
        }
        timedDestroy_ = std::move(keep);
    }
    FlushDestroys();
}

void World::FlushDestroys() {
    // Repeats until empty, so objects destroyed by OnDisable or OnDestroy hooks go in the same
    // flush.
    while (!pendingDestroy_.empty()) {
        auto batch = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        // Tear everything down first (hooks may still look at each other), then free.
        std::vector<Object*> doomed;
        for (auto& anchor : batch) {
            Object* target = anchor->target;
            if (!target) continue;
            if (auto* object = dynamic_cast<SceneObject*>(target))
                TearDown(*object);
            else if (auto* component = dynamic_cast<Component*>(target))
                TearDown(*component);
            doomed.push_back(target);
        }
        // The scenes' behaviour lists hold raw pointers, so they are compacted before the objects
        // are freed.
        persistent_->Compact();
        for (auto& s : scenes_)
            s->Compact();
        for (auto& anchor : batch) {
            // Read again because freeing a parent earlier in the batch also frees its children and
            // components that are listed here.
            Object* target = anchor->target;
            if (!target) continue;
            if (auto* object = dynamic_cast<SceneObject*>(target)) {
                auto same = [&](const std::unique_ptr<SceneObject>& o) { return o.get() == object; };
                if (object->parent_)
                    std::erase_if(object->parent_->children_, same);
                else if (object->scene_)
                    std::erase_if(object->scene_->roots_, same);
            } else if (auto* component = dynamic_cast<Component*>(target)) {
                auto& list = component->owner_->components_;
                std::erase_if(list,
                              [&](const std::unique_ptr<Component>& c) { return c.get() == component; });
            }
        }
    }
}

void World::TearDown(Component& component) {
    // Makes teardown happen once, for example when a component and its object are both in the
    // batch.
    if (component.dead_) return;
    if (auto* b = dynamic_cast<Behaviour*>(&component)) {
        b->StopAllSequences();
        // The flag drops before the hook, so OnDisable sees the behaviour as disabled and is not
        // called for one that already was.
        if (b->enabledState_) {
            b->enabledState_ = false;
            b->OnDisable();
        }
        // A behaviour that never awoke gets no OnDestroy.
        if (b->awoken_) b->OnDestroy();
    }
    component.dead_ = true;
    component.destroyRequested_ = true;
    if (component.owner_ && component.owner_->scene_) component.owner_->scene_->needsCompact_ = true;
}

void World::TearDown(SceneObject& object) {
    object.destroyRequested_ = true;
    // Own components go before children, and both loops are indexed because hooks may add to the
    // lists.
    for (std::size_t i = 0; i < object.components_.size(); ++i)
        TearDown(*object.components_[i]);
    for (std::size_t i = 0; i < object.children_.size(); ++i)
        TearDown(*object.children_[i]);
    // Cleared after the hooks, so they still see the object's former active state.
    object.activeInHierarchy_ = false;
}

SceneObject* World::FindObject(std::string_view nameOrPath, bool includeInactive) const {
    // A slash anywhere switches from matching names to looking up a path.
    bool isPath = nameOrPath.find('/') != std::string_view::npos;
    SceneObject* found = nullptr;
    auto search = [&](Scene& scene) {
        // The scene walk cannot stop early, so later scenes return at once. The persistent scene
        // is searched first and wins over equal names elsewhere.
        if (found) return;
        if (isPath) {
            SceneObject* o = scene.FindByPath(nameOrPath);
            if (o && (includeInactive || o->activeInHierarchy())) found = o;
            return;
        }
        for (auto& root : scene.roots_) {
            root->ForEachInTree([&](SceneObject& o) {
                if (!found && o.name() == nameOrPath && !o.destroyRequested() &&
                    (includeInactive || o.activeInHierarchy()))
                    found = &o;
            });
            if (found) return;
        }
    };
    ForEachScene(search);
    return found;
}

std::vector<Component*> World::FindComponents(const TypeInfo& type, bool includeInactive) const {
    std::vector<Component*> out;
    ForEachScene([&](Scene& scene) {
        for (auto& root : scene.roots_)
            root->ForEachInTree([&](SceneObject& o) {
                if (!includeInactive && !o.activeInHierarchy()) return;
                // Components awaiting destruction are left out even though they are still in
                // memory. IsA also accepts types derived from the one asked for.
                for (auto& c : o.components_)
                    if (!c->destroyRequested() && c->type_ && c->type_->IsA(type)) out.push_back(c.get());
            });
    });
    return out;
}

} // namespace engine
