#include "engine/fx/SkyGradient.h"

#include "engine/scene/Registry.h"

REGISTER_TYPE_NAMED(engine::SkyGradient, "SkyGradient") {
    using engine::SkyGradient;
    type.Field("zenith", &SkyGradient::zenith);
    type.Field("horizon", &SkyGradient::horizon);
    type.Field("ground", &SkyGradient::ground);
    type.Field("sunDirection", &SkyGradient::sunDirection);
    type.Field("sunGlow", &SkyGradient::sunGlow);
}
