#include "engine/scene/LoadContext.h"

#include "engine/core/SceneObject.h"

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
    std::string_view head = path.substr(0, path.find('/'));
    for (SceneObject* root : roots) {
        if (root->name() != head) continue;
        if (head.size() == path.size()) return root;
        if (SceneObject* found = root->FindChild(path.substr(head.size() + 1))) return found;
    }
    return nullptr;
}

} // namespace engine
