/*
 * Registers the light's settings and its kinds by name, so they can be reached as run-time type
 * data.
 */
#include "engine/fx/Light.h"

#include "engine/scene/Registry.h"

REGISTER_TYPE_NAMED(engine::LightType, "LightType") {
    // These numbers must match the declaration order of LightType.
    type.Enum({{"Directional", 0}, {"Point", 1}, {"Spot", 2}});
}

REGISTER_TYPE_NAMED(engine::Light, "Light") {
    using engine::Light;
    type.Field("type", &Light::type);
    type.Field("color", &Light::color);
    type.Field("intensity", &Light::intensity);
    type.Field("range", &Light::range);
    type.Field("spotAngle", &Light::spotAngle);
    type.Property("enabled", [](const Light& l) { return l.enabled(); });
}
