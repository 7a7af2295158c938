// Session verbs of the viewer's head: `look PITCH YAW [SECONDS]` and `gaze OBJECT [SECONDS]`.

#include "player/BindingQuery.h"
#include "player/Script.h"
#include "player/Session.h"
#include "player/Verbs.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/xr/Camera.h"
#include "engine/xr/EventTrigger.h"
#include "engine/xr/GazePointer.h"
#include "engine/xr/XrSystem.h"

#include <cstdint>
#include <optional>

namespace player {
namespace {

constexpr double kDefaultGazeSeconds = 0.5;

engine::HeadPose& Head(Session& session) {
    return session.world().System<engine::XrSystem>().head();
}

// Every head command takes over from the ones before it: a gaze's look back to the horizon is
// dropped when another look or gaze came in between.
std::uint64_t& HeadCommands() {
    static std::uint64_t count = 0;
    return count;
}

void Look(Session& session, const ScriptLine& line) {
    ++HeadCommands();
    const double seconds = line.args.size() > 2 ? line.Number(2) : 0.0;
    Head(session).TurnTo(static_cast<float>(line.Number(0)), static_cast<float>(line.Number(1)),
                         static_cast<float>(seconds));
}

// The first active object, in scene order, with a component that `calls` accepts.
template <class Accept>
engine::SceneObject* FindCaller(engine::World& world, Accept&& calls) {
    engine::SceneObject* found = nullptr;
    auto visit = [&](engine::SceneObject& object, auto& self) -> void {
        if (found || !object.activeInHierarchy()) return;
        for (auto& c : object.components())
            if (!c->destroyRequested() && calls(*c)) {
                found = &object;
                return;
            }
        for (std::size_t i = 0; i < object.childCount() && !found; ++i)
            self(*object.child(i), self);
    };
    world.ForEachScene([&](engine::Scene& scene) {
        for (std::size_t i = 0; i < scene.rootCount() && !found; ++i)
            visit(*scene.roots()[i], visit);
    });
    return found;
}

// An active object by name or path; else the gaze target whose entries call "Type.Operation"
// (with ARG when written "Type.Operation(ARG)"), else the button whose click does.
engine::SceneObject* FindGazeObject(engine::World& world, const std::string& name) {
    if (engine::SceneObject* object = world.FindObject(name)) return object;
    const std::optional<BindingQuery> query = ParseBindingQuery(name);
    if (!query) return nullptr;
    if (auto* trigger = FindCaller(world, [&](engine::Component& c) {
            auto* t = dynamic_cast<engine::EventTrigger*>(&c);
            if (!t) return false;
            for (const engine::EventTriggerEntry& entry : t->entries)
                if (CallsBinding(entry.calls, *query)) return true;
            return false;
        }))
        return trigger;
    return FindCaller(world, [&](engine::Component& c) {
        auto* b = dynamic_cast<engine::Button*>(&c);
        return b && CallsBinding(b->onClick, *query);
    });
}

void Gaze(Session& session, const ScriptLine& line) {
    const std::string& name = line.args[0];
    engine::SceneObject* object = FindGazeObject(session.world(), name);
    if (!object) {
        const bool binding = name.find('.') != std::string::npos;
        return session.Fail(line, "nothing to gaze at: no active object '" + name + "'" +
                                      (binding ? " and no gaze target calls " + name : ""));
    }
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return session.Fail(line, "no main camera to gaze with");

    // The head turns the camera in its parent's space.
    engine::Vector3 direction = engine::GazePointer::AimPoint(*object) - camera->transform().position();
    if (engine::Transform* parent = camera->transform().parent())
        direction = glm::inverse(parent->rotation()) * direction;
    float pitch = 0.0f, yaw = 0.0f;
    if (!engine::HeadPose::AnglesToward(direction, pitch, yaw))
        return session.Fail(line, "'" + name + "' is where the camera is");

    const std::uint64_t command = ++HeadCommands();
    Head(session).Set(pitch, yaw);
    const double seconds = line.args.size() > 1 ? line.Number(1) : kDefaultGazeSeconds;
    session.Schedule(session.time() + seconds, [&session, command] {
        if (HeadCommands() != command) return;
        engine::HeadPose& head = Head(session);
        head.Set(0.0f, head.yaw());
    });
}

const VerbRegistrar lookVerb{"look", &Look};
const VerbRegistrar gazeVerb{"gaze", &Gaze};

} // namespace
} // namespace player
