#pragma once
// Calls its bindings when a key goes down: a desktop shortcut, and how test scenes reach
// operations that nothing on screen offers yet.

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

#include <string>
#include <vector>

namespace engine {

class KeyTrigger final : public Behaviour {
public:
    std::string key; // as Input names keys: "space", "escape", letters
    std::vector<Binding> onKeyDown;

    void Update() override;
};

} // namespace engine
