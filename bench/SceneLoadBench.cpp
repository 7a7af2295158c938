// Loading a scene file of 1,000 objects: building the detached trees from the file, and a whole
// single-mode load through the scene manager (build, unload of the previous copy, attach, wake,
// and the frame that runs their Start and first Update).

#include "BenchSupport.h"

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Generates a town as JSON, writes it once to a temporary asset folder and times reading it back
// at two depths. The registrations tie the field names in that JSON to the component members, so
// the generator and the registrations have to use the same names. Both benchmarks share one
// generated folder and give up early if it could not be written. The first only builds detached
// trees; the second loads by scene name through a world and steps a frame.
constexpr int kStreets = 100;
constexpr int kHousesPerStreet = 9;
// 100 * (1 + 9) = 1,000, a street counting as an object beside its houses; both benchmarks report
// their time per object with it.
constexpr int kObjects = kStreets * (1 + kHousesPerStreet);

enum class SpinAxis { X, Y, Z };

// Gives the first frame after a load some Update work on each object. The angle is not registered
// as a field, so it starts at 0 whatever the file says.
class BenchSpinner final : public engine::Behaviour {
public:
    void Update() override { angle += speed * bench::kFrameTime; }
    float speed = 0.0f;
    SpinAxis axis = SpinAxis::Y;
    float angle = 0.0f;
};

// Has no behaviour of its own: it makes the loader convert a string, an integer and a colour
// written as hex text.
class BenchLabel final : public engine::Behaviour {
public:
    std::string text;
    int size = 12;
    glm::vec4 color{1.0f};
};

// Holds the fields that point at other objects, in the two forms the file uses: a bare name for
// the street, a path with a type for the spinner.
class BenchLink final : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> street;
    engine::Ref<BenchSpinner> spinner;
    std::vector<float> weights;
};

} // namespace

REGISTER_TYPE(SpinAxis) {
    // These numbers are the enumerators' own values; reordering SpinAxis without changing them
    // would load names as the wrong axis.
    type.Enum({{"X", 0}, {"Y", 1}, {"Z", 2}});
}
REGISTER_TYPE(BenchSpinner) {
    type.Field("speed", &BenchSpinner::speed);
    type.Field("axis", &BenchSpinner::axis);
}
REGISTER_TYPE(BenchLabel) {
    type.Field("text", &BenchLabel::text);
    type.Field("size", &BenchLabel::size);
    type.Field("color", &BenchLabel::color);
}
REGISTER_TYPE(BenchLink) {
    type.Field("street", &BenchLink::street);
    type.Field("spinner", &BenchLink::spinner);
    type.Field("weights", &BenchLink::weights);
}

