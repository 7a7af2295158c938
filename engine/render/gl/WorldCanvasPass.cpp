#include "engine/render/gl/WorldCanvasPass.h"

#include "engine/render/CanvasPainter.h"
#include "engine/render/Pictures.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CurvedCanvasSettings.h"
#include "engine/ui/PointerEventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/xr/GazeReticle.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace engine::render::gl {
namespace {

constexpr int kMaxCanvasTexture = 1024;

// A layer of a bent canvas: its picture (canvas points lo..hi) laid on the layer's cylinder as
// a strip of narrow flat columns, a few degrees each, so that the bend reads as smooth.
void DrawCurvedPicture(MeshBatcher& meshes, const CanvasCurve& curve, float depth, glm::vec2 lo, glm::vec2 hi,
                       GLuint texture) {
    constexpr float kColumnRadians = 2.5f * std::numbers::pi_v<float> / 180.0f;
    const float span = (hi.x - lo.x) / curve.radius;
    const int columns = std::clamp(static_cast<int>(std::ceil(span / kColumnRadians)), 1, 4096);
    std::vector<Vertex> strip;
    strip.reserve(static_cast<std::size_t>(columns + 1) * 2);
    for (int i = 0; i <= columns; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(columns);
        const float x = lo.x + (hi.x - lo.x) * u;
        const glm::vec3 normal = curve.NormalAt(x);
        strip.push_back({curve.ToWorld(x, hi.y, depth), normal, {u, 0.0f}});
        strip.push_back({curve.ToWorld(x, lo.y, depth), normal, {u, 1.0f}});
    }
    meshes.DrawStrip(strip, texture);
}

} // namespace

