/*
 * Owns the root objects of a scene and keeps a list of behaviours for each update hook, so that
 * only types overriding a hook are listed for it. The lists hold plain pointers, so an entry has
 * to be removed before its component is freed.
 */
#include "engine/core/Scene.h"

#include "engine/core/Component.h"

#include <algorithm>

namespace engine {
namespace {
// Counts up from 1, so scenes with the same name and path still differ by handle.
int NextSceneHandle() {
    static int next = 0;
    return ++next;
}
} // namespace

Scene::Scene(std::string name, std::string path, int buildIndex)
    : name_(std::move(name)), path_(std::move(path)), buildIndex_(buildIndex), handle_(NextSceneHandle()) {}

Scene::~Scene() = default;

SceneObject* Scene::FindByPath(std::string_view path) const {
    std::string_view head = path.substr(0, path.find('/'));
    for (auto& root : roots_) {
        // Roots may share a name, so a failed search below one goes on to the next. For "A/B/C"
        // the head is "A" and FindChild gets "B/C".
        if (root->name() != head || root->destroyRequested()) continue;
        if (head.size() == path.size()) return root.get();
        if (SceneObject* found = root->FindChild(path.substr(head.size() + 1))) return found;
    }
    return nullptr;
}

void Scene::AdoptRoot(std::unique_ptr<SceneObject> root) {
    roots_.push_back(std::move(root));
}

void Scene::Register(Component& component) {
    auto* b = dynamic_cast<Behaviour*>(&component);
    if (!b) return;
    std::uint32_t hooks = component.hooks_;
    if (hooks & kHookUpdate) update_.push_back(b);
    if (hooks & kHookLateUpdate) lateUpdate_.push_back(b);
    if (hooks & kHookFixedUpdate) fixedUpdate_.push_back(b);
    // Queued whatever its hooks are; a behaviour that has started and then changes scene is not
    // queued again.
    if (!component.started_) pendingStart_.push_back(b);
}

void Scene::Unregister(Component& component) {
    auto* b = dynamic_cast<Behaviour*>(&component);
    if (!b) return;
    for (auto* list : {&update_, &lateUpdate_, &fixedUpdate_, &pendingStart_})
        std::erase(*list, b);
}

void Scene::Compact() {
    if (!needsCompact_) return;
    needsCompact_ = false;
    auto dead = [](Behaviour* b) { return b->dead_; };
    // One pass per list drops all dead entries and keeps the others in order.
    for (auto* list : {&update_, &lateUpdate_, &fixedUpdate_, &pendingStart_})
        std::erase_if(*list, dead);
}

} // namespace engine
