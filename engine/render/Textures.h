#pragma once
// Generated textures: the patterns a material's `mainTexture` names, the printed page's picture
// for AR mode, and the camera-feed stand-in behind it. All are made from code, the same bytes on
// every machine.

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

// "Checker", "Stripes", "Dots", "Noise", "Wood", "Sand", "Water", "Grass", "Stars"; an unknown
// name gives an empty image.
TextureImage GeneratePattern(std::string_view name);
bool IsPatternName(std::string_view name);
// The printed page of an image target: paper, a border, a picture and its title.
TextureImage GeneratePage(const std::string& targetName);
// The title a person reads for a printed page ("Monster Volleyball"): what the app names it
// (SetPageTitles), else the target name without its edition prefix.
std::string PageTitle(const std::string& targetName);
// The app's names of its pages: a title for a target name, "" for a target it does not name.
void SetPageTitles(std::function<std::string(std::string_view targetName)> titles);
// What a phone's camera would see around the book: a blurred table top.
TextureImage GenerateCameraFeed();

} // namespace engine::render
