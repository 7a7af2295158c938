#pragma once
// Particles as camera-facing squares flying out of their emitters.

#include "engine/core/SceneObject.h"
#include "engine/render/gl/GlFrame.h"
#include "engine/render/gl/MeshBatcher.h"

#include <vector>

namespace engine::render::gl {

// Every live particle of the emitters as a square blended after what `meshes` holds, in the
// order of their systems.
void AddParticles(const std::vector<const SceneObject*>& emitters, const Eye& eye, MeshBatcher& meshes);

} // namespace engine::render::gl
