#pragma once
// A loaded scene: its root objects and the behaviours it dispatches, in creation order.

#include "engine/core/SceneObject.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Behaviour;

class Scene {
public:
    Scene(std::string name, std::string path, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    int buildIndex() const { return buildIndex_; }
    int handle() const { return handle_; }
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
    std::size_t rootCount() const { return roots_.size(); }
    // Finds by path from a root ("Root/Child"), active or not.
    SceneObject* FindByPath(std::string_view path) const;

    // Takes a detached tree as a new root; it joins the scene (and wakes) only through World.
    void AdoptRoot(std::unique_ptr<SceneObject> root);

private:
    friend class World;
    friend class SceneObject;
    friend class Behaviour;

    void Register(Component& component);
    void Unregister(Component& component);
    void Compact();

    std::string name_;
    std::string path_;
    int buildIndex_;
    int handle_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<Behaviour*> update_;
    std::vector<Behaviour*> lateUpdate_;
    std::vector<Behaviour*> fixedUpdate_;
    std::vector<Behaviour*> pendingStart_;
    bool needsCompact_ = false;
};

} // namespace engine
