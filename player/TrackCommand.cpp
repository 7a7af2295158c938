// `storybook track`: the tracker over a clip, frame by frame, as the app would see it.

#include "player/TrackingCommands.h"

#include "engine/tracking/CameraFile.h"
#include "engine/tracking/CameraInput.h"
#include "engine/tracking/ImageTracker.h"
#include "engine/tracking/TrackerDataset.h"
#include "engine/tracking/TrackingImages.h"

#include <cstdio>
#include <filesystem>

namespace player {
namespace {

constexpr int kTrackBadInput = 2;

std::string TrackCorner(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

} // namespace

std::vector<std::string> PageTextureProblems(const std::string& assets, const PagePicture& picture) {
    std::vector<std::string> problems;
    const std::filesystem::path streaming = std::filesystem::path(assets) / "StreamingAssets";
    // A dataset that does not load is the loader's problem, reported where scenes start the runtime.
    for (const engine::TrackerDataset& dataset : engine::LoadTrackerDatasets(streaming, streaming).datasets)
        for (const engine::ImageTargetInfo& target : dataset.targets) {
            engine::ImageTracker tracker;
            const int index = tracker.AddTarget(
                target.name, picture ? picture(target.name) : engine::TrackingPicture(target.name),
                {target.size.x, target.size.y});
            const engine::TargetTexture texture = tracker.texture(index);
            if (engine::TextureEnough(texture)) continue;
            char line[200];
            std::snprintf(
                line, sizeof line,
                ": page '%s' has too little texture to be found: %d keypoints (at least %d), spread "
                "%.2f (at least %.2f)",
                target.name.c_str(), texture.keypoints, engine::kMinTargetKeypoints, texture.spread,
                engine::kMinTargetSpread);
            problems.push_back(dataset.xmlFile.string() + line);
        }
    return problems;
}

int RunTrack(const TrackOptions& options, std::ostream& out, std::ostream& err) {
    engine::ImageTracker tracker;
    if (options.dataset) {
        const std::filesystem::path streaming = std::filesystem::path(options.assets) / "StreamingAssets";
        engine::TrackerDatasetLoad load = engine::LoadTrackerDatasets(streaming, streaming);
        if (!load.errors.empty()) {
            err << "track: " << load.errors.front() << '\n';
            return kTrackBadInput;
        }
        if (load.datasets.empty()) {
            err << "track: " << streaming.string() << " packages no tracker dataset\n";
            return kTrackBadInput;
        }
        engine::AddDatasetTargets(tracker, load.datasets);
    }
    for (const std::string& file : options.targets) {
        std::string error;
        const engine::GrayImage picture = engine::ReadGrayImage(file, error);
        if (picture.empty()) {
            err << "track: target " << error << '\n';
            return kTrackBadInput;
        }
        // Its printed size only scales the pose, which is not printed: A4 across, the picture's shape.
        const double width = 0.21;
        const int index = tracker.AddTarget(std::filesystem::path(file).stem().string(), picture,
                                            {width, width * picture.height / picture.width});
        const engine::TargetTexture texture = tracker.texture(index);
        if (!engine::TextureEnough(texture)) {
            err << "track: target " << file << " has too little texture to be found: " << texture.keypoints
                << " keypoints (at least " << engine::kMinTargetKeypoints << "), spread " << texture.spread
                << " (at least " << engine::kMinTargetSpread << ")\n";
            return kTrackBadInput;
        }
    }
    if (tracker.targetCount() == 0) {
        err << "track: no target (--target IMAGE or --dataset)\n";
        return kTrackBadInput;
    }
    if (options.inputs.empty()) {
        err << "track: no input (pictures, a video or a folder of frames)\n";
        return kTrackBadInput;
    }
    if (!options.cameraFile.empty()) {
        std::string error;
        if (auto k = engine::ReadCameraFile(options.cameraFile, error))
            tracker.SetIntrinsics(*k);
        else {
            err << "track: " << error << '\n';
            return kTrackBadInput;
        }
    }
    // Every input opens before any frame is tracked, so a misspelt one costs nothing.
    std::vector<std::unique_ptr<engine::CameraInput>> inputs;
    for (const std::string& input : options.inputs) {
        std::string error;
        auto camera = engine::CameraInput::Open(input, error);
        if (!camera) {
            err << "track: " << error << '\n';
            return kTrackBadInput;
        }
        inputs.push_back(std::move(camera));
    }
    bool unreadable = false;
    long videoFrame = 0;
    for (auto& input : inputs) {
        engine::CameraFrame frame;
        std::string error, skipped;
        while (true) {
            const bool read = input->Read(frame, error, skipped);
            if (!skipped.empty()) {
                err << "track: " << skipped.substr(std::string("camera: ").size()) << '\n';
                unreadable = true;
            }
            if (!read) break;
            tracker.Process(frame.gray);
            const std::string name =
                frame.name.empty() ? "frame " + std::to_string(++videoFrame) : frame.name;
            bool any = false;
            for (const engine::TrackedTarget& t : tracker.targets()) {
                if (!t.seen) continue;
                any = true;
                out << name << ": found " << tracker.targetName(t.target);
                for (const glm::dvec2& c : t.corners)
                    out << ' ' << TrackCorner(c.x) << ' ' << TrackCorner(c.y);
                out << '\n';
            }
            if (!any) out << name << ": none\n";
        }
    }
    return unreadable ? kTrackBadInput : 0;
}

} // namespace player
