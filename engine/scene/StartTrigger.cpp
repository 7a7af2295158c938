/*
 * Makes StartTrigger and its onStart bindings known to the type registry.
 */
#include "engine/scene/StartTrigger.h"

#include "engine/scene/Registry.h"

namespace engine {

REGISTER_TYPE(StartTrigger) {
    type.Field("onStart", &StartTrigger::onStart);
}

} // namespace engine
