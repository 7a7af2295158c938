// `expect state OBJECT STATE`: the animator on the object found by name is in STATE on its
// first layer.

#include "player/Script.h"
#include "player/Session.h"
#include "player/Verbs.h"

#include "engine/anim/Animator.h"
#include "engine/core/World.h"

#include <string>

namespace player {
namespace {

void ExpectState(Session& s, const ScriptLine& line) {
    const std::string& name = line.args[0];
    const std::string& state = line.args[1];
    // Inactive objects too: their animators keep their state, and the check says which it is.
    const engine::SceneObject* object = s.world().FindObject(name, true);
    if (!object) {
        s.Report(line, false, "no object named '" + name + "'");
        return;
    }
    const engine::Animator* animator = object->GetComponent<engine::Animator>();
    if (!animator) {
        s.Report(line, false, "'" + name + "' has no animator");
        return;
    }
    if (!animator->controller) {
        s.Report(line, false, "the animator on '" + name + "' has no controller");
        return;
    }
    std::string seen = "'" + name + "' is in state '" + animator->GetCurrentStateName(0) + "'";
    if (animator->IsInTransition(0)) seen += " (blending to '" + animator->GetNextStateName(0) + "')";
    s.Report(line, animator->IsInState(0, state), seen);
}

const VerbRegistrar stateVerb{"expect state", &ExpectState};

} // namespace
} // namespace player
