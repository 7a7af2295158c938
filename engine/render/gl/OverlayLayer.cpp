#include "engine/render/gl/OverlayLayer.h"

#include "engine/platform/Screen.h"
#include "engine/render/CanvasPainter.h"
#include "engine/render/Pictures.h"
#include "engine/ui/PointerEventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine::render::gl {
namespace {

// The look, in the cairo picture, of an element drawn on a quad: nothing, however it moves.
constexpr std::uint64_t kOnQuad = 0x9e3779b97f4a7c15ull;

} // namespace

std::string OverlayLayer::Init(UniformCache& uniforms) {
    return quads_.Init(uniforms);
}

void OverlayLayer::Draw(World& world, int width, int height, ScreenQuad& screen, FrameStats& stats) {
    auto* ui = world.FindSystem<PointerEventSystem>();
    std::vector<DrawnElement> elements;
    if (ui) elements = CollectElements(*ui, CanvasRenderMode::ScreenSpaceOverlay);
    if (elements.empty()) {
        motion_.clear();
        quads_.Draw({}, width, height, stats);
        return;
    }
    const double sx = static_cast<double>(width) / Screen::width();
    const double sy = static_cast<double>(height) / Screen::height();
    const double screenHeight = Screen::height();
    const ToDevice toDevice = [&](const glm::vec3& p) -> std::optional<DevicePoint> {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
        return DevicePoint(p.x * sx, (screenHeight - p.y) * sy);
    };
    // Each element's look and the box it may paint in (text may overflow its rectangle: up to
    // its own height, and half its width more sideways; a few pixels for antialiasing). The
    // picture's digest is made of the elements'.
    std::vector<ElementMark> marks;
    marks.reserve(elements.size());
    std::vector<std::uint64_t> looks;
    looks.reserve(elements.size());
    std::uint64_t digest =
        (static_cast<std::uint64_t>(Screen::width()) << 32 | Screen::height()) ^ 14695981039346656037ull;
    for (const DrawnElement& e : elements) {
        glm::dvec2 lo(1e18), hi(-1e18);
        const std::array<glm::vec3, 4> corners = e.object->GetComponent<RectTransform>()->GetWorldCorners();
        for (const glm::vec3& corner : corners)
            if (auto d = toDevice(corner)) lo = glm::min(lo, *d), hi = glm::max(hi, *d);
        const bool text = e.object->GetComponent<TextLabel>() != nullptr;
        const double padY = 4.0 + (text ? hi.y - lo.y : 0.0),
                     padX = padY + (text ? 0.5 * (hi.x - lo.x) : 0.0);
        const glm::ivec4 box(static_cast<int>(std::clamp(lo.x - padX, 0.0, double(width))),
                             static_cast<int>(std::clamp(lo.y - padY, 0.0, double(height))),
                             static_cast<int>(std::clamp(hi.x + padX, 0.0, double(width))),
                             static_cast<int>(std::clamp(hi.y + padY, 0.0, double(height))));
        looks.push_back(Digest(e, corners, 0));
        marks.push_back({e.object, PictureDigest(e, looks.back()), box});
    }
    // Which elements go on quads: walked from the last drawn, so that what is painted after each
    // is known.
    std::unordered_map<const SceneObject*, Motion> motion;
    std::vector<bool> onQuad(elements.size(), false);
    std::vector<glm::ivec4> paintedAfter;
    auto overlaps = [](const glm::ivec4& a, const glm::ivec4& b) {
        return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w;
    };
    std::vector<std::vector<PicturePlacement>> placements(elements.size());
    // What moved is known only among the same elements as last frame (an address may be another
    // object's by now).
    const bool sameElements = marks.size() == marks_.size() &&
                              std::equal(marks.begin(), marks.end(), marks_.begin(),
                                         [](const auto& a, const auto& b) { return a.object == b.object; });
    for (std::size_t i = elements.size(); i-- > 0;) {
        const DrawnElement& e = elements[i];
        Motion m{looks[i], PictureDigest(e, 0), kSettleFrames};
        auto it = sameElements ? motion_.find(e.object) : motion_.end();
        // Still until its look changes with the same pictures.
        if (it != motion_.end() && it->second.pictures == m.pictures)
            m.stillFrames =
                it->second.look == m.look ? std::min(it->second.stillFrames + 1, kSettleFrames) : 0;
        if (m.stillFrames < kSettleFrames && ShowsPictures(e) &&
            std::none_of(paintedAfter.begin(), paintedAfter.end(),
                         [&](const glm::ivec4& b) { return overlaps(b, marks[i].box); }))
            if (auto placed = PlacePictures(e, toDevice)) {
                onQuad[i] = true;
                placements[i] = std::move(*placed);
            }
        motion[e.object] = m;
        if (!onQuad[i] && PaintsSomething(e)) paintedAfter.push_back(marks[i].box);
    }
    motion_ = std::move(motion);
    // The cairo picture leaves the quads' elements out: they change it only by coming and going.
    std::vector<DrawnElement> painted;
    std::vector<PicturePlacement> quads;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (onQuad[i]) {
            marks[i].digest = kOnQuad;
            quads.insert(quads.end(), placements[i].begin(), placements[i].end());
        } else {
            painted.push_back(elements[i]);
        }
        digest = (digest ^ marks[i].digest) * 1099511628211ull;
    }
    const auto paintAll = [&](cairo_t* cr) { PaintElementsWithPictures(cr, painted, toDevice); };
    bool partial = overlay_.valid() && overlay_.width() == width && overlay_.height() == height &&
                   marks.size() == marks_.size() && digest != overlay_.digest();
    // The changed parts: each changed element's old and new boxes, parts that overlap
    // joined.
    std::vector<glm::ivec4> dirty;
    auto join = [](const glm::ivec4& a, const glm::ivec4& b) {
        return glm::ivec4(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w));
    };
    for (std::size_t i = 0; partial && i < marks.size(); ++i) {
        if (marks[i].object != marks_[i].object) {
            partial = false; // added, removed or reordered
        } else if (marks[i].digest != marks_[i].digest) {
            glm::ivec4 part = join(marks[i].box, marks_[i].box);
            if (part.z <= part.x || part.w <= part.y) continue;
            for (bool joined = true; joined;) {
                joined = false;
                for (std::size_t k = 0; k < dirty.size(); ++k)
                    if (overlaps(dirty[k], part)) {
                        part = join(part, dirty[k]);
                        dirty.erase(dirty.begin() + static_cast<std::ptrdiff_t>(k));
                        joined = true;
                        break;
                    }
            }
            dirty.push_back(part);
        }
    }
    long long dirtyArea = 0;
    for (const glm::ivec4& part : dirty)
        dirtyArea += static_cast<long long>(part.z - part.x) * (part.w - part.y);
    if (partial && !dirty.empty() && dirtyArea < static_cast<long long>(width) * height / 2) {
        std::vector<DrawnElement> touching;
        for (const glm::ivec4& part : dirty) {
            // Only what may paint inside the part: the rest would be clipped away.
            touching.clear();
            for (std::size_t i = 0; i < marks.size(); ++i)
                if (!onQuad[i] && overlaps(marks[i].box, part)) touching.push_back(elements[i]);
            overlay_.UpdatePart(part.x, part.y, part.z - part.x, part.w - part.y, digest,
                                [&](cairo_t* cr) { PaintElementsWithPictures(cr, touching, toDevice); });
        }
        stats.overlayRepainted = true;
        stats.overlayPixelsPainted = dirtyArea;
    } else if (overlay_.Update(width, height, digest, paintAll)) {
        stats.overlayRepainted = true;
        stats.overlayPixelsPainted = static_cast<long long>(width) * height;
    }
    marks_ = std::move(marks);
    screen.LayOver(overlay_, width, height, stats);
    quads_.Draw(quads, width, height, stats);
    stats.overlayPicturesOnQuads = static_cast<int>(quads.size());
}

void OverlayLayer::SetHud(HudPaint paint, std::uint64_t digest) {
    hudPaint_ = std::move(paint);
    hudDigest_ = digest;
}

void OverlayLayer::DrawHud(int width, int height, ScreenQuad& screen, FrameStats& stats) {
    if (!hudPaint_) return;
    hud_.Update(width, height, hudDigest_, [&](cairo_t* cr) { hudPaint_(cr, width, height); });
    screen.LayOver(hud_, width, height, stats);
}

} // namespace engine::render::gl
