/*
 * Registers the texture name as a field, on top of Graphic's own.
 */
#include "engine/ui/RawImage.h"

#include "engine/scene/Registry.h"

namespace engine {

REGISTER_TYPE(RawImage) {
    type.Base<Graphic>();
    type.Field("texture", &RawImage::texture);
}

} // namespace engine
