#pragma once
// Layout groups place the active children of their element one after another: in a row, in a
// column, or in a grid of equal cells, inside the element's rectangle less its padding, the block
// aligned by `childAlignment`. Each child keeps its size (a LayoutElement's preferred size, where
// set, replaces it; a grid gives every child the cell size) and is anchored at the group's pivot,
// so its anchored position is where the layout put it. Layout runs after every frame's updates
// (children made in Update are placed by the end of that frame) and on `LayoutNow()`.

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace engine {

class RectTransform;

enum class TextAnchor : std::int32_t {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

class LayoutGroup : public Behaviour {
public:
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    glm::vec4 padding{0.0f}; // left, right, top, bottom

    void LateUpdate() override { LayoutNow(); }
    void LayoutNow();

protected:
    struct Item {
        RectTransform* rect;
        glm::vec2 size;
    };
    // The children's lower-left corners in the group's own space (pivot at the origin), given the
    // content area's lower-left corner and size.
    virtual std::vector<glm::vec2> Place(const std::vector<Item>& items, glm::vec2 areaMin,
                                         glm::vec2 areaSize) = 0;
    virtual glm::vec2 ChildSize(const RectTransform& child) const;
    // 0 left .. 1 right, 0 bottom .. 1 top.
    glm::vec2 AlignmentFraction() const;
};

// Children side by side, left to right.
class HorizontalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;

protected:
    std::vector<glm::vec2> Place(const std::vector<Item>& items, glm::vec2 areaMin,
                                 glm::vec2 areaSize) override;
};

// Children one below the other, top to bottom.
class VerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;

protected:
    std::vector<glm::vec2> Place(const std::vector<Item>& items, glm::vec2 areaMin,
                                 glm::vec2 areaSize) override;
};

// Equal cells filled left to right, then top to bottom; `constraintCount` columns (0: as many as
// fit the width, at least one).
class GridLayoutGroup : public LayoutGroup {
public:
    glm::vec2 cellSize{100.0f, 100.0f};
    glm::vec2 spacing{0.0f};
    int constraintCount = 0;

protected:
    std::vector<glm::vec2> Place(const std::vector<Item>& items, glm::vec2 areaMin,
                                 glm::vec2 areaSize) override;
    glm::vec2 ChildSize(const RectTransform&) const override { return cellSize; }
};

} // namespace engine
