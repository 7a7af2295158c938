/*
 * Registers the minimum and preferred sizes; a layout group's default ChildSize takes the
 * preferred ones that are 0 or more.
 */
#include "engine/ui/LayoutElement.h"

#include "engine/scene/Registry.h"

namespace engine {

REGISTER_TYPE(LayoutElement) {
    type.Field("minWidth", &LayoutElement::minWidth);
    type.Field("minHeight", &LayoutElement::minHeight);
    type.Field("preferredWidth", &LayoutElement::preferredWidth);
    type.Field("preferredHeight", &LayoutElement::preferredHeight);
}

} // namespace engine
