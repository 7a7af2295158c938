/*
 * Keeps a renderer's material list non-empty and without null entries, which front() and the
 * dereferences rely on, and describes that list to the registry. The constructor and both setters
 * put a default material wherever one is missing. Loading builds new materials from JSON and hands
 * them over through the same setters, so the rule holds for loaded data too. MeshRenderer gets all
 * this through its base.
 */
#include "engine/fx/Renderer.h"

#include "engine/scene/Registry.h"

#include <algorithm>

namespace engine {

Renderer::Renderer() : materials_{std::make_shared<Material>()} {}

// Copies on write: a material held elsewhere, even by another slot of this renderer, is duplicated
// first, and the other holders keep the old one. A slot past the end means the last, so slot 5 of
// two materials gives slot 1.
Material& Renderer::material(std::size_t slot) {
    slot = std::min(slot, materials_.size() - 1);
    std::shared_ptr<Material>& held = materials_[slot];
    if (held.use_count() > 1) held = std::make_shared<Material>(*held);
    return *held;
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    materials_.front() = material ? std::move(material) : std::make_shared<Material>();
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    // The null entry becomes a default material in the loop below.
    if (materials.empty()) materials.push_back(nullptr);
    for (auto& m : materials)
        if (!m) m = std::make_shared<Material>();
    materials_ = std::move(materials);
}

namespace {

// The material fields hold shared pointers, so they are described by hand: "material" is the
// first slot as a record (what checks read through: "MeshRenderer.material.mainTextureOffset"),
// "materials" every slot.
void AddMaterialFields(TypeInfo& info) {
    const TypeInfo& record = TypeOf<Material>();
    FieldInfo first;
    first.name = "material";
    first.recordType = &record;
    // self must be a Component pointer turned into void*, hence the two casts. The record is read
    // into a new material, so a failed load leaves the renderer as it was.
    first.load = [&record](void* self, const nlohmann::json& value, LoadContext& context) {
        auto* renderer = static_cast<Renderer*>(static_cast<Component*>(self));
        auto fresh = std::make_shared<Material>();
        std::string error = RecordFromJson(record, fresh.get(), value, context);
        if (error.empty()) renderer->SetSharedMaterial(std::move(fresh));
        return error;
    };
    first.text = [&record](const void* self) {
        auto* renderer = static_cast<const Renderer*>(static_cast<const Component*>(self));
        return RecordText(record, &renderer->sharedMaterial());
    };
    // Gives the material as held, without copying, so a write through this address shows on every
    // renderer sharing it.
    first.address = [](void* self) -> void* {
        return &static_cast<Renderer*>(static_cast<Component*>(self))->sharedMaterial();
    };
    info.fields.push_back(std::move(first));

    FieldInfo all;
    all.name = "materials";
    all.load = [&record](void* self, const nlohmann::json& value, LoadContext& context) -> std::string {
        if (!value.is_array()) return "expected an array, got " + JsonKind(value);
        std::vector<std::shared_ptr<Material>> materials;
        for (std::size_t i = 0; i < value.size(); ++i) {
            auto fresh = std::make_shared<Material>();
            std::string error = RecordFromJson(record, fresh.get(), value[i], context);
            if (!error.empty()) return "element " + std::to_string(i) + ": " + error;
            materials.push_back(std::move(fresh));
        }
        // Reached once every element has loaded, so one bad element changes nothing.
        static_cast<Renderer*>(static_cast<Component*>(self))->SetSharedMaterials(std::move(materials));
        return {};
    };
    all.text = [&record](const void* self) {
        auto* renderer = static_cast<const Renderer*>(static_cast<const Component*>(self));
        std::string out = "[";
        for (std::size_t i = 0; i < renderer->materialCount(); ++i)
            out += (i ? ", " : "") + RecordText(record, renderer->sharedMaterials()[i].get());
        return out + "]";
    };
    info.fields.push_back(std::move(all));
}

} // namespace
} // namespace engine

REGISTER_TYPE_NAMED(engine::Renderer, "Renderer") {
    type.Property("enabled", [](const engine::Renderer& r) { return r.enabled(); });
    engine::AddMaterialFields(engine::TypeOf<engine::Renderer>());
}

REGISTER_TYPE_NAMED(engine::MeshRenderer, "MeshRenderer") {
    type.Base<engine::Renderer>();
}
