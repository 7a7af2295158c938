#pragma once
// A picture (a sprite by name) tinted by its colour; `fillAmount` is the shown part of a filled
// image (a bar or a ring).

#include "engine/ui/Graphic.h"

#include <string>

namespace engine {

class Image : public Graphic {
public:
    std::string sprite;      // empty: a plain rectangle of the colour
    float fillAmount = 1.0f; // 0..1; values outside are clamped where they are used
};

} // namespace engine
