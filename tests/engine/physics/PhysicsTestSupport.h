/*
 * Gives each test its own world and turns hook calls into lines of text that can be compared.
 * Builders place objects in the scene, the step helpers advance it, and probes append what they
 * hear to a single shared trace. Tests then count lines in that trace or take it, which empties it
 * for the next phase. The trace outlives the worlds, so the fixture clears it at the start, and a
 * test that builds further worlds has to do so itself.
 */
#pragma once
// A world stepped one fixed step per frame, object builders, and a behaviour that writes the
// contact and trigger hooks it receives into a trace.

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine::test {

constexpr float kStep = 0.02f;

// Entries read "Receiver:Hook:Other".
inline std::vector<std::string>& ContactTrace() {
    // One list serves the whole process, which lets probes on different objects record their
    // relative order.
    static std::vector<std::string> trace;
    return trace;
}

inline std::vector<std::string> TakeContactTrace() {
    std::vector<std::string> out;
    // Swapping with an empty vector hands the lines over and clears the trace in one go.
    out.swap(ContactTrace());
    return out;
}

inline std::size_t CountOf(const std::vector<std::string>& trace, const std::string& entry) {
    std::size_t n = 0;
    for (const auto& e : trace)
        n += e == entry;
    return n;
}

class ContactProbe : public Behaviour {
public:
    // Records are kept as copies so a test can look at them after the hook has returned.
    std::vector<Collision> enters, stays, exits;
    std::function<void(ContactProbe&, const Collision&)> onEnter;
    std::function<void(ContactProbe&, Collider&)> onTriggerEnter;

    void OnCollisionEnter(const Collision& c) override {
        Record("OnCollisionEnter", c);
        enters.push_back(c);
        // The callback comes last because it may deactivate or destroy objects, this probe's own
        // included. By then the line and the record are stored.
        if (onEnter) onEnter(*this, c);
    }
    void OnCollisionStay(const Collision& c) override {
        Record("OnCollisionStay", c);
        stays.push_back(c);
    }
    void OnCollisionExit(const Collision& c) override {
        Record("OnCollisionExit", c);
        exits.push_back(c);
    }
    void OnTriggerEnter(Collider& other) override {
        Record("OnTriggerEnter", other.sceneObject().name());
        if (onTriggerEnter) onTriggerEnter(*this, other);
    }
    void OnTriggerStay(Collider& other) override { Record("OnTriggerStay", other.sceneObject().name()); }
    void OnTriggerExit(Collider& other) override { Record("OnTriggerExit", other.sceneObject().name()); }

private:
    void Record(const char* hook, const Collision& c) {
        Record(hook, c.sceneObject ? c.sceneObject->name() : std::string("?"));
    }
    void Record(const char* hook, const std::string& other) {
        ContactTrace().push_back(sceneObject().name() + ":" + hook + ":" + other);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() : world(WorldConfig{1, kStep}) { ContactTrace().clear(); }

    // One frame of exactly one fixed step.
    void StepOnce() { world.Step(kStep); }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            StepOnce();
    }

    static SceneObject* Object(const std::string& name, const glm::vec3& position = glm::vec3(0.0f),
                               SceneObject* parent = nullptr) {
        SceneObject* o = SceneObject::Create(name, parent);
        o->transform().SetPosition(position);
        return o;
    }
    // A static floor whose top face is at y = top.
    static SceneObject* Floor(float top = 0.0f, const std::string& name = "Floor") {
        // The box is 1 high, so its centre lies half a unit under the top: a top of -20 puts it at
        // -20.5.
        SceneObject* o = Object(name, {0.0f, top - 0.5f, 0.0f});
        o->AddComponent<BoxCollider>()->size = {40.0f, 1.0f, 40.0f};
        return o;
    }
    static Rigidbody* Ball(const std::string& name, const glm::vec3& position, float radius = 0.5f) {
        SceneObject* o = Object(name, position);
        o->AddComponent<SphereCollider>()->radius = radius;
        return o->AddComponent<Rigidbody>();
    }

    PhysicsSystem& physics() { return world.System<PhysicsSystem>(); }

    World world;
};

} // namespace engine::test
