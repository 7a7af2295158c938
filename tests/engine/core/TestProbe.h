#pragma once
// A behaviour that writes every hook it receives into one shared trace, for order tests.

#include "engine/core/Component.h"
#include "engine/core/World.h"

#include <functional>
#include <string>
#include <vector>

namespace engine::test {

// Entries read "label:Hook".
inline std::vector<std::string>& Trace() {
    static std::vector<std::string> trace;
    return trace;
}

// The trace since the last call, which clears it.
inline std::vector<std::string> TakeTrace() {
    std::vector<std::string> out;
    out.swap(Trace());
    return out;
}

class TestProbe : public Behaviour {
public:
    std::string label; // the object's name when empty
    // Optional actions run inside the hooks, after they are recorded.
    std::function<void(TestProbe&)> onStart, onUpdate;

    void Awake() override { Record("Awake"); }
    void OnEnable() override { Record("OnEnable"); }
    void Start() override {
        Record("Start");
        if (onStart) onStart(*this);
    }
    void Update() override {
        Record("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Record("LateUpdate"); }
    void FixedUpdate() override { Record("FixedUpdate"); }
    void OnDisable() override { Record("OnDisable"); }
    void OnDestroy() override { Record("OnDestroy"); }

    void Record(const std::string& what) const {
        Trace().push_back((label.empty() ? sceneObject().name() : label) + ":" + what);
    }
};

// Creates an object (a root, or under parent) carrying one probe.
inline TestProbe* MakeProbe(const std::string& name, SceneObject* parent = nullptr) {
    return SceneObject::Create(name, parent)->AddComponent<TestProbe>();
}

} // namespace engine::test
