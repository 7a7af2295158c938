#pragma once
// Scene and template files: JSON trees of objects, each with name, tag, active flag, transform,
// components (type and fields) and children.

#include "engine/core/SceneObject.h"
#include "engine/scene/LoadContext.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Reads a JSON file; on failure error is "file:line:column: message".
std::optional<nlohmann::json> ReadJsonFile(const std::string& path, std::string& error);

class SceneBuilder {
public:
    // Builds detached trees (no hooks run) from an array of object entries and resolves their
    // references. On failure nothing is returned and error names the place.
    static bool BuildTrees(const nlohmann::json& objects, LoadContext& context,
                           std::vector<std::unique_ptr<SceneObject>>& out, std::string& error);

    // One object entry, built without copying it.
    static bool BuildTree(const nlohmann::json& entry, LoadContext& context,
                          std::unique_ptr<SceneObject>& out, std::string& error);

    // A whole scene file: {"objects": [...]}.
    static bool BuildSceneFile(const std::string& path, std::vector<std::unique_ptr<SceneObject>>& out,
                               std::string& error);

private:
    static bool BuildEntries(std::span<const nlohmann::json* const> entries, LoadContext& context,
                             std::vector<std::unique_ptr<SceneObject>>& out, std::string& error);
    static std::unique_ptr<SceneObject> BuildObject(const nlohmann::json& entry,
                                                    const std::string& parentPath, LoadContext& context,
                                                    std::string& error);
    // {"template": "NAME", ...}: a copy of a template, with name, tag, active and transform
    // entries replacing the template's own.
    static std::unique_ptr<SceneObject> BuildInstance(const nlohmann::json& entry,
                                                      const std::string& parentPath, LoadContext& context,
                                                      std::string& error);
    // Tag, active flag and transform, which an object entry and a template entry both give;
    // nothing when key is none of them, else the error ("" when it loaded).
    static bool IsPlacementKey(std::string_view key);
    static std::optional<std::string> LoadPlacement(SceneObject& object, std::string_view key,
                                                    const nlohmann::json& value, LoadContext& context);
    static std::string LoadTransform(SceneObject& object, const nlohmann::json& entry, LoadContext& context);
    static std::string LoadComponent(SceneObject& object, const nlohmann::json& entry, LoadContext& context);
};

} // namespace engine
