/*
 * Makes both SpriteDancer fields known to the engine's type registry by name.
 */
#include "app/ui/SpriteDancer.h"

#include "engine/scene/Registry.h"

REGISTER_TYPE(SpriteDancer) {
    type.Field("Dancer", &SpriteDancer::Dancer);
    type.Field("OriginalScale", &SpriteDancer::OriginalScale);
}
