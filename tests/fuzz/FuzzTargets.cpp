#include "tests/fuzz/FuzzTargets.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/SynthRecipe.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Template.h"
#include "engine/tracking/TrackerDataset.h"
#include "player/Script.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#ifndef STORYBOOK_ASSETS
#error "the build passes the app's asset folder as STORYBOOK_ASSETS"
#endif

namespace fuzz {
namespace fs = std::filesystem;
namespace {

// Inputs go through the real file readers, so they are written to a scratch folder first (in
// memory where the system offers one).
const fs::path& Scratch() {
    static const fs::path dir = [] {
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("storybook-fuzz-" + std::to_string(::getpid()));
        for (const char* sub : {"scenes", "templates", "animators", "animations", "clips", "data"})
            fs::create_directories(d / sub, ec);
        return d;
    }();
    return dir;
}

std::string Write(const fs::path& relative, const std::uint8_t* data, std::size_t size) {
    const fs::path file = Scratch() / relative;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file.string();
}

std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The scratch folder extends the app's build, so fuzzed files may name its templates and clips.
void UseScratchBuild() {
    engine::Assets::SetRoot(Scratch().string());
    engine::Assets::SetBase(STORYBOOK_ASSETS);
}

int SceneFile(const std::uint8_t* data, std::size_t size) {
    UseScratchBuild();
    engine::World world;
    const std::string file = Write("scenes/Fuzz.json", data, size);
    std::vector<std::unique_ptr<engine::SceneObject>> built;
    std::string error;
    engine::SceneBuilder::BuildSceneFile(file, built, error);
    built.clear();
    engine::Assets::UnloadUnusedAssets();
    return 0;
}

// The same bytes as a template: loaded, then copied into a scene.
int TemplateFile(const std::uint8_t* data, std::size_t size) {
    UseScratchBuild();
    engine::World world;
    world.scenes().SetBuildList({"scenes/Empty.json"});
    Write("scenes/Empty.json", reinterpret_cast<const std::uint8_t*>("{\"objects\": []}"), 15);
    world.scenes().LoadScene(0);
    world.Step(1.0f / 60.0f);
    Write("templates/Fuzz.json", data, size);
    std::string error;
    if (engine::TemplateRef fuzzed = engine::TemplateRef::Load("Fuzz", &error)) engine::Instantiate(fuzzed);
    world.Step(1.0f / 60.0f);
    engine::Assets::UnloadUnusedAssets();
    return 0;
}

// A fuzzed scene loaded as the only scene of a build and played for a few frames.
int ScenePlay(const std::uint8_t* data, std::size_t size) {
    UseScratchBuild();
    {
        engine::World world;
        Write("scenes/Fuzz.json", data, size);
        world.scenes().SetBuildList({"scenes/Fuzz.json"});
        world.scenes().LoadScene(0);
        for (int frame = 0; frame < 5; ++frame)
            world.Step(1.0f / 60.0f);
    }
    engine::Assets::UnloadUnusedAssets();
    return 0;
}

int AnimatorController(const std::uint8_t* data, std::size_t size) {
    UseScratchBuild();
    Write("animators/Fuzz.json", data, size);
    std::string error;
    engine::AnimatorControllerRef::Load("Fuzz", &error);
    engine::AnimatorControllerRef::UnloadUnused();
    return 0;
}

// An animation clip, read and played for a few frames by an animator over a small figure (the
// parts clips usually name, and some they do not have).
int AnimationClipFile(const std::uint8_t* data, std::size_t size) {
    UseScratchBuild();
    Write("animations/Fuzz.json", data, size);
    {
        engine::World world;
        engine::SceneObject* hero = engine::SceneObject::Create("Hero");
        engine::SceneObject* arm = engine::SceneObject::Create("Arm", hero);
        engine::SceneObject::Create("Head", arm);
        auto* animator = hero->AddComponent<engine::Animator>();
        std::string error;
        animator->SetController(engine::AnimatorControllerRef::FromJson(
            nlohmann::json::parse(R"({"layers": [{"name": "Base", "states": [
                {"name": "Fuzz", "clip": "Fuzz", "loop": true}, {"name": "Still", "length": 0.1}]}]})"),
            "fuzz", &error));
        for (int frame = 0; frame < 6; ++frame) {
            if (frame == 3) animator->CrossFade("Still", 0.5f);
            world.Step(1.0f / 60.0f);
        }
    }
    engine::AnimationClip::UnloadUnused();
    return 0;
}

int BuildList(const std::uint8_t* data, std::size_t size) {
    UseScratchBuild();
    engine::World world;
    const std::string file = Write("build.json", data, size);
    std::string error;
    world.scenes().LoadBuildList(file, error);
    return 0;
}

// The XML, then the data file checked against it; the input holds both, split at the first NUL.
int Dataset(const std::uint8_t* data, std::size_t size) {
    const std::string_view all = Text(data, size);
    const std::size_t split = all.find('\0');
    const std::string_view xml = all.substr(0, split);
    const std::string_view bytes =
        split == std::string_view::npos ? std::string_view() : all.substr(split + 1);
    std::string error;
    if (auto dataset = engine::ParseTrackerDatasetXml(xml, error)) engine::CheckTrackerData(bytes, *dataset);
    return 0;
}

int PreferenceFile(const std::uint8_t* data, std::size_t size) {
    const fs::path file = Scratch() / "data" / "preferences.json";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Scratch() / "data", ec))
        fs::remove_all(entry.path(), ec);
    Write("data/preferences.json", data, size);
    engine::Preferences prefs = engine::Preferences::Open(file);
    prefs.GetInt("EULAAccepted");
    prefs.GetString("PlayerName");
    prefs.SetInt("Fuzzed", 1);
    prefs.Save();
    engine::Preferences::Open(file); // what was saved reads back without complaint
    return 0;
}

int SessionScript(const std::uint8_t* data, std::size_t size) {
    std::string error;
    player::ParseScript(Text(data, size), "fuzz.session", error);
    return 0;
}

// Recipes are parsed, and short clips rendered; a long clip would only measure the synthesiser.
int AudioRecipe(const std::uint8_t* data, std::size_t size) {
    const std::string file = Write("recipe.json", data, size);
    engine::synth::Recipe recipe;
    if (!engine::synth::ReadRecipe(file, recipe).empty()) return 0;
    for (const auto& clip : recipe.clips)
        if (clip.seconds <= 0.25f) engine::synth::Render(clip);
    return 0;
}

// Any bytes as a sound file, through the decoder; the extension picks no format, the bytes do.
int AudioClip(const std::uint8_t* data, std::size_t size) {
    UseScratchBuild();
    Write("clips/Fuzz.wav", data, size);
    engine::AudioClip::TryLoad("clips/Fuzz.wav");
    engine::AudioClip::UnloadUnused();
    return 0;
}

constexpr Target kTargets[] = {
    {"scene", &SceneFile},
    {"template", &TemplateFile},
    {"scene-play", &ScenePlay},
    {"animator", &AnimatorController},
    {"animation", &AnimationClipFile},
    {"build-list", &BuildList},
    {"dataset", &Dataset},
    {"preferences", &PreferenceFile},
    {"session", &SessionScript},
    {"recipe", &AudioRecipe},
    {"clip", &AudioClip},
};

} // namespace

std::span<const Target> Targets() {
    return kTargets;
}

const Target* FindTarget(std::string_view name) {
    for (const Target& target : kTargets)
        if (target.name == name) return &target;
    return nullptr;
}

void Cleanup() {
    std::error_code ec;
    fs::remove_all(Scratch(), ec);
}

} // namespace fuzz
