#pragma once
// The base of everything a canvas draws: a colour, whether it catches the pointer, and the
// renderer's own alpha (what CrossFadeAlpha animates, apart from the colour).

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace engine {

class Canvas;
class RectTransform;

class Graphic : public Behaviour {
public:
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    // Catches the pointer (when shown and no canvas group above lets the pointer through). A
    // fully transparent colour still catches it, so a clear image can guard what lies below.
    bool raycastTarget = true;
    float rendererAlpha = 1.0f; // 0..1

    // Fades the renderer alpha to `alpha` over `duration` seconds (unscaled with
    // ignoreTimeScale); a new cross-fade replaces the one running. 0 seconds sets it at once.
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

    // The alpha it is drawn with: colour, renderer and canvas groups.
    float drawnAlpha() const;
    RectTransform* rectTransform() const;
    Canvas* canvas() const;

protected:
    Graphic() = default;

private:
    int crossFadeTween_ = 0;
};

} // namespace engine
