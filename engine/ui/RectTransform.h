#pragma once
// The rectangle of a 2D interface element, placed in its parent's rectangle by anchors.
//
// Anchors (0..1 of the parent's rectangle) give the anchor rectangle; the element's size is the
// anchor rectangle's size plus `sizeDelta`; `pivot` (0..1 of the element) is the point that sits
// at the anchor reference point (the anchor rectangle's point at the pivot's fraction) plus the
// anchored position. The object's Transform carries the result: its local position's x and y are
// kept equal to anchor reference + anchored position, and a local position written directly (a
// tween, a script) is taken back as the new anchored position. Z, rotation and scale are the
// Transform's own.
//
// A rect whose parent has no rect is a root: its size is `sizeDelta` and its anchored position is
// its local position. The root of a screen-space overlay canvas is sized and placed by the canvas
// (see Canvas.h): there, world space is screen pixels with the origin at the lower left.

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <array>
#include <optional>

namespace engine {

class Canvas;

// x, y: the lower-left corner; width, height: the size.
struct UiRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

class RectTransform final : public Component {
public:
    enum class Axis { Horizontal, Vertical };

    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    glm::vec2 anchoredPosition() const;
    // Moves the Transform at once; on an object still being loaded, once it has joined a scene
    // (so an anchored position in a scene file wins over the file's transform position).
    void SetAnchoredPosition(glm::vec2 position);

    // The element's size from its anchors, `sizeDelta` and the parent's size.
    glm::vec2 size() const;
    // The rectangle in the element's own space: the pivot at the origin.
    UiRect rect() const;
    // Keeps the anchors and sets `sizeDelta` so that the size along axis becomes `size`.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // Corners in world space: lower left, upper left, upper right, lower right. For elements of a
    // screen-space overlay canvas these are screen pixels.
    std::array<glm::vec3, 4> GetWorldCorners() const;
    // The bounding box of the world corners in screen pixels; only under an overlay canvas.
    std::optional<UiRect> ScreenRect() const;

    // The plane the element lies in: a point on it (the pivot) and its normal, the element's
    // forward axis (+Z of its Transform; a viewer in front of the element looks along it).
    glm::vec3 WorldPlanePoint() const;
    glm::vec3 WorldNormal() const;
    // Where a world ray meets the element's rectangle (front or back), with the distance along
    // the ray; nothing when it misses or runs parallel.
    struct RayHit {
        glm::vec3 point{0.0f};
        float distance = 0.0f;
    };
    std::optional<RayHit> IntersectRay(const glm::vec3& origin, const glm::vec3& direction) const;

    // The outermost canvas above (or on) this element; nullptr when there is none.
    Canvas* rootCanvas() const;

    // Brings this element's Transform up to date with its anchors (see above); ancestors too.
    void SyncLayout() const;
    // The same for this element alone, when its ancestors are known to be up to date.
    void SyncLayoutSelf() const;

private:
    struct Frame {
        glm::vec2 size{0.0f};
        glm::vec2 pivot{0.5f};
    };
    std::optional<Frame> ParentFrame() const;
    glm::vec2 AnchorReference() const;

    mutable glm::vec2 anchored_{0.0f};
    mutable bool anchoredPending_ = false; // set before the object joined a scene
    mutable bool synced_ = false;
    mutable glm::vec2 lastLocal_{0.0f};
    mutable glm::vec2 lastReference_{0.0f};
};

// The rect of object's parent, when it has one.
RectTransform* ParentRect(const SceneObject& object);
// Brings every rect of the active tree under root up to date, parents first.
void SyncRectTree(const SceneObject& root);

} // namespace engine
