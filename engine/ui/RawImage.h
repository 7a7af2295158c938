#pragma once
// A texture by name (a video frame, a picture) drawn as it is, tinted by its colour.

#include "engine/ui/Graphic.h"

#include <string>

namespace engine {

class RawImage : public Graphic {
public:
    std::string texture;
};

} // namespace engine
