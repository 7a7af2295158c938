#pragma once
// Templates: object trees in assets/templates/NAME.json, copied into the scene at run time.
// References inside a template point into the copy.

#include "engine/scene/Registry.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace engine {

struct TemplateAsset {
    std::string name;
    std::string file;
    nlohmann::json root; // one object entry
};

class TemplateRef {
public:
    TemplateRef() = default;
    explicit TemplateRef(std::shared_ptr<const TemplateAsset> asset) : asset_(std::move(asset)) {}
    // Loads (once, then cached) assets/templates/name.json; empty with one log line on failure.
    static TemplateRef Load(const std::string& name, std::string* error = nullptr);

    // Drops cached templates no reference holds (Assets::UnloadUnusedAssets calls it).
    static void UnloadUnused();

    explicit operator bool() const { return asset_ != nullptr; }
    const TemplateAsset* asset() const { return asset_.get(); }
    std::string name() const { return asset_ ? asset_->name : std::string(); }

private:
    std::shared_ptr<const TemplateAsset> asset_;
};

// Copies a template under parent (or as a root of the active scene) and wakes the copy.
SceneObject* Instantiate(const TemplateRef& source, SceneObject* parent = nullptr);
SceneObject* Instantiate(const TemplateRef& source, const glm::vec3& position, const glm::quat& rotation,
                         SceneObject* parent = nullptr);

// The "overrides" of a template entry: [{"path": "Child/Path", "type": "Type", "fields": {...}}]
// sets fields of one copy's components, checked like any scene field. The path is below the
// copy ("" or none: the copy itself); references in the fields resolve in the placing file.
// Returns the error, "" when every override loaded.
std::string ApplyTemplateOverrides(SceneObject& copy, const nlohmann::json& overrides, LoadContext& context);

template <>
struct FieldTraits<TemplateRef> {
    static std::string Load(TemplateRef& field, const nlohmann::json& value, LoadContext& context);
    static std::string Text(const TemplateRef& field) { return field ? field.name() : "null"; }
};

} // namespace engine
