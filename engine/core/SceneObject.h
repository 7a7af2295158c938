#pragma once
// The node of a scene: name, tag, active flag, hierarchy, transform and components.

#include "engine/core/Object.h"
#include "engine/core/Transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Component;
class Scene;
struct TypeInfo;

class SceneObject final : public Object {
public:
    explicit SceneObject(std::string name = "New Object");
    ~SceneObject() override;

    // Creates a root object in the active scene (or under parent) and wakes it.
    static SceneObject* Create(std::string name, SceneObject* parent = nullptr);
    static void Destroy(Object* object);
    static void Destroy(Object* object, float delaySeconds);
    static void DontDestroyOnLoad(SceneObject* object);

    static SceneObject* Find(std::string_view nameOrPath);
    static SceneObject* FindWithTag(std::string_view tag);
    static std::vector<SceneObject*> FindAllWithTag(std::string_view tag);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    SceneObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    SceneObject* child(std::size_t i) const { return children_[i].get(); }
    // Re-parents under parent (nullptr: a root of this object's scene). With worldPositionStays
    // the world pose is kept; otherwise the local pose is kept.
    void SetParent(SceneObject* parent, bool worldPositionStays = true);
    // Moves this object to the end of its parent's children (or its scene's roots): drawn last,
    // placed last by a layout.
    void SetAsLastSibling();
    SceneObject* FindChild(std::string_view path) const; // "a/b/c" below this object
    std::string path() const;                            // "Root/Child/This"
    Scene* scene() const { return scene_; }
    bool IsChildOf(const SceneObject* ancestor) const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* AddComponent(const TypeInfo& type);
    template <class T>
    T* AddComponent();
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponents() const;
    Component* GetComponent(const TypeInfo& type) const;

private:
    friend class World;
    friend class Scene;
    friend class SceneBuilder;

    void AttachComponent(std::unique_ptr<Component> component);
    void SetSceneRecursive(Scene* scene);
    void RefreshActive(bool parentActive);
    // A tree joining a scene: first every object takes its active state, then the behaviours
    // of the active ones wake in tree order, so an Awake finds the whole tree (and its siblings).
    void MarkActive(bool parentActive);
    void WakeTree();
    template <class Fn>
    void ForEachInTree(Fn&& fn);

    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false; // false until the object joins a live scene
    Transform transform_;
    SceneObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class Fn>
void SceneObject::ForEachInTree(Fn&& fn) {
    fn(*this);
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->ForEachInTree(fn);
}

} // namespace engine

#include "engine/core/Component.h"

namespace engine {

template <class T>
T* SceneObject::AddComponent() {
    auto component = std::make_unique<T>();
    T* raw = component.get();
    component->BindType(TypeOf<T>(), HookMaskOf<T>());
    AttachComponent(std::move(component));
    return raw;
}

namespace detail {
int NextComponentQuery();
template <class T>
int ComponentQuery() {
    static const int id = NextComponentQuery();
    return id;
}

// c as a T, or null. A component is bound to its own type when made, so whether a type is a T is
// worked out once per pair of types: a cast through the hierarchy costs more than the lookup.
template <class T>
T* ComponentAs(Component* c) {
    if constexpr (!std::is_base_of_v<Component, T>) {
        return dynamic_cast<T*>(c); // an interface beside the component: a cross-cast
    } else {
        const TypeInfo* type = c->boundType();
        if constexpr (std::is_final_v<T>) {
            if (type) return type == &TypeOf<T>() ? static_cast<T*>(c) : nullptr;
        }
        if (!type) return dynamic_cast<T*>(c);
        const auto query = static_cast<std::size_t>(ComponentQuery<T>());
        std::vector<std::int8_t>& casts = type->componentCasts;
        if (casts.size() <= query) casts.resize(query + 1, -1);
        if (casts[query] < 0) casts[query] = dynamic_cast<T*>(c) ? 1 : 0;
        return casts[query] ? static_cast<T*>(c) : nullptr;
    }
}
} // namespace detail

template <class T>
T* SceneObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* t = detail::ComponentAs<T>(c.get()); t && !c->destroyRequested()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = detail::ComponentAs<T>(c.get()); t && !c->destroyRequested()) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : children_)
        if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (auto* t : GetComponents<T>())
        out.push_back(t);
    for (auto& child : children_)
        for (auto* t : child->GetComponentsInChildren<T>(includeInactive))
            out.push_back(t);
    return out;
}

} // namespace engine
