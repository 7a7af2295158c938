#include "engine/tracking/TrackingImages.h"

#include "engine/render/Textures.h"

namespace engine {

GrayImage TrackingPicture(const std::string& targetName) {
    const render::TextureImage page = render::GeneratePage(targetName);
    return GrayFromRgba(page.width, page.height, page.rgba.data());
}

std::vector<int> AddDatasetTargets(ImageTracker& tracker, const std::vector<TrackerDataset>& datasets) {
    std::vector<int> indices;
    for (const TrackerDataset& dataset : datasets)
        for (const ImageTargetInfo& target : dataset.targets)
            indices.push_back(tracker.AddTarget(target.name, TrackingPicture(target.name),
                                                glm::dvec2(target.size.x, target.size.y)));
    return indices;
}

} // namespace engine