namespace {

// In nlohmann's brace lists, a list made up of string-first pairs becomes an object and other
// lists become arrays, so an added brace level can change the shape. Index 7 gives position (7,
// 3.5, -7), speed 17, axis X and an enabled label of size 17.
nlohmann::json ObjectEntry(const std::string& name, int index) {
    float f = static_cast<float>(index);
    return {
        {"name", name},
        {"tag", "Bench"},
        {"transform",
         {{"position", {f, 0.5f * f, -f}}, {"rotation", {0.0f, f, 0.0f}}, {"scale", {1.0f, 1.0f, 1.0f}}}},
        {"components",
         {{{"type", "BenchSpinner"}, {"fields", {{"speed", 10.0f + f}, {"axis", index % 2 ? "X" : "Z"}}}},
          {{"type", "BenchLabel"},
           {"enabled", index % 5 != 0},
           {"fields", {{"text", "Label of " + name}, {"size", 10 + index % 8}, {"color", "#FFCC00"}}}}}},
    };
}

// 100 streets of 9 houses; every house links to its street and the street's spinner.
nlohmann::json TownScene() {
    nlohmann::json roots = nlohmann::json::array();
    // Runs on through streets and houses, so street 3 is index 30 and its houses are 31 to 39.
    // Streets thus have the Z axis and a disabled label, as does the fifth house's label.
    int index = 0;
    for (int s = 0; s < kStreets; ++s) {
        std::string streetName = "Street" + std::to_string(s);
        nlohmann::json street = ObjectEntry(streetName, index++);
        street["children"] = nlohmann::json::array();
        for (int h = 0; h < kHousesPerStreet; ++h) {
            // House names repeat from street to street; the links name only streets, whose names
            // are unique.
            nlohmann::json house = ObjectEntry("House" + std::to_string(h), index++);
            house["components"].push_back({{"type", "BenchLink"},
                                           {"fields",
                                            {{"street", streetName},
                                             {"spinner", {{"path", streetName}, {"type", "BenchSpinner"}}},
                                             {"weights", {0.25f, 0.5f, 0.25f}}}}});
            street["children"].push_back(std::move(house));
        }
        roots.push_back(std::move(street));
    }
    return {{"objects", std::move(roots)}};
}

// The generated asset folder, removed when the program ends.
class TownAssets {
public:
    TownAssets() {
        std::string pattern = (std::filesystem::temp_directory_path() / "storybook_bench_XXXXXX").string();
        // On failure the root stays empty and ok() false, so the destructor has nothing to remove.
        if (!mkdtemp(pattern.data())) return;
        root_ = pattern;
        std::filesystem::create_directories(std::filesystem::path(root_) / "scenes");
        std::ofstream out(std::filesystem::path(root_) / kRelativePath);
        out << TownScene().dump();
        ok_ = static_cast<bool>(out);
    }
    ~TownAssets() {
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }
    // A copy would delete the same folder a second time, possibly while the other still needs it.
    TownAssets(const TownAssets&) = delete;
    TownAssets& operator=(const TownAssets&) = delete;

    // Built on the first call, which both benchmarks make before their loops, so generating the
    // town is not timed.
    static TownAssets& Get() {
        static TownAssets assets;
        return assets;
    }
    bool ok() const { return ok_; }
    const std::string& root() const { return root_; }
    std::string scenePath() const { return (std::filesystem::path(root_) / kRelativePath).string(); }

    static constexpr const char* kRelativePath = "scenes/Town.json";
    // Has to match the file name in kRelativePath: the build list is given the path, but the load
    // asks for this name.
    static constexpr const char* kSceneName = "Town";

private:
    std::string root_;
    bool ok_ = false;
};

void BuildSceneFile(benchmark::State& state) {
    TownAssets& assets = TownAssets::Get();
    if (!assets.ok()) return state.SkipWithError("could not write the generated scene file");
    engine::World world;
    for (auto _ : state) {
        std::vector<std::unique_ptr<engine::SceneObject>> roots;
        std::string error;
        if (!engine::SceneBuilder::BuildSceneFile(assets.scenePath(), roots, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming(); // freeing the trees is not part of building them
        if (roots.size() != static_cast<std::size_t>(kStreets)) state.SkipWithError("wrong number of roots");
        // Emptied while the clock is stopped; otherwise the vector's destructor would free the
        // trees at the end of the pass, with the clock running.
        roots.clear();
        state.ResumeTiming();
    }
    bench::ReportPerItem(state, kObjects);
}

void LoadAndCommit(benchmark::State& state) {
    TownAssets& assets = TownAssets::Get();
    if (!assets.ok()) return state.SkipWithError("could not write the generated scene file");
    // The build list below holds a path relative to this root, so the root is set before any load.
    engine::Assets::SetRoot(assets.root());
    engine::World world;
    world.scenes().SetBuildList({TownAssets::kRelativePath});
    for (auto _ : state) {
        world.scenes().LoadScene(TownAssets::kSceneName);
        world.Step(bench::kFrameTime);
    }
    bench::ReportPerItem(state, kObjects);
    // Checked once after the loop, outside the timing, on the last load. Exactly 100 roots also
    // shows that the previous copy is gone, as two copies would give 200.
    engine::Scene* scene = world.activeScene();
    if (!scene || scene->name() != TownAssets::kSceneName ||
        scene->rootCount() != static_cast<std::size_t>(kStreets))
        state.SkipWithError("the scene did not load");
}

} // namespace

BENCHMARK(BuildSceneFile)->Name("SceneFile/Build")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadAndCommit)->Name("SceneFile/LoadAndCommit")->Unit(benchmark::kMicrosecond);
