#pragma once
// A scroll view: moves its content (a direct child of the viewport) so that the normalised
// positions hold, 0 at the bottom (left) end and 1 at the top (right) end. Content no larger than
// the viewport along an axis stays where it is on that axis.

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class ScrollRect : public Behaviour {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport; // empty: this object's own rect
    bool horizontal = true;
    bool vertical = true;
    float horizontalNormalizedPosition = 0.0f; // 0..1, clamped where used
    float verticalNormalizedPosition = 1.0f;   // 0..1, clamped where used

    // Set and place the content at once.
    void SetHorizontalNormalizedPosition(float value);
    void SetVerticalNormalizedPosition(float value);

    // Places the content by the two positions; also done each frame after Update, so that
    // positions written as fields take effect.
    void Apply();
    void LateUpdate() override { Apply(); }
};

} // namespace engine
