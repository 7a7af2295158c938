/*
 * Registers the four references that make up a world-space button with the scene registry; no
 * logic runs here.
 */
#include "app/vr/WSButtonHolder.h"

#include "engine/scene/Registry.h"

REGISTER_TYPE(WSButtonHolder) {
    type.Field("rotationRoot", &WSButtonHolder::rotationRoot);
    type.Field("posScaleRoot", &WSButtonHolder::posScaleRoot);
    type.Field("button", &WSButtonHolder::button);
    type.Field("buttonHelper", &WSButtonHolder::buttonHelper);
}
