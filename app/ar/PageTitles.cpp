#include "app/ar/PageTitles.h"

#include "engine/render/Textures.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kPageTitles = {{
    {"ZV4_Cover", "The Cover"},
    {"ZV4_Ship", "All Aboard"},
    {"ZV4_FoodFight", "Food Fight"},
    {"ZV4_Bramble", "Bramble the Dog"},
    {"ZV4_DJ", "DJ Battle"},
    {"ZV4_FireWorks", "Fireworks Finale"},
    {"ZV4_CoverBook", "The Cover"},
    {"ZV4_ShipBook", "All Aboard"},
    {"ZV4_FoodFightBook", "Food Fight"},
    {"ZV4_VolleyballBook", "Monster Volleyball"},
    {"ZV4_DolphinBook", "Dolphin Surfing"},
    {"ZV4_FireWorksBook", "Fireworks Finale"},
    {"ZV4_BrambleBook", "Bramble the Dog"},
    {"ZV4_DJBook", "DJ Battle"},
}};

// The renderer asks the app for its pages' titles.
const bool kPageTitlesGiven = [] {
    engine::render::SetPageTitles(PageTitleOf);
    return true;
}();

} // namespace

std::string PageTitleOf(std::string_view targetName) {
    for (const auto& [target, title] : kPageTitles)
        if (target == targetName) return std::string(title);
    return "";
}

std::string_view PageEditionOf(std::string_view targetName) {
    return targetName.ends_with("Book") ? "the book" : "the booklet";
}
