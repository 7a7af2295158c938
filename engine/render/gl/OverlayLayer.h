#pragma once
// The screen-space overlay canvases, painted with cairo into one picture over the whole view,
// painted again only where what they show changed; and the caller's own picture over that (the
// window's key table).
//
// A picture element that moves (its place, size or alpha changed within the last kSettleFrames
// frames, its picture the same) is drawn as a textured quad over the cairo picture instead, so
// that moving it paints nothing again; unless an element drawn after it overlaps it, which keeps
// it in the cairo picture for the drawing order. Quads differ from cairo only at antialiased
// edges and by filtering.

#include "engine/core/World.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/gl/GlResources.h"
#include "engine/render/gl/PictureQuads.h"
#include "engine/render/gl/ScreenQuad.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::render::gl {

class OverlayLayer {
public:
    using HudPaint = std::function<void(cairo_t*, int width, int height)>;
    static constexpr int kSettleFrames = 30;

    std::string Init(UniformCache& uniforms);

    void Draw(World& world, int width, int height, ScreenQuad& screen, FrameStats& stats);
    void SetHud(HudPaint paint, std::uint64_t digest);
    void DrawHud(int width, int height, ScreenQuad& screen, FrameStats& stats);

private:
    // Where each overlay element was drawn last, so that a change repaints only its neighbourhood.
    struct ElementMark {
        const SceneObject* object;
        std::uint64_t digest;
        glm::ivec4 box; // x0, y0, x1, y1 in device pixels from the top left
    };

    // How an element looked last, apart from its pictures, and since when.
    struct Motion {
        std::uint64_t look = 0, pictures = 0;
        int stillFrames = kSettleFrames;
    };

    CairoPicture overlay_;
    PictureQuads quads_;
    std::unordered_map<const SceneObject*, Motion> motion_;
    std::vector<ElementMark> marks_;
    CairoPicture hud_;
    HudPaint hudPaint_;
    std::uint64_t hudDigest_ = 0;
};

} // namespace engine::render::gl
