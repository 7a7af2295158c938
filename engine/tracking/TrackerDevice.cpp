/*
 * Keeps the pages in view as a list of distinct names, so a page hidden and shown again moves to
 * the end.
 */
#include "engine/tracking/TrackerDevice.h"

#include <algorithm>

namespace engine {

void TrackerDevice::ShowPage(std::string_view target) {
    if (!PageInView(target)) pagesInView_.emplace_back(target);
}

void TrackerDevice::HidePage(std::string_view target) {
    std::erase(pagesInView_, target);
}

bool TrackerDevice::PageInView(std::string_view target) const {
    return std::find(pagesInView_.begin(), pagesInView_.end(), target) != pagesInView_.end();
}

} // namespace engine
