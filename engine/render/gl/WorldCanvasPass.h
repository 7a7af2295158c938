#pragma once
// World-space canvases: each root canvas painted with cairo into pictures of its own, one for
// each plane its elements stand in, laid on their rectangles (bent canvases on their cylinder),
// depth tested; a gaze reticle's canvases last, over everything.

#include "engine/core/World.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/gl/GlFrame.h"
#include "engine/render/gl/GlResources.h"
#include "engine/render/gl/MeshBatcher.h"

#include <map>
#include <utility>

namespace engine {
class Canvas;
}

namespace engine::render::gl {

class WorldCanvasPass {
public:
    // Draws with the mesh program, which `meshes` has begun for the eye.
    void Draw(World& world, const Eye& eye, MeshBatcher& meshes, FrameStats& stats);

private:
    // Kept between frames, by root canvas and plane; dropped once not shown.
    std::map<std::pair<const Canvas*, long>, CairoPicture> pictures_;
};

} // namespace engine::render::gl
