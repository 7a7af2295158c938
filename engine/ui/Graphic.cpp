/*
 * Fades a graphic's renderer alpha through a tween, and multiplies colour, renderer and
 * canvas-group alpha into the value it is drawn with.
 */
#include "engine/ui/Graphic.h"

#include "engine/scene/Registry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    // Stopped first, even for an immediate set, so that an old fade cannot go on writing over the
    // new alpha.
    Tween::Cancel(crossFadeTween_);
    crossFadeTween_ = 0;
    // A target that is NaN or infinite keeps the current alpha, as clamping would let NaN through.
    alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : rendererAlpha;
    // Written negated so that a NaN duration also sets at once.
    if (!(duration > 0.0f)) {
        rendererAlpha = alpha;
        return;
    }
    crossFadeTween_ = Tween::RendererAlpha(this, alpha, duration).SetIgnoreTimeScale(ignoreTimeScale).id();
}

float Graphic::drawnAlpha() const {
    return std::clamp(color.a, 0.0f, 1.0f) * std::clamp(rendererAlpha, 0.0f, 1.0f) *
           UiStateOf(sceneObject()).alpha;
}

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    return CanvasOf(sceneObject());
}

REGISTER_TYPE(Graphic) {
    type.Field("color", &Graphic::color);
    type.Field("raycastTarget", &Graphic::raycastTarget);
    type.Property("rendererAlpha", [](const Graphic& g) { return g.rendererAlpha; });
}

} // namespace engine
