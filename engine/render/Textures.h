#pragma once
// Generated textures: the patterns a material's `mainTexture` names, the printed page's picture
// for AR mode, and the camera-feed stand-in behind it. All are made from code, the same bytes on
// every machine.

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

struct TextureImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // rows from the top, straight alpha
};

// "Checker", "Stripes", "Dots", "Noise", "Wood", "Sand", "Water", "Grass", "Stars",
// "VolleyballBands" (a sphere's map); an unknown name gives an empty image.
TextureImage GeneratePattern(std::string_view name);
bool IsPatternName(std::string_view name);
// The printed page of an image target: paper, a border, a picture with its printed detail, and
// its title. DrawPage draws it into cr over kPageWidth × kPageHeight user units (the A-series
// proportion), so a PDF gets it as drawings; GeneratePage gives it as pixels at that size.
inline constexpr int kPageWidth = 420;
inline constexpr int kPageHeight = 594;
void DrawPage(cairo_t* cr, const std::string& targetName);
TextureImage GeneratePage(const std::string& targetName);
// The title a person reads for a printed page ("Monster Volleyball"): what the app names it
// (SetPageTitles), else the target name without its edition prefix.
std::string PageTitle(const std::string& targetName);
// The app's names of its pages: a title for a target name, "" for a target it does not name.
void SetPageTitles(std::function<std::string(std::string_view targetName)> titles);
// What a phone's camera would see around the book: a blurred table top.
TextureImage GenerateCameraFeed();

} // namespace engine::render
