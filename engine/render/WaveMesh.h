#pragma once
// The wave shape (MeshShape::Wave): one stretch of a breaking wave, its cross-section in x-y
// swept along z over [-0.5, 0.5]. The back rises from x = -1 to the crest (y = 1) near x = 0, the
// lip curls forward over the face to x = 0.45 and down, and the hollow face falls back to the
// water at x = 0.35; y = 0 is the water line. One sheet, lit from either side.

#include "engine/render/Meshes.h"

namespace engine::render {

MeshData BuildWaveMesh();

} // namespace engine::render
