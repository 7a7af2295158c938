// storybook_soak [SIMULATED_MINUTES] [CSV] (STORYBOOK_SOAK_LOG=1 also prints the log): loops the journey in
// one process and samples, every simulated minute, the live objects, sequences, tweens, audio sources and
// resident memory, as CSV (stdout or the file), each sample with the loop it was taken in. After the first
// loop every column must stay flat: from the third loop on, each sample is compared with the one a loop
// earlier, and the run fails (exit 1) when it holds more (counts: any more; memory: over 5 % more).
// tools/soak/plot.py draws the CSV.
//
// A loop is the full book's pages, each put in view, played, then taken away; then the VR journey's
// activities, each entered through the loading scene and played on its own timeline, and back to
// the book through the loading scene, as "EXIT VR" does.

#include "app/core/GameData.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneManager.h"
#include "engine/tracking/TrackerRuntime.h"
#include "engine/tween/Tween.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr int kFps = 60;
constexpr float kFrame = 1.0f / kFps;

struct Leg {
    const char* page;   // tracked target put in view
    float showSeconds;  // how long it stays in view
    float afterSeconds; // how long with no page in view
};
constexpr Leg kLegs[] = {
    {"ZV4_CoverBook", 12, 2},      {"ZV4_ShipBook", 15, 2},    {"ZV4_FoodFightBook", 15, 2},
    {"ZV4_VolleyballBook", 15, 2}, {"ZV4_DolphinBook", 15, 2}, {"ZV4_FireWorksBook", 15, 2},
    {"ZV4_BrambleBook", 15, 2},    {"ZV4_DJBook", 15, 2},
};

struct VrLeg {
    SceneName scene;
    float seconds; // from the change until the next one, loading scene included
};
// With the pages the loop lasts exactly 7 minutes, so each sample meets the same moment of the
// loop as the sample one loop earlier.
constexpr VrLeg kVrLegs[] = {
    {SceneName::ZV4_LetsGetCruising, 30}, {SceneName::ZV4_MonsterVolleyball, 25},
    {SceneName::ZV4_DolphinSurfing, 70},  {SceneName::ZV4_FireWorks, 70},
    {SceneName::ZV4_SailAway, 25},        {SceneName::ZV4_DJ, 47},
    {SceneName::ZV4_Booklet_AR, 20},
};

// Counts lines only, so a long run's log costs no memory.
class CountingSink final : public engine::LogSink {
public:
    void Write(const engine::LogLine& line) override {
        ++lines;
        if (line.level == engine::LogLevel::Error) ++errors;
    }
    long lines = 0, errors = 0;
};

struct Sample {
    int minute = 0;
    int loop = 0; // from 1
    long objects = 0, sequences = 0, tweens = 0, audioSources = 0, rssKb = 0;
};

long CountObjects(const engine::SceneObject& object) {
    long n = 1;
    for (const auto& child : object.children())
        n += CountObjects(*child);
    return n;
}

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

Sample Take(engine::World& world, int minute, int loop) {
    Sample s;
    s.minute = minute;
    s.loop = loop;
    world.ForEachScene([&](const engine::Scene& scene) {
        for (const auto& root : scene.roots())
            s.objects += CountObjects(*root);
    });
    s.sequences = static_cast<long>(world.scheduler().liveCount());
    s.tweens = static_cast<long>(world.System<engine::TweenSystem>().liveCount());
    s.audioSources =
        static_cast<long>(world.FindComponents(engine::TypeOf<engine::AudioSource>(), true).size());
    s.rssKb = ResidentKb();
    return s;
}

} // namespace

