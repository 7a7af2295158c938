#pragma once
// Pictures of the app made by its own renderer, shipped as PNG files under assets/pictures/ for
// the 2D screens' picture slots (Image sprites): each character's figure template rendered off
// screen, alone, on a clear background, so the screens show the same Grom, Selka and Bramble
// the child meets on the page. tools/pictures writes them; a unit test renders them again and
// compares them with the shipped files.

#include "engine/math/Types.h"

#include <cairo.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class SceneObject;
}

namespace player {

struct PortraitRecipe {
    std::string sprite; // the picture's sprite name, "portraits/Grom"
    std::string figure; // the figure template, "Model_Grom"
    float yaw = 0.0f;   // degrees the figure turns about its up axis before the camera
};

// Every character picture of the build.
const std::vector<PortraitRecipe>& Portraits();

using PictureImage = std::shared_ptr<cairo_surface_t>;

// The world box of every drawn shape under `root` (each shape's unit box, turned and scaled);
// empty (lo above hi) when nothing under it is drawn.
struct ShapeBounds {
    glm::vec3 lo{1e30f};
    glm::vec3 hi{-1e30f};
    bool empty() const { return !(lo.x <= hi.x); }
};
ShapeBounds BoundsOfShapes(engine::SceneObject& root);

// The figure alone, framed whole in a square of `size` pixels and cut to what it shows: an
// ARGB32 image whose background is clear. Null with the reason in error when the template
// cannot be built or nothing is drawn. Uses the assets folder as set (engine::Assets::root())
// and a world of its own.
PictureImage RenderPortrait(const PortraitRecipe& portrait, int size, std::string& error);

// Builds `objects` (scene-file object entries) in a world of its own and renders them through
// a camera that frames every drawn shape of them, from the front (-z) and a little above, once
// over each background colour: width × height ARGB32 pictures. Roots named "Backdrop..." are
// drawn but not framed (a ground, a sky). Empty with the reason in error on failure.
std::vector<PictureImage> RenderFramed(const nlohmann::json& objects, int width, int height,
                                       const std::vector<engine::Color>& backgrounds, std::string& error);

struct MadePicture {
    std::string sprite;
    PictureImage image;
};

// Every picture the tool ships: the portraits (at `size`), the hint pictures (HintPictures.h)
// and the splash pictures made from the portraits (SplashPictures.h). Empty with the reason in
// error when one cannot be made.
std::vector<MadePicture> MakePictures(int size, std::string& error);
// MakePictures into assetsDir/pictures/SPRITE.png, and the intro video's picture track
// (IntroClip.h) into assetsDir/video; "" or why not.
std::string WritePictures(const std::filesystem::path& assetsDir, int size);

inline constexpr int kPortraitSize = 256;

} // namespace player
