// `page show|hide TARGET` and `arcamera X Y Z`: what the phone's camera sees of the printed book.
// A page is named as the build's packaged datasets name its target, whatever the tracker has
// loaded so far, so a misspelt page stops the run at its line.

#include "player/Script.h"
#include "player/Session.h"
#include "player/Verbs.h"

#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/tracking/TrackerDataset.h"
#include "engine/tracking/TrackerRuntime.h"

#include <string>

namespace player {
namespace {

// "" when `target` is printed in the book the build packages, else why not.
std::string CheckPrintedPage(const std::string& target) {
    const auto& streaming = engine::Platform::streamingAssetsPath();
    const engine::TrackerDatasetLoad load = engine::LoadTrackerDatasets(streaming, streaming);
    std::string known;
    for (const engine::TrackerDataset& dataset : load.datasets)
        for (const engine::ImageTargetInfo& info : dataset.targets) {
            if (info.name == target) return {};
            known += (known.empty() ? "" : ", ") + info.name;
        }
    std::string why = "page: no image target '" + target + "' in the build's datasets";
    if (!known.empty()) why += " (" + known + ")";
    for (const std::string& error : load.errors)
        why += "; " + error;
    return why;
}

void PlayPage(Session& s, const ScriptLine& line) {
    const std::string& target = line.args[1];
    if (std::string why = CheckPrintedPage(target); !why.empty()) {
        s.Fail(line, why);
        return;
    }
    engine::TrackerDevice& device = s.world().System<engine::TrackerSystem>().device();
    if (line.args[0] == "show")
        device.ShowPage(target);
    else
        device.HidePage(target);
}

void PlayArCamera(Session& s, const ScriptLine& line) {
    s.world().System<engine::TrackerSystem>().device().SetCameraPosition(
        {static_cast<float>(line.Number(0)), static_cast<float>(line.Number(1)),
         static_cast<float>(line.Number(2))});
}

const VerbRegistrar pageVerb{"page", &PlayPage};
const VerbRegistrar arcameraVerb{"arcamera", &PlayArCamera};

} // namespace
} // namespace player
