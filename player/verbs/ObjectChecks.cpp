// `expect objects NAME N`: N live objects are named NAME or carry a component of type NAME, so a
// session can see that something is gone or was not doubled. `expect param OBJECT NAME VALUE`:
// the animator on OBJECT holds VALUE in its parameter NAME (bools and triggers as true or false).

#include "player/Script.h"
#include "player/Session.h"
#include "player/Verbs.h"

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

#include <string>

namespace player {
namespace {

// Two checks read the world's state and report what they found along with the verdict. Counting
// walks down from the roots of each scene and tests each object by name first, then by component
// type. The parameter check follows a chain from object to animator to controller to declared
// parameter and reports a failure at the first missing link. Its value is turned into text and
// compared with the script's word as text.
void ExpectObjects(Session& s, const ScriptLine& line) {
    const std::string& name = line.args[0];
    long long expected = 0;
    ParseInteger(line.args[1], expected);
    const engine::TypeInfo* type = engine::TypeRegistry::Find(name);
    // NAME may belong to a type that is no component. It is then dropped, so names alone count and
    // the report leaves out "or carrying a".
    if (type && type->kind != engine::TypeInfo::Kind::Component) type = nullptr;
    long long count = 0;
    // A lambda cannot name itself, so it receives itself as `self` to recurse into the children.
    auto visit = [&](const engine::SceneObject& object, auto& self) -> void {
        // Returning here skips the whole subtree: children of an object about to be destroyed are
        // not counted, whatever their own state.
        if (object.destroyRequested()) return;
        bool counts = object.name() == name;
        // Components are searched when the name did not match, and the first hit ends the search,
        // so an object adds at most 1 even with two matching components. IsA lets derived types
        // count too.
        if (!counts && type)
            for (const auto& c : object.components())
                if (!c->destroyRequested() && c->type().IsA(*type)) {
                    counts = true;
                    break;
                }
        count += counts ? 1 : 0;
        for (std::size_t i = 0; i < object.childCount(); ++i)
            self(*object.child(i), self);
    };
    s.world().ForEachScene([&](engine::Scene& scene) {
        for (std::size_t i = 0; i < scene.rootCount(); ++i)
            visit(*scene.roots()[i], visit);
    });
    s.Report(line, count == expected,
             std::to_string(count) + (count == 1 ? " live object" : " live objects") + " named '" + name +
                 "'" + (type ? " or carrying a " + type->name : ""));
}

void ExpectParam(Session& s, const ScriptLine& line) {
    const std::string& objectName = line.args[0];
    const std::string& param = line.args[1];
    const engine::SceneObject* object = s.world().FindObject(objectName, true);
    if (!object) return s.Report(line, false, "no object named '" + objectName + "'");
    const engine::Animator* animator = object->GetComponent<engine::Animator>();
    if (!animator) return s.Report(line, false, "'" + objectName + "' has no animator");
    if (!animator->controller)
        return s.Report(line, false, "the animator on '" + objectName + "' has no controller");
    // The controller declares the names and types of the parameters; the current values are read
    // from the animator.
    for (const engine::AnimatorParameter& p : animator->controller->parameters) {
        if (p.name != param) continue;
        std::string value;
        switch (p.type) {
        case engine::AnimatorParameterType::Bool:
        case engine::AnimatorParameterType::Trigger:
            value = animator->GetBool(param) ? "true" : "false";
            break;
        case engine::AnimatorParameterType::Int:
            value = std::to_string(animator->GetInteger(param));
            break;
        case engine::AnimatorParameterType::Float:
            // The script must spell a float as ToText writes it: the comparison is between
            // strings, so the same number written with an extra trailing zero fails.
            value = engine::math::ToText(animator->GetFloat(param));
            break;
        }
        // The first parameter of that name decides, pass or fail, so the report after the loop is
        // reached when no name matched.
        return s.Report(line, value == line.args[2],
                        "parameter '" + param + "' of '" + objectName + "' is \"" + value + "\"");
    }
    s.Report(line, false, "the animator on '" + objectName + "' has no parameter '" + param + "'");
}

const VerbRegistrar objectsVerb{"expect objects", "NAME N:int", VerbPhase::Check, &ExpectObjects};
const VerbRegistrar paramVerb{"expect param", "OBJECT NAME VALUE", VerbPhase::Check, &ExpectParam};

} // namespace
} // namespace player
