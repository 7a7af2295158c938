#pragma once
// What a camera at a known pose sees of printed pages lying on a table: the page pictures drawn
// in perspective over a busy background, with the faults of a real camera (motion blur, dim or
// bright light, sensor noise) and a hand passing over the page. The tracker's tests and benches
// make their clips with it and know each page's true corners.

#include "engine/tracking/ImageTracker.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// A page on the table. The table's axes: x right, y towards the viewer (down the pictures), z
// into the table; metres.
struct TablePage {
    const GrayImage* picture = nullptr;
    glm::dvec2 size{0.21, 0.297}; // printed width and height
    glm::dvec2 centre{0.0};
    double turnDegrees = 0.0; // about the table's normal
    std::string target = {};  // its dataset name, by which the renderer draws it (PageShots.h)
};

// A camera above the table: where it is, and the table point it looks at; `rollDegrees` turns it
// about its view axis. The picture's top is away from the viewer when roll is 0.
struct CameraShot {
    glm::dvec3 position{0.0, 0.3, -0.4};
    glm::dvec3 lookAt{0.0};
    double rollDegrees = 0.0;

    // Table to camera (OpenCV's camera axes: x right, y down, z forward).
    void Pose(std::array<double, 9>& rotation, glm::dvec3& translation) const;
};

struct ShotLook {
    double gain = 1.0;              // light: below 1 dim, above 1 bright (clipped)
    double noise = 0.0;             // standard deviation of the sensor noise, grey levels
    double blurPixels = 0.0;        // length of a horizontal motion blur
    std::optional<glm::dvec3> hand; // a disc over the picture: centre x, y and radius, frame pixels
    std::uint32_t seed = 1;
    bool clutter = true; // a busy table top, else a plain one
};

struct Shot {
    GrayImage frame;
    // Per page (in the order given): its picture's corners top-left, top-right, bottom-right,
    // bottom-left in frame pixels, and the share of the frame the page covers.
    std::vector<std::array<glm::dvec2, 4>> corners;
    std::vector<double> coverage;
};

Shot RenderShot(const CameraIntrinsics& camera, const CameraShot& shot, const std::vector<TablePage>& pages,
                const ShotLook& look);

// A picture drawn at `supersample` times the frame's size as the camera takes it: the hand laid
// over it, averaged down to the frame's size like a sensor, then blurred, lit and noised as `look`
// says (its table fields aside).
GrayImage ThroughTheCamera(const GrayImage& drawn, int supersample, const ShotLook& look);
// A pinhole picture as the lens of `camera` bends it (its distortion).
GrayImage ThroughTheLens(const GrayImage& pinhole, const CameraIntrinsics& camera);
// The share of a width × height view a page with these corners covers.
double ViewCoverage(const std::array<glm::dvec2, 4>& corners, int width, int height);

// Writes frames (all of one size) as a motion-JPEG video; "" when written, else why not.
std::string WriteClip(const std::string& file, const std::vector<GrayImage>& frames, double fps);

} // namespace engine