int main(int argc, char** argv) {
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    std::ofstream file;
    if (argc > 2) file.open(argv[2]);
    std::ostream& out = argc > 2 ? static_cast<std::ostream&>(file) : std::cout;

    const fs::path dataDir = fs::temp_directory_path() / ("storybook-soak-" + std::to_string(::getpid()));
    fs::create_directories(dataDir);
    auto sink = std::make_shared<CountingSink>();
    engine::Log::AddSink(sink);
    if (std::getenv("STORYBOOK_SOAK_LOG")) engine::Log::AddSink(std::make_shared<engine::StdoutSink>());
    GameData::ResetClassState();
    int status = 0;
    {
        engine::World world(engine::WorldConfig{1});
        engine::Assets::SetRoot(STORYBOOK_ASSETS);
        engine::PlatformConfig platform;
        platform.assetsRoot = STORYBOOK_ASSETS;
        platform.dataDir = dataDir.string();
        platform.kind = engine::PlatformKind::Desktop;
        platform.cameraGranted = true;
        platform.urlMode = engine::UrlOpenMode::Headless;
        std::string error;
        auto build = engine::Assets::Resolve("build.json");
        if (!engine::Platform::Configure(platform) || !build ||
            !world.scenes().LoadBuildList(*build, error)) {
            std::cerr << "soak: the build cannot be set up: " << error << '\n';
            return 2;
        }
        world.scenes().LoadScene("ARBook");
        auto& tracker = world.System<engine::TrackerSystem>().device();

        out << "minute,loop,objects,sequences,tweens,audio_sources,rss_kb\n";
        std::vector<Sample> samples;
        long frame = 0;
        int loop = 0;
        const long framesPerMinute = 60L * kFps;
        const long totalFrames = minutes * framesPerMinute;
        float loopSeconds = 0;
        for (const Leg& leg : kLegs)
            loopSeconds += leg.showSeconds + leg.afterSeconds;
        for (const VrLeg& leg : kVrLegs)
            loopSeconds += leg.seconds;
        auto step = [&](float seconds) {
            for (long i = 0, n = std::lround(seconds * kFps); i < n && frame < totalFrames; ++i, ++frame) {
                world.Step(kFrame);
                if ((frame + 1) % framesPerMinute == 0) {
                    samples.push_back(Take(world, static_cast<int>((frame + 1) / framesPerMinute), loop));
                    const Sample& s = samples.back();
                    out << s.minute << ',' << s.loop << ',' << s.objects << ',' << s.sequences << ','
                        << s.tweens << ',' << s.audioSources << ',' << s.rssKb << '\n'
                        << std::flush;
                }
            }
        };
        while (frame < totalFrames) {
            ++loop;
            for (const Leg& leg : kLegs) {
                tracker.ShowPage(leg.page);
                step(1.0f);
                // The show starts at a tap on the page, as a child's finger gives it.
                const glm::vec2 centre{engine::Screen::width() * 0.5f, engine::Screen::height() * 0.5f};
                world.input().QueuePointer(true, centre);
                step(kFrame);
                world.input().QueuePointer(false, centre);
                step(leg.showSeconds - 1.0f - kFrame);
                tracker.HidePage(leg.page);
                step(leg.afterSeconds);
            }
            for (const VrLeg& leg : kVrLegs) {
                GameData::VR360mode = false;
                GameData::LoadSceneWithLoadingBar(leg.scene);
                step(leg.seconds);
            }
        }

        // Flat after the first loop: every sample from the third loop on is compared with the sample
        // one loop earlier, which met the same moment of the loop (counts: exactly; memory: within 5%).
        const int loopMinutes = static_cast<int>(std::lround(loopSeconds / 60.0f));
        for (std::size_t i = 2 * loopMinutes; i < samples.size(); ++i) {
            const Sample& now = samples[i];
            const Sample& before = samples[i - loopMinutes];
            for (long Sample::*column : {&Sample::objects, &Sample::sequences, &Sample::tweens,
                                         &Sample::audioSources, &Sample::rssKb}) {
                const double margin = column == &Sample::rssKb ? before.*column * 0.05 : 0.0;
                if (now.*column > before.*column + margin) {
                    std::cerr << "soak: minute " << now.minute << " holds " << now.*column << " where minute "
                              << before.minute << " held " << before.*column << "\n";
                    status = 1;
                }
            }
        }
        std::cerr << "soak: " << samples.size() << " samples, " << sink->lines << " log lines, "
                  << sink->errors << " errors\n";
    }
    engine::Log::RemoveSink(sink);
    engine::Platform::Configure(engine::PlatformConfig{});
    std::error_code ignored;
    fs::remove_all(dataDir, ignored);
    return status;
}
