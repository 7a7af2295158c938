/*
 * Registers the name of each AR_Target value with its number, so that the type registry can pair
 * the two.
 */
#include "app/ar/AR_Target.h"

#include "engine/scene/Registry.h"

REGISTER_TYPE(AR_Target) {
    using E = AR_Target;
    // The numbers are cast from the enumerators, so a renumbering in the header carries over by
    // itself. The names are plain strings: a new or renamed enumerator needs its row changed here
    // by hand.
    type.Enum({
        {"None", static_cast<int>(E::None)},
        {"ZV4_AR", static_cast<int>(E::ZV4_AR)},
        {"ZV4_Cover", static_cast<int>(E::ZV4_Cover)},
        {"ZV4_Ship", static_cast<int>(E::ZV4_Ship)},
        {"ZV4_FoodFight", static_cast<int>(E::ZV4_FoodFight)},
        {"ZV4_Bramble", static_cast<int>(E::ZV4_Bramble)},
        {"ZV4_DJ", static_cast<int>(E::ZV4_DJ)},
        {"ZV4_FireWorks", static_cast<int>(E::ZV4_FireWorks)},
        {"ZV4_CoverBook", static_cast<int>(E::ZV4_CoverBook)},
        {"ZV4_ShipBook", static_cast<int>(E::ZV4_ShipBook)},
        {"ZV4_FoodFightBook", static_cast<int>(E::ZV4_FoodFightBook)},
        {"ZV4_VolleyballBook", static_cast<int>(E::ZV4_VolleyballBook)},
        {"ZV4_DolphinBook", static_cast<int>(E::ZV4_DolphinBook)},
        {"ZV4_FireWorksBook", static_cast<int>(E::ZV4_FireWorksBook)},
        {"ZV4_BrambleBook", static_cast<int>(E::ZV4_BrambleBook)},
        {"ZV4_DJBook", static_cast<int>(E::ZV4_DJBook)},
    });
}
