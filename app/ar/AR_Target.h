#pragma once
// The printed targets of the booklet and the full book, and the AR states before any target.

#include <cstdint>

enum class AR_Target : std::int32_t {
    None = 0,
    ZV4_AR = 1,
    ZV4_Cover = 2,
    ZV4_Ship = 3,
    ZV4_FoodFight = 4,
    ZV4_Bramble = 5,
    ZV4_DJ = 6,
    ZV4_FireWorks = 7,
    ZV4_CoverBook = 8,
    ZV4_ShipBook = 9,
    ZV4_FoodFightBook = 10,
    ZV4_VolleyballBook = 11,
    ZV4_DolphinBook = 12,
    ZV4_FireWorksBook = 13,
    ZV4_BrambleBook = 14,
    ZV4_DJBook = 15,
};

// A printed target (2..15), as opposed to an AR state or a value outside the enumeration.
constexpr bool IsBookTarget(AR_Target target) {
    const auto value = static_cast<std::int32_t>(target);
    return value >= static_cast<std::int32_t>(AR_Target::ZV4_Cover) &&
           value <= static_cast<std::int32_t>(AR_Target::ZV4_DJBook);
}
