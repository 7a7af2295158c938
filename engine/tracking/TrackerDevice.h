#pragma once
// What the phone's camera would see, as the session script or the window says: which printed
// pages are in view, and where the camera is over the book.

#include <glm/glm.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TrackerDevice {
public:
    // Pages are named as the dataset names their targets. Showing a page already in view, or
    // hiding one that is not, changes nothing.
    void ShowPage(std::string_view target);
    void HidePage(std::string_view target);
    void HideAllPages() { pagesInView_.clear(); }
    bool PageInView(std::string_view target) const;
    const std::vector<std::string>& pagesInView() const { return pagesInView_; } // in the order shown

    // The camera's position in the frame of the page it tracks (world units). Until one is given
    // the tracker leaves the camera object where the scene put it.
    void SetCameraPosition(const glm::vec3& overBook) { cameraPosition_ = overBook; }
    const std::optional<glm::vec3>& cameraPosition() const { return cameraPosition_; }

private:
    std::vector<std::string> pagesInView_;
    std::optional<glm::vec3> cameraPosition_;
};

} // namespace engine
