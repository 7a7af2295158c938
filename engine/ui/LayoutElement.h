#pragma once
// Sizes a layout asks an element for; -1 leaves one unset.

#include "engine/core/Component.h"

namespace engine {

class LayoutElement : public Behaviour {
public:
    float minWidth = -1.0f;
    float minHeight = -1.0f;
    float preferredWidth = -1.0f;
    float preferredHeight = -1.0f;
};

} // namespace engine
