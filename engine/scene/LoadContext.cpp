/*
 * Builds located error messages and finds objects by path for references that resolve late.
 * Loading queues resolvers together with the object, component and field current at that moment;
 * ResolveDeferred puts that location back before each one, so a late error still names its source.
 */
#include "engine/scene/LoadContext.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

std::string LoadContext::Error(std::string_view what) const {
    std::string out = file_ + ":";
    if (!objectPath.empty()) out += " object '" + objectPath + "'";
    if (!component.empty()) out += (objectPath.empty() ? " component '" : ", component '") + component + "'";
    if (!field.empty()) out += ", field '" + field + "'";
    out += ": ";
    out += what;
    return out;
}

void LoadContext::Defer(std::function<std::string(LoadContext&)> resolve) {
    deferred_.push_back({objectPath, component, field, std::move(resolve)});
}

std::string LoadContext::ResolveDeferred() {
    // A resolver must not call Defer: growing the list would break this loop.
    for (auto& d : deferred_) {
        objectPath = d.objectPath;
        component = d.component;
        field = d.field;
        std::string error = d.resolve(*this);
        if (!error.empty()) return error;
    }
    deferred_.clear();
    objectPath.clear();
    component.clear();
    field.clear();
    return {};
}

SceneObject* LoadContext::FindPath(std::string_view path) const {
    if (path.starts_with('/')) {
        const std::string_view outside = path.substr(1);
        if (outside.empty() || outside.starts_with('/')) return nullptr;
        for (const LoadContext* at = outer; at; at = at->outer)
            if (SceneObject* found = at->FindPath(outside)) return found;
        // Only a copy made at run time, with no outer file and not checked alone, searches the
        // loaded scenes.
        if (outer || checkingAlone) return nullptr;
        return World::Current().FindObject(outside, true);
    }
    std::string_view head = path.substr(0, path.find('/'));
    for (SceneObject* root : roots) {
        if (root->name() != head) continue;
        if (head.size() == path.size()) return root;
        // For "A/B/C" the head is "A" and the rest "B/C"; roots sharing a name are tried in turn.
        if (SceneObject* found = root->FindChild(path.substr(head.size() + 1))) return found;
    }
    return nullptr;
}

} // namespace engine
