/*
 * Polls one key each Update and calls the bindings in order; an empty key calls nothing.
 */
#include "engine/scene/KeyTrigger.h"

#include "engine/core/Input.h"
#include "engine/scene/Registry.h"

namespace engine {

void KeyTrigger::Update() {
    if (!key.empty() && Input::GetKeyDown(key)) InvokeAll(onKeyDown);
}

REGISTER_TYPE(KeyTrigger) {
    type.Field("key", &KeyTrigger::key);
    type.Field("onKeyDown", &KeyTrigger::onKeyDown);
}

} // namespace engine
