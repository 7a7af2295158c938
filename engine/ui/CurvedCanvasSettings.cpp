#include "engine/ui/CurvedCanvasSettings.h"

#include "engine/scene/Registry.h"

#include <algorithm>

namespace engine {

void CurvedCanvasSettings::SetAngle(float degrees) {
    angle = std::clamp(degrees, 0.0f, 360.0f);
}

REGISTER_TYPE(CurvedCanvasSettings) {
    type.Field("angle", &CurvedCanvasSettings::angle);
    type.Operation("SetAngle", &CurvedCanvasSettings::SetAngle);
}

} // namespace engine
