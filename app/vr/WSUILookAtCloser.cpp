/*
 * Runs the callback in onLookAt each time a pointer enters; with none set, entering does nothing.
 */
#include "app/vr/WSUILookAtCloser.h"

#include "engine/scene/Registry.h"

void WSUILookAtCloser::OnPointerEnter(const engine::PointerEventData&) {
    if (auto action = onLookAt) action();
}

REGISTER_TYPE(WSUILookAtCloser) {
    type.Property("hasCallback", [](const WSUILookAtCloser& c) { return static_cast<bool>(c.onLookAt); });
}
