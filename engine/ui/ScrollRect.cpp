/*
 * Turns two normalised scroll positions into a shift of the content's Transform. The setters store
 * a value and call Apply, which measures where the content is now and moves it by the difference
 * to where it belongs, so repeating it on placed content changes nothing.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/SceneObject.h"
#include "engine/scene/Registry.h"

#include <algorithm>
#include <cmath>

namespace engine {

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    horizontalNormalizedPosition = value;
    Apply();
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    verticalNormalizedPosition = value;
    Apply();
}

void ScrollRect::Apply() {
    RectTransform* view = viewport ? viewport.get() : GetComponent<RectTransform>();
    RectTransform* moved = content.get();
    // The shift is computed in the viewport's space and added to a local position, which only
    // agree for a direct child.
    if (!view || !moved || moved->sceneObject().parent() != &view->sceneObject()) return;

    // The content's extent in the viewport's space (its parent's), from its corners.
    const Transform& viewTransform = view->transform();
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    for (const glm::vec3& corner : moved->GetWorldCorners()) {
        const glm::vec2 local(viewTransform.InverseTransformPoint(corner));
        lo = glm::min(lo, local);
        hi = glm::max(hi, local);
    }
    const UiRect shown = view->rect();
    const bool axes[2] = {horizontal, vertical};
    const float positions[2] = {horizontalNormalizedPosition, verticalNormalizedPosition};
    glm::vec2 delta(0.0f);
    for (int i = 0; i < 2; ++i) {
        const float hidden = (hi[i] - lo[i]) - (i == 0 ? shown.width : shown.height);
        if (!axes[i] || !(hidden > 0.0f) || !std::isfinite(positions[i])) continue;
        const float p = std::clamp(positions[i], 0.0f, 1.0f);
        const float viewLow = shown.min()[i];
        // With a viewport from -50 to 50 and content 300 high, hidden is 200: position 0 puts the
        // content's low edge at -50, position 1 at -250, so that its top meets the viewport's top
        // at 50.
        delta[i] = (viewLow - p * hidden) - lo[i];
    }
    if (std::abs(delta.x) < 1e-4f && std::abs(delta.y) < 1e-4f) return;
    Transform& t = moved->transform();
    // Written through the Transform; the content's next layout sync takes it in as its anchored
    // position.
    t.SetLocalPosition(t.localPosition() + glm::vec3(delta, 0.0f));
}

REGISTER_TYPE(ScrollRect) {
    type.Field("content", &ScrollRect::content);
    type.Field("viewport", &ScrollRect::viewport);
    type.Field("horizontal", &ScrollRect::horizontal);
    type.Field("vertical", &ScrollRect::vertical);
    type.Field("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition);
    type.Field("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition);
}

} // namespace engine
