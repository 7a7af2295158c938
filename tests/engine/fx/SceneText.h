#pragma once
// Builds scene-file objects from JSON text into a world's active scene, as a load would.

#include "engine/core/World.h"
#include "engine/scene/SceneFile.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace engine::test {

inline bool BuildScene(World& world, std::string_view objects, std::string& error) {
    LoadContext context("test scene");
    std::vector<std::unique_ptr<SceneObject>> roots;
    if (!SceneBuilder::BuildTrees(nlohmann::json::parse(objects), context, roots, error)) return false;
    world.AttachAll(std::move(roots), *world.activeScene());
    return true;
}

} // namespace engine::test
