#pragma once
// What draws an object: renderers hold materials and an enabled flag. A disabled renderer (or
// one on an inactive object) draws nothing.
//
// Materials are held by shared pointer. `material()` is this renderer's own: if the first
// material is held anywhere else it is copied first, so a change shows on this renderer only.
// `sharedMaterial()` is the material as held, shared or not. Every renderer loaded from a scene
// file or made from a template starts with materials of its own.

#include "engine/core/Component.h"
#include "engine/fx/Material.h"

#include <memory>
#include <vector>

namespace engine {

class Renderer : public Behaviour {
public:
    Material& material() { return material(0); }
    Material& material(std::size_t slot);
    Material& sharedMaterial() const { return *materials_.front(); }
    const std::shared_ptr<Material>& sharedMaterialPointer() const { return materials_.front(); }
    void SetSharedMaterial(std::shared_ptr<Material> material);

    std::size_t materialCount() const { return materials_.size(); }
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    // An empty list or null entries get fresh default materials: a renderer always has one.
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);

protected:
    Renderer();

private:
    std::vector<std::shared_ptr<Material>> materials_;
};

class MeshRenderer final : public Renderer {};

} // namespace engine
