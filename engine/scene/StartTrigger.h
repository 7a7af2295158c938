#pragma once
// Calls its bindings once, when it starts: how a scene file sets up what no component of the
// scene does on its own.

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

#include <vector>

namespace engine {

class StartTrigger final : public Behaviour {
public:
    std::vector<Binding> onStart;

    void Start() override { InvokeAll(onStart); }
};

} // namespace engine
