// Animating every character of a scene: each animator of the running deck, of the VR volleyball
// scene and of the AR book with its volleyball page shown, stepped once per frame, with its clips posing the
// figures, beside the same animators on copies of their controllers without clips (state time, transitions
// and events only, as the animator was before clips). Counters: the share of a 90 Hz frame one frame of
// animation takes, the animators and animated parts, and memory per clip and per part.

#include "BenchSupport.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/scene/SceneFile.h"
#include "engine/tracking/TrackerRuntime.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<engine::Animator*> MotionSceneAnimators(engine::World& world, bool inactiveToo = false) {
    std::vector<engine::Animator*> animators;
    for (engine::Component* c : world.FindComponents(engine::TypeOf<engine::Animator>(), inactiveToo))
        animators.push_back(static_cast<engine::Animator*>(c));
    return animators;
}

// The controller as its file reads without any state's clip.
engine::AnimatorControllerRef MotionWithoutClips(const engine::AnimatorControllerRef& controller) {
    std::string error;
    auto json = engine::ReadJsonFile(controller->file, error);
    if (!json) return {};
    auto& layers = (*json)["layers"];
    for (std::size_t l = 0; l < layers.size(); ++l)
        for (std::size_t s = 0; s < layers[l]["states"].size(); ++s) {
            auto& state = layers[l]["states"][s];
            state["length"] = controller->layers[l].states[s].length; // the clip's, where it gave it
            state.erase("clip");
        }
    return engine::AnimatorControllerRef::FromJson(*json, controller->name + " (no clips)");
}

std::size_t MotionClipBytes(const engine::AnimationClip& clip) {
    std::size_t bytes = sizeof(clip) + clip.name.capacity() + clip.file.capacity() +
                        clip.curves.capacity() * sizeof(engine::ClipCurve) +
                        clip.events.capacity() * sizeof(engine::AnimatorEvent);
    for (const engine::ClipCurve& c : clip.curves)
        bytes +=
            c.part.capacity() + c.place.capacity() + c.curve.keys().capacity() * sizeof(engine::Keyframe);
    return bytes;
}

// page: a printed page to show first (the AR book), or null.
void MotionAnimateScene(benchmark::State& state, const char* scene, bool clips, const char* page = nullptr) {
    bench::SceneRun run;
    if (std::string error = run.Open(scene, 2); !error.empty()) return state.SkipWithError(error.c_str());
    std::vector<engine::Animator*> animators = MotionSceneAnimators(run.world(), true);
    if (animators.empty()) return state.SkipWithError("no animators in the scene");
    if (!clips) {
        std::map<std::string, engine::AnimatorControllerRef> stripped;
        for (engine::Animator* a : animators) {
            if (!a->controller) continue;
            auto& copy = stripped[a->controller.name()];
            if (!copy) copy = MotionWithoutClips(a->controller);
            a->SetController(copy);
        }
    }
    if (page) run.world().System<engine::TrackerSystem>().device().ShowPage(page);
    run.Step(120); // the scene's opening (or the page's show): characters in their first states
    animators = MotionSceneAnimators(run.world());

    for (auto _ : state)
        for (engine::Animator* a : animators)
            a->Step(bench::SceneRun::kFrame);

    bench::ReportPerItem(state, 1); // per frame
    std::set<const engine::AnimationClip*> seen;
    std::size_t clipBytes = 0, parts = 0, poseBytes = 0;
    for (engine::Animator* a : animators) {
        parts += a->animatedPartCount();
        poseBytes += a->poseMemoryBytes();
        if (!a->controller) continue;
        for (const auto& layer : a->controller->layers)
            for (const auto& s : layer.states)
                if (s.clip && seen.insert(s.clip.get()).second) clipBytes += MotionClipBytes(*s.clip);
    }
    state.counters["animators"] = static_cast<double>(animators.size());
    state.counters["parts"] = static_cast<double>(parts);
    state.counters["clips"] = static_cast<double>(seen.size());
    if (!seen.empty()) state.counters["bytes_per_clip"] = static_cast<double>(clipBytes) / seen.size();
    if (parts > 0) state.counters["pose_bytes_per_part"] = static_cast<double>(poseBytes) / parts;
    // The share of a 90 Hz frame (1/90 s) that one frame of animation takes.
    state.counters["of_90Hz_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 90.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DeckWithClips(benchmark::State& state) {
    MotionAnimateScene(state, "LetsGetCruising", true);
}
void DeckStateTimers(benchmark::State& state) {
    MotionAnimateScene(state, "LetsGetCruising", false);
}
void VolleyballWithClips(benchmark::State& state) {
    MotionAnimateScene(state, "MonsterVolleyball", true);
}
void VolleyballStateTimers(benchmark::State& state) {
    MotionAnimateScene(state, "MonsterVolleyball", false);
}

void VolleyballPageWithClips(benchmark::State& state) {
    MotionAnimateScene(state, "ARBook", true, "ZV4_VolleyballBook");
}
void VolleyballPageStateTimers(benchmark::State& state) {
    MotionAnimateScene(state, "ARBook", false, "ZV4_VolleyballBook");
}

} // namespace

BENCHMARK(VolleyballPageWithClips)->Name("Motion/ARVolleyballPage/clips");
BENCHMARK(VolleyballPageStateTimers)->Name("Motion/ARVolleyballPage/stateTimers");
BENCHMARK(DeckWithClips)->Name("Motion/Deck/clips");
BENCHMARK(DeckStateTimers)->Name("Motion/Deck/stateTimers");
BENCHMARK(VolleyballWithClips)->Name("Motion/Volleyball/clips");
BENCHMARK(VolleyballStateTimers)->Name("Motion/Volleyball/stateTimers");
