// `expect playing OBJECT` and `expect silent OBJECT`: whether the audio source on the object
// found by name is playing.

#include "player/Script.h"
#include "player/Session.h"
#include "player/Verbs.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"

#include <string>

namespace player {
namespace {

// Both verbs run through one check that takes the wanted state as a flag: it finds the object,
// takes its audio source and reports whether the source's playing state equals that flag. A failed
// lookup is reported as a failed check and ends the line there, so the description is built from a
// real source. That description goes into the report on a pass as well as on a failure.
std::string Describe(const std::string& name, const engine::AudioSource& source) {
    // A source may have no clip, so the pointer is tested before its name is read.
    const std::string clip = source.clip ? "'" + source.clip->name() + "'" : "no clip";
    const std::string at = " at " + engine::math::ToText(source.time()) + " s";
    // Playing is tested first, so a line that reads "is paused" comes from a source that is not
    // playing and passes `expect silent`.
    if (source.isPlaying()) return "'" + name + "' plays " + clip + at;
    if (source.isPaused()) return "'" + name + "' is paused (" + clip + at + ")";
    return "'" + name + "' is silent (" + clip + ")";
}

void ExpectPlaying(Session& s, const ScriptLine& line, bool wanted) {
    const std::string& name = line.args[0];
    const engine::SceneObject* object = s.world().FindObject(name, true);
    if (!object) {
        s.Report(line, false, "no object named '" + name + "'");
        return;
    }
    // A missing source is a broken check, not silence.
    const auto* source = object->GetComponent<engine::AudioSource>();
    if (!source) {
        s.Report(line, false, "'" + name + "' has no AudioSource");
        return;
    }
    // Comparing with `wanted` serves both verbs: with false, a source that is not playing passes.
    s.Report(line, source->isPlaying() == wanted, Describe(name, *source));
}

const VerbRegistrar playingVerb{"expect playing",
                                [](Session& s, const ScriptLine& line) { ExpectPlaying(s, line, true); }};
const VerbRegistrar silentVerb{"expect silent",
                               [](Session& s, const ScriptLine& line) { ExpectPlaying(s, line, false); }};

} // namespace
} // namespace player
