#pragma once
// The scene catalogue and the kinds of loading bar.

#include <cstdint>
#include <string>

enum class SceneName : std::int32_t {
    None = 0,
    Scene1 = 1,
    Scene2 = 2,
    Scene3 = 3,
    Scene4 = 4,
    Scene8 = 9,
    Splash = 10,
    AR = 11,
    Title = 12,
    Scene8WithNoor = 18,
    Scene8WithTam = 19,
    TheLab = 20,
    TheLab_2 = 21,
    TheLab_3 = 22,
    Scene4R2 = 41,
    Scene5_R1 = 51,
    Scene5_R2 = 52,
    Scene5_R3 = 53,
    Scene5_R4 = 54,
    EULA = 100,
    ZV4_Booklet_AR = 101,
    ZV4_Cover = 102,
    ZV4_Booklet_AllAboard = 103,
    ZV4_LetsGetCruising = 104,
    ZV4_SailAway = 105,
    ZV4_DJ = 106,
    ZV4_FireWorks = 107,
    ZV4_MonsterVolleyball = 108,
    ZV4_DolphinSurfing = 109,
};

enum class LoadingBarType : std::int32_t { None = 0, ScreenSpace = 1, WorldSpace = 2 };

struct SceneCatalogueEntry {
    SceneName value;
    const char* fileName;
    bool recordedAsCurrent;
};

// The catalogue entry of a value; nullptr for integers outside the catalogue.
const SceneCatalogueEntry* FindSceneEntry(SceneName value);
