/*
 * Arranges an element's children in a row, a column or a grid. LayoutNow gathers the children that
 * take part with their sizes, works out the padded area, and hands both to the subclass's Place,
 * which returns one lower-left corner per item in the same order. LayoutNow then turns each corner
 * into an anchored position. The group's own rectangle is read before any child is written. Place
 * counts on at least one item, which LayoutNow ensures.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/SceneObject.h"
#include "engine/scene/Registry.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// An absolute tolerance on each axis, which lets LayoutNow skip writes that would change nothing
// visible, as it runs every frame.
bool Near(glm::vec2 a, glm::vec2 b) {
    return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f;
}

// The block of `extent` placed in the area by the alignment fraction.
float Offset(float area, float extent, float fraction) {
    // An area of 200 and a block of 120 at fraction 0.5 give 40. A block larger than the area
    // gives a negative offset, so the overflow is shared out by the alignment: 100 and 120 give
    // -10.
    return (area - extent) * fraction;
}

} // namespace

glm::vec2 LayoutGroup::AlignmentFraction() const {
    // Relies on the enum running row by row from the top, three to a row: MiddleRight is 5, so 5 %
    // 3 = 2 gives x = 1 and 5 / 3 = 1 gives y = 0.5.
    const int a = static_cast<int>(childAlignment);
    return {static_cast<float>(a % 3) * 0.5f, 1.0f - static_cast<float>(a / 3) * 0.5f};
}

glm::vec2 LayoutGroup::ChildSize(const RectTransform& child) const {
    glm::vec2 size = child.size();
    if (auto* element = child.sceneObject().GetComponent<LayoutElement>(); element && element->enabled()) {
        // Each axis is replaced on its own, and 0 counts as a set size; only a negative value
        // keeps the child's own.
        if (element->preferredWidth >= 0.0f) size.x = element->preferredWidth;
        if (element->preferredHeight >= 0.0f) size.y = element->preferredHeight;
    }
    return size;
}

void LayoutGroup::LayoutNow() {
    auto* own = GetComponent<RectTransform>();
    if (!own) return;
    std::vector<Item> items;
    for (const auto& child : sceneObject().children()) {
        // Skipped children leave no gap: they get no item, so no spacing is counted for them.
        if (!child->activeSelf() || child->destroyRequested()) continue;
        if (auto* rect = child->GetComponent<RectTransform>()) items.push_back({rect, ChildSize(*rect)});
    }
    // Must come before Place, where size() - 1 is unsigned and would wrap round for an empty list.
    if (items.empty()) return;
    const UiRect area = own->rect();
    // The space has y upwards, so the lower-left corner moves in by left (x) and bottom (w).
    // Padding wider than the rectangle gives an area of size 0, not a negative one.
    const glm::vec2 areaMin(area.x + padding.x, area.y + padding.w);
    const glm::vec2 areaSize(std::max(area.width - padding.x - padding.y, 0.0f),
                             std::max(area.height - padding.z - padding.w, 0.0f));
    const std::vector<glm::vec2> corners = Place(items, areaMin, areaSize);
    for (std::size_t i = 0; i < items.size(); ++i) {
        RectTransform& child = *items[i].rect;
        // Anchored at the group's pivot: the anchored position is then a point of the group's space.
        if (child.anchorMin != own->pivot || child.anchorMax != own->pivot) {
            child.anchorMin = own->pivot;
            child.anchorMax = own->pivot;
        }
        if (!Near(child.sizeDelta, items[i].size)) child.sizeDelta = items[i].size;
        // From lower-left corner to pivot point: corner (10, 20), size (100, 40) and a pivot of
        // (0.5, 0.5) give (60, 40).
        const glm::vec2 position = corners[i] + child.pivot * items[i].size;
        if (!Near(child.anchoredPosition(), position)) child.SetAnchoredPosition(position);
    }
}

std::vector<glm::vec2> HorizontalLayoutGroup::Place(const std::vector<Item>& items, glm::vec2 areaMin,
                                                    glm::vec2 areaSize) {
    // Spacing lies only between neighbours, so three items have two gaps.
    float width = spacing * static_cast<float>(items.size() - 1);
    for (const Item& item : items)
        width += item.size.x;
    const glm::vec2 align = AlignmentFraction();
    float x = areaMin.x + Offset(areaSize.x, width, align.x);
    std::vector<glm::vec2> corners;
    for (const Item& item : items) {
        corners.push_back({x, areaMin.y + Offset(areaSize.y, item.size.y, align.y)});
        x += item.size.x + spacing;
    }
    return corners;
}

std::vector<glm::vec2> VerticalLayoutGroup::Place(const std::vector<Item>& items, glm::vec2 areaMin,
                                                  glm::vec2 areaSize) {
    float height = spacing * static_cast<float>(items.size() - 1);
    for (const Item& item : items)
        height += item.size.y;
    const glm::vec2 align = AlignmentFraction();
    // The column is laid out downwards, so the fraction is measured from the top. An area 200 high
    // from y = 0 with a block of 120 starts at 200 when aligned to the top, and at 160 when
    // aligned to the middle.
    float top = areaMin.y + areaSize.y - Offset(areaSize.y, height, 1.0f - align.y);
    std::vector<glm::vec2> corners;
    for (const Item& item : items) {
        // Taken off before the corner is stored, because a corner is the item's lower edge.
        top -= item.size.y;
        corners.push_back({areaMin.x + Offset(areaSize.x, item.size.x, align.x), top});
        top -= spacing;
    }
    return corners;
}

std::vector<glm::vec2> GridLayoutGroup::Place(const std::vector<Item>& items, glm::vec2 areaMin,
                                              glm::vec2 areaSize) {
    const int count = static_cast<int>(items.size());
    int columns = constraintCount;
    // n cells have only n - 1 gaps, so one spacing is added to the width before dividing: width
    // 330, cells of 100 and spacing 10 give 340 / 110, so 3 columns. If cell and spacing add up to
    // 0 or less, everything goes in one row.
    if (columns <= 0)
        columns = cellSize.x + spacing.x > 0.0f
                      ? static_cast<int>(std::floor((areaSize.x + spacing.x) / (cellSize.x + spacing.x)))
                      : count;
    // At least one column, which also keeps the next division valid, and no more than there are
    // items, so that empty columns do not shift the aligned block.
    columns = std::clamp(columns, 1, std::max(count, 1));
    // Rounds up: 7 items in 3 columns need (7 + 2) / 3 = 3 rows.
    const int rows = (count + columns - 1) / columns;
    const glm::vec2 block(static_cast<float>(columns) * cellSize.x +
                              static_cast<float>(columns - 1) * spacing.x,
                          static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y);
    const glm::vec2 align = AlignmentFraction();
    const float left = areaMin.x + Offset(areaSize.x, block.x, align.x);
    const float top = areaMin.y + areaSize.y - Offset(areaSize.y, block.y, 1.0f - align.y);
    std::vector<glm::vec2> corners;
    for (int i = 0; i < count; ++i) {
        const int column = i % columns, row = i / columns;
        // The lower edge of a row lies below its own cell as well, hence row + 1 heights but only
        // row gaps: with cells 50 high and spacing 10, row 1 is at top - 110.
        corners.push_back(
            {left + static_cast<float>(column) * (cellSize.x + spacing.x),
             top - static_cast<float>(row + 1) * cellSize.y - static_cast<float>(row) * spacing.y});
    }
    return corners;
}

// These numbers must match the enum's, since AlignmentFraction computes with them.
REGISTER_TYPE(TextAnchor) {
    type.Enum({{"UpperLeft", 0},
               {"UpperCenter", 1},
               {"UpperRight", 2},
               {"MiddleLeft", 3},
               {"MiddleCenter", 4},
               {"MiddleRight", 5},
               {"LowerLeft", 6},
               {"LowerCenter", 7},
               {"LowerRight", 8}});
}

REGISTER_TYPE(LayoutGroup) {
    type.Field("childAlignment", &LayoutGroup::childAlignment);
    type.Field("padding", &LayoutGroup::padding);
    type.Operation("LayoutNow", &LayoutGroup::LayoutNow);
}

REGISTER_TYPE(HorizontalLayoutGroup) {
    type.Base<LayoutGroup>();
    type.Field("spacing", &HorizontalLayoutGroup::spacing);
}

REGISTER_TYPE(VerticalLayoutGroup) {
    type.Base<LayoutGroup>();
    type.Field("spacing", &VerticalLayoutGroup::spacing);
}

REGISTER_TYPE(GridLayoutGroup) {
    type.Base<LayoutGroup>();
    type.Field("cellSize", &GridLayoutGroup::cellSize);
    type.Field("spacing", &GridLayoutGroup::spacing);
    type.Field("constraintCount", &GridLayoutGroup::constraintCount);
}

} // namespace engine
