#pragma once
// The pictures the tracker looks for: each dataset target's printed page, the same picture the
// AR view lays on the page plane.

#include "engine/tracking/ImageTracker.h"
#include "engine/tracking/TrackerDataset.h"

#include <string>
#include <vector>

namespace engine {

GrayImage TrackingPicture(const std::string& targetName);

// Adds every target of the datasets, in their order, at its printed size; returns their indices
// in the tracker, in the same order.
std::vector<int> AddDatasetTargets(ImageTracker& tracker, const std::vector<TrackerDataset>& datasets);

} // namespace engine
