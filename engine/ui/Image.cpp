/*
 * Registers an image's sprite and fill amount on top of Graphic's fields.
 */
#include "engine/ui/Image.h"

#include "engine/scene/Registry.h"

namespace engine {

REGISTER_TYPE(Image) {
    type.Base<Graphic>();
    type.Field("sprite", &Image::sprite);
    type.Field("fillAmount", &Image::fillAmount);
}

} // namespace engine
