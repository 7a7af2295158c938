/*
 * Registers TestProbe as a type and exposes its label field.
 */
#include "tests/engine/core/TestProbe.h"

#include "engine/scene/Registry.h"

namespace engine::test {

REGISTER_TYPE(TestProbe) {
    type.Field("label", &TestProbe::label);
}

} // namespace engine::test