// World-space canvases: each root canvas painted into its own picture, laid on its rectangle
// (bent canvases on their cylinder).
void WorldCanvasPass::Draw(World& world, const Eye& eye, MeshBatcher& meshes, FrameStats& stats) {
    auto* ui = world.FindSystem<PointerEventSystem>();
    if (!ui) return;
    std::vector<DrawnElement> all = CollectElements(*ui, CanvasRenderMode::WorldSpace);
    if (all.empty()) return;
    // One picture per plane of a root canvas: its elements grouped by how far in front of
    // the canvas they stand (menus stack panels at depths of their own).
    struct Layer {
        const Canvas* canvas;
        long depth; // canvas units along the canvas's forward
        std::vector<DrawnElement> elements;
        float distance = 0.0f;  // from the eye, for drawing far to near
        bool overScene = false; // a gaze reticle's: drawn last, over everything
    };
    std::map<std::pair<const Canvas*, long>, std::size_t> index;
    std::vector<Layer> layers;
    for (const DrawnElement& e : all) {
        const Canvas* canvas = CanvasOf(*e.object);
        if (canvas) canvas = canvas->rootCanvas();
        if (!canvas) continue;
        const Transform& frame = canvas->sceneObject().transform();
        const float unit = std::abs(frame.lossyScale().x);
        if (!(unit > 0.0f) || !std::isfinite(unit)) continue;
        const std::array<glm::vec3, 4> c = e.object->GetComponent<RectTransform>()->GetWorldCorners();
        const glm::vec3 centre = (c[0] + c[2]) * 0.5f;
        const float d = glm::dot(centre - frame.position(), glm::normalize(frame.forward())) / unit;
        if (!std::isfinite(d)) continue;
        const auto key = std::make_pair(canvas, std::lround(d));
        auto [it, added] = index.try_emplace(key, layers.size());
        if (added) {
            const bool reticle = GazeReticle::Above(canvas->sceneObject()) != nullptr;
            layers.push_back({canvas, key.second, {}, glm::length(centre - eye.position), reticle});
        }
        layers[it->second].elements.push_back(e);
    }
    std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) {
        if (a.overScene != b.overScene) return b.overScene;
        return a.distance > b.distance;
    });
    std::map<std::pair<const Canvas*, long>, bool> shown;
    for (const Layer& layer : layers) {
        const Canvas* canvas = layer.canvas;
        shown[{canvas, layer.depth}] = true;
        if (layer.overScene) glDisable(GL_DEPTH_TEST);
        // The picture covers what the layer's elements cover in its plane: a root canvas's
        // own rectangle may be empty, its elements laid out around it.
        const Transform& frame = canvas->sceneObject().transform();
        const float unit = std::abs(frame.lossyScale().x); // world units per canvas unit
        const glm::vec3 normal = glm::normalize(frame.forward());
        const glm::vec3 origin = frame.position() + normal * (static_cast<float>(layer.depth) * unit);
        const glm::vec3 ax = glm::normalize(frame.right()), ay = glm::normalize(frame.up());
        const auto& elements = layer.elements;
        glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (const DrawnElement& e : elements)
            for (const glm::vec3& corner : e.object->GetComponent<RectTransform>()->GetWorldCorners()) {
                const glm::vec2 uv(glm::dot(corner - origin, ax) / unit,
                                   glm::dot(corner - origin, ay) / unit);
                if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) continue;
                lo = glm::min(lo, uv);
                hi = glm::max(hi, uv);
            }
        const glm::vec2 size = hi - lo;
        if (!(size.x > 0.0f) || !(size.y > 0.0f) || size.x > 1e6f || size.y > 1e6f) continue;
        const float perUnit =
            std::min(2.0f, static_cast<float>(kMaxCanvasTexture) / std::max(size.x, size.y));
        const int tw = std::max(1, static_cast<int>(size.x * perUnit));
        const int th = std::max(1, static_cast<int>(size.y * perUnit));
        CairoPicture& picture = pictures_[{canvas, layer.depth}];
        std::uint64_t digest = PictureDigest(elements, Digest(elements, 0));
        for (float k : {origin.x, origin.y, origin.z, ax.x, ax.y, ax.z, ay.x, ay.y, ay.z, unit})
            digest = (digest ^ std::hash<float>{}(k)) * 1099511628211ull;
        if (picture.Update(tw, th, digest, [&](cairo_t* cr) {
                PaintElementsWithPictures(
                    cr, elements, [&](const glm::vec3& p) -> std::optional<DevicePoint> {
                        const double u = glm::dot(p - origin, ax) / unit, v = glm::dot(p - origin, ay) / unit;
                        if (!std::isfinite(u) || !std::isfinite(v)) return std::nullopt;
                        return DevicePoint((u - lo.x) * perUnit, (hi.y - v) * perUnit);
                    });
            }))
            ++stats.canvasesRepainted;
        // The picture's rows run from the top: v = 0 at the upper edge.
        if (const auto curve = CurveOf(*canvas); curve && curve->Bends(static_cast<float>(layer.depth))) {
            DrawCurvedPicture(meshes, *curve, static_cast<float>(layer.depth), lo, hi, picture.texture());
            continue;
        }
        const glm::vec3 ex = ax * size.x * unit, ey = ay * size.y * unit;
        const glm::vec3 upperLeft = origin + (ax * lo.x + ay * hi.y) * unit;
        glm::mat4 model(1.0f);
        model[0] = glm::vec4(ex, 0.0f);
        model[1] = glm::vec4(-ey, 0.0f);
        model[2] = glm::vec4(normal, 0.0f);
        model[3] = glm::vec4(upperLeft, 1.0f);
        meshes.SetSurface(glm::vec4(1.0f), picture.texture(), 2, false, glm::vec4(1, 1, 0, 0));
        // The quad mesh spans -0.5..0.5: move it to 0..1 with uv (0,0) at the upper left.
        meshes.DrawMesh(MeshShape::Quad,
                        model * glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 0.0f)));
    }
    glEnable(GL_DEPTH_TEST);
    // Pictures of canvases no longer shown are dropped.
    for (auto it = pictures_.begin(); it != pictures_.end();)
        if (!shown.count(it->first)) {
            it->second.Release();
            it = pictures_.erase(it);
        } else {
            ++it;
        }
}

} // namespace engine::render::gl
