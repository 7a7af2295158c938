/*
 * Maintains the object tree: who owns whom, which scene an object belongs to and which behaviours
 * are awake. A parent owns its children and a scene its roots, so moving an object means moving
 * its unique_ptr. Activity is cached in activeInHierarchy_. RefreshActive updates it down the tree
 * and fires hooks as it goes, while MarkActive sets only the flags and WakeTree fires hooks for
 * objects already marked. Hooks may change the tree or the flags during these loops, hence the
 * checks repeated after each call.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <algorithm>

namespace engine {

SceneObject::SceneObject(std::string name) : name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() {
    // Children first, so that no child outlives the parent it points at.
    children_.clear();
    // Cleared in the body rather than left to member destruction, so that component destructors
    // still find the name and transform of their owner intact.
    components_.clear();
}

SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
    World& world = World::Current();
    // A child joins its parent's scene and a root the active one; the persistent scene steps in
    // when that is null.
    Scene* scene = parent ? parent->scene_ : world.activeScene();
    if (!scene) scene = &world.persistentScene();
    return world.Attach(std::make_unique<SceneObject>(std::move(name)), *scene, parent);
}

void SceneObject::Destroy(Object* object) {
    World::Current().Destroy(object);
}
void SceneObject::Destroy(Object* object, float delaySeconds) {
    World::Current().Destroy(object, delaySeconds);
}
void SceneObject::DontDestroyOnLoad(SceneObject* object) {
    if (object) World::Current().MakePersistent(*object);
}

SceneObject* SceneObject::Find(std::string_view nameOrPath) {
    return World::Current().FindObject(nameOrPath);
}

SceneObject* SceneObject::FindWithTag(std::string_view tag) {
    // Collects every match just to return the first, so this costs a full walk of the scenes.
    auto all = FindAllWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<SceneObject*> SceneObject::FindAllWithTag(std::string_view tag) {
    std::vector<SceneObject*> out;
    World::Current().ForEachScene([&](Scene& scene) {
        for (auto& root : scene.roots())
            root->ForEachInTree([&](SceneObject& o) {
                if (o.activeInHierarchy() && !o.destroyRequested() && o.tag() == tag) out.push_back(&o);
            });
    });
    return out;
}

void SceneObject::SetActive(bool active) {
    activeSelf_ = active;
    // An object outside any scene only records the flag, and no hooks run.
    if (scene_) RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_ && !destroyRequested();
    // What lies below depends on this object only through activeInHierarchy_, so an unchanged
    // value means the subtree is already right.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // Index loops throughout: hooks may add components or children.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(components_[i].get());
        if (!b || b->dead_) continue;
        if (now) {
            if (!b->awoken_) {
                b->awoken_ = true;
                b->Awake();
            }
            // Awake may have deactivated this object. The nested call has then already switched
            // its components off, and enabling one here would leave it running on an inactive
            // object.
            if (b->enabled_ && !b->enabledState_ && activeInHierarchy_) {
                b->enabledState_ = true;
                b->OnEnable();
            }
        } else {
            // Sequences end with the object's activity, not with enabled_, so they are stopped
            // even for a behaviour that is already disabled.
            b->StopAllSequences();
            if (b->enabledState_) {
                b->enabledState_ = false;
                b->OnDisable();
            }
        }
    }
    // The children get the member and not the local, because a hook above may have changed it.
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->RefreshActive(activeInHierarchy_);
}

void SceneObject::SetAsLastSibling() {
    if (!parent_ && !scene_) return;
    auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& o) { return o.get() == this; });
    // Rotating by one keeps the others in order: moving B in A B C D gives A C D B.
    if (it != siblings.end()) std::rotate(it, it + 1, siblings.end());
}

// Flags come first and hooks later, so an Awake run by WakeTree can already read the right state
// of objects that have not woken yet.
void SceneObject::MarkActive(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_ && !destroyRequested();
    for (auto& child : children_)
        child->MarkActive(activeInHierarchy_);
}

void SceneObject::WakeTree() {
    // An Awake may deactivate what comes later (it is then skipped) or activate something
    // (which wakes at once and is found awake here).
    if (!activeInHierarchy_) return;
    for (std::size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
        auto* b = dynamic_cast<Behaviour*>(components_[i].get());
        if (!b || b->dead_) continue;
        if (!b->awoken_) {
            b->awoken_ = true;
            b->Awake();
        }
        if (b->enabled_ && !b->enabledState_ && activeInHierarchy_ && !b->dead_) {
            b->enabledState_ = true;
            b->OnEnable();
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->WakeTree();
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
    // Refuses moves that change nothing or would close a loop in the tree.
    if (parent == parent_ || parent == this || (parent && parent->IsChildOf(this))) return;
    // Read before the move, since the new parent changes what these calls return.
    glm::vec3 worldPosition = transform_.position();
    glm::quat worldRotation = transform_.rotation();
    glm::vec3 worldScale = transform_.lossyScale();

    auto& from = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [&](auto& o) { return o.get() == this; });
    if (it == from.end()) return;
    // Ownership is held here between the two lists. Erasing the entry without moving it out first
    // would delete this object inside its own method.
    std::unique_ptr<SceneObject> self = std::move(*it);
    from.erase(it);

    Scene* target = parent ? parent->scene_ : scene_;
    parent_ = parent;
    if (parent)
        parent->children_.push_back(std::move(self));
    else
        target->roots_.push_back(std::move(self));
    if (target != scene_) SetSceneRecursive(target);

    if (worldPositionStays) {
        transform_.SetPosition(worldPosition);
        transform_.SetRotation(worldRotation);
        glm::vec3 parentScale = parent ? parent->transform_.lossyScale() : glm::vec3(1.0f);
        glm::vec3 local = worldScale;
        // Dividing by the parent's scale restores the world scale: 6 under a parent of 2 gives a
        // local 3. Where the parent's scale is 0 the world value is kept undivided.
        for (int i = 0; i < 3; ++i)
            if (parentScale[i] != 0.0f) local[i] /= parentScale[i];
        transform_.SetLocalScale(local);
    }
    // Comes last, so that hooks see the final parent, scene and transform.
    RefreshActive(parent ? parent->activeInHierarchy_ : true);
}

bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
    // The walk starts at the object itself, so it counts as its own child; a null ancestor gives
    // false.
    for (const SceneObject* p = this; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

// Follows the path one segment at a time through direct children, active or not, taking the first
// match that is not about to be destroyed and never going back to a sibling of the same name. An
// empty path returns the object itself.
SceneObject* SceneObject::FindChild(std::string_view path) const {
    const SceneObject* node = this;
    while (!path.empty()) {
        std::string_view head = path.substr(0, path.find('/'));
        const SceneObject* next = nullptr;
        for (auto& c : node->children_)
            if (c->name() == head && !c->destroyRequested()) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        node = next;
        // For "Arm/Hand" this skips 3 characters and the slash, leaving "Hand". On the last
        // segment that start would lie past the end and substr would throw, hence the size test.
        path = head.size() == path.size() ? std::string_view{} : path.substr(head.size() + 1);
    }
    return const_cast<SceneObject*>(node);
}

std::string SceneObject::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

void SceneObject::SetSceneRecursive(Scene* scene) {
    ForEachInTree([&](SceneObject& o) {
        if (o.scene_ == scene) return;
        for (auto& c : o.components_) {
            if (c->dead_) continue;
            // Leaving the old lists before joining the new ones keeps a behaviour from being
            // dispatched by two scenes.
            if (o.scene_) o.scene_->Unregister(*c);
            if (scene) scene->Register(*c);
        }
        o.scene_ = scene;
    });
}

void SceneObject::AttachComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->owner_ = this;
    components_.push_back(std::move(component));
    if (scene_) scene_->Register(*c);
    auto* b = dynamic_cast<Behaviour*>(c);
    // On an inactive object Awake waits until RefreshActive or WakeTree reaches the component.
    if (!b || !activeInHierarchy_) return;
    b->awoken_ = true;
    b->Awake();
    if (b->enabled_ && activeInHierarchy_ && !b->dead_) {
        b->enabledState_ = true;
        b->OnEnable();
    }
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    // The caller gets null and a logged error here, so the result needs a check before use.
    if (!type.create) {
        Log::Error("Cannot add component of unregistered type '" + type.name + "' to " + path());
        return nullptr;
    }
    auto component = type.create();
    Component* raw = component.get();
    // Must come before attaching: Register picks the update lists from the hook mask, and Awake
    // may already ask for type().
    raw->BindType(type, type.hookMask);
    AttachComponent(std::move(component));
    return raw;
}

Component* SceneObject::GetComponent(const TypeInfo& type) const {
    // The first match in order of attachment wins. type_ stays null until BindType has run, so it
    // is tested before use.
    for (auto& c : components_)
        if (!c->destroyRequested() && c->type_ && c->type_->IsA(type)) return c.get();
    return nullptr;
}

namespace detail {
// Each call uses up a number, counting from 0, so a caller that wants a stable one has to keep it.
int NextComponentQuery() {
    static int next = 0;
    return next++;
}
} // namespace detail

} // namespace engine
