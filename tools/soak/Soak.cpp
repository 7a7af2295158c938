// storybook_soak [SIMULATED_MINUTES] [CSV] (STORYBOOK_SOAK_LOG=1 also prints the log): loops the journey in
// one process and samples, every simulated minute, the live objects, sequences, tweens, audio sources and
// resident memory, as CSV (stdout or the file). After the first loop every column must stay flat; the run
// fails (exit 1) when one grows past its first-loop peak by more than a small margin.
//
// Each leg of the loop is a page of the full book put in view, played, then taken away. New legs
// (the VR journey's activities) go into kLegs.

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

Sample Take(engine::World& world, int minute) {
    Sample s;
    s.minute = minute;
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

        out << "minute,objects,sequences,tweens,audio_sources,rss_kb\n";
        std::vector<Sample> samples;
        long frame = 0;
        const long framesPerMinute = 60L * kFps;
        const long totalFrames = minutes * framesPerMinute;
        float loopSeconds = 0;
        for (const Leg& leg : kLegs)
            loopSeconds += leg.showSeconds + leg.afterSeconds;
        auto step = [&](float seconds) {
            for (int i = 0; i < static_cast<int>(seconds * kFps) && frame < totalFrames; ++i, ++frame) {
                world.Step(kFrame);
                if ((frame + 1) % framesPerMinute == 0) {
                    samples.push_back(Take(world, static_cast<int>((frame + 1) / framesPerMinute)));
                    const Sample& s = samples.back();
                    out << s.minute << ',' << s.objects << ',' << s.sequences << ',' << s.tweens << ','
                        << s.audioSources << ',' << s.rssKb << '\n'
                        << std::flush;
                }
            }
        };
        while (frame < totalFrames)
            for (const Leg& leg : kLegs) {
                tracker.ShowPage(leg.page);
                step(1.0f);
                // The show starts at a tap on the page, as a child's finger gives it.
                const glm::vec2 centre{engine::Screen::width() * 0.5f, engine::Screen::height() * 0.5f};
                world.input().QueuePointer(true, centre);
                step(kFrame);
                world.input().QueuePointer(false, centre);
                step(leg.showSeconds - 1.0f);
                tracker.HidePage(leg.page);
                step(leg.afterSeconds);
            }

        // Flat after the first loop: the second half of the run averages no higher than the first
        // half after its first loop (counts: by half an item; memory: by 5%). Samples fall on other
        // moments of each loop, so windows are compared, not single samples.
        const int firstLoopMinutes = static_cast<int>(loopSeconds / 60.0f) + 1;
        auto meanOf = [&](int from, int to, long Sample::*column) {
            double sum = 0;
            int n = 0;
            for (const Sample& s : samples)
                if (s.minute > from && s.minute <= to) sum += static_cast<double>(s.*column), ++n;
            return n ? sum / n : 0.0;
        };
        if (minutes >= 4 * firstLoopMinutes)
            for (long Sample::*column : {&Sample::objects, &Sample::sequences, &Sample::tweens,
                                         &Sample::audioSources, &Sample::rssKb}) {
                const double early = meanOf(firstLoopMinutes, minutes / 2, column);
                const double late = meanOf(minutes / 2, minutes, column);
                const double margin = column == &Sample::rssKb ? early * 0.05 : 0.5;
                if (late > early + margin) {
                    std::cerr << "soak: a column grows: " << early << " on average, then " << late << "\n";
                    status = 1;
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
