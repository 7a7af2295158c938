/*
 * Registers the two test components under the names scene entries and click bindings use, with the
 * counter's field and operations.
 */
#include "tests/engine/ui/UiTestSupport.h"

#include "engine/scene/Registry.h"

REGISTER_TYPE_NAMED(engine::test::PointerProbe, "UiTestPointerProbe") {}

REGISTER_TYPE_NAMED(engine::test::UiTestCounter, "UiTestCounter") {
    type.Field("count", &engine::test::UiTestCounter::count);
    type.Operation("Count", &engine::test::UiTestCounter::Count);
    type.Operation("Add", &engine::test::UiTestCounter::Add);
}
