/*
 * Maps scene values to scene file names through one constant table, which both FindSceneEntry and
 * the type registry read. Several values can share a file: Scene8, Scene8WithNoor and
 * Scene8WithTam all name B1S8, so a file name does not lead back to a single value. A new scene
 * value has to be added to the enum, the table and the registered name list.
 */
#include "app/core/SceneName.h"

#include "engine/scene/Registry.h"

#include <array>

namespace {
// The size must match the number of rows: too many rows fail to compile, while too few leave
// zeroed entries at the end with a null file name.
constexpr std::array<SceneCatalogueEntry, 29> kCatalogue{{
    {SceneName::None, "", false},
    {SceneName::Scene1, "B1S1_ProjectionBackground", true},
    {SceneName::Scene2, "B1S2", true},
    {SceneName::Scene3, "B1S3", true},
    {SceneName::Scene4, "B1S4", true},
    {SceneName::Scene8, "B1S8", true},
    {SceneName::Splash, "SplashScreens", true},
    {SceneName::AR, "B1Cover", true},
    {SceneName::Title, "TitlesMenu", true},
    {SceneName::Scene8WithNoor, "B1S8", true},
    {SceneName::Scene8WithTam, "B1S8", true},
    {SceneName::TheLab, "TheLab", true},
    {SceneName::TheLab_2, "TheLab", true},
    {SceneName::TheLab_3, "TheLab", true},
    {SceneName::Scene4R2, "B1S4", true},
    {SceneName::Scene5_R1, "B1S5", true},
    {SceneName::Scene5_R2, "B1S5", true},
    {SceneName::Scene5_R3, "B1S5", true},
    {SceneName::Scene5_R4, "B1S5", true},
    {SceneName::EULA, "EULA", false},
    {SceneName::ZV4_Booklet_AR, "ARSceneLoader", true},
    {SceneName::ZV4_Cover, "", false},
    {SceneName::ZV4_Booklet_AllAboard, "LetsGetCruising", true},
    {SceneName::ZV4_LetsGetCruising, "LetsGetCruising", true},
    {SceneName::ZV4_SailAway, "Fetch", true},
    {SceneName::ZV4_DJ, "DJBook", true},
    {SceneName::ZV4_FireWorks, "Fireworks", true},
    {SceneName::ZV4_MonsterVolleyball, "MonsterVolleyball", true},
    {SceneName::ZV4_DolphinSurfing, "DolphinSurfing", true},
}};
} // namespace

// Searches by value because the enum has gaps and cannot serve as an index: Scene8 is 9 but sits
// at index 5. The pointer refers to the constant table, so it stays valid and must not be freed.
// An integer such as 5, which has no row, gives nullptr.
const SceneCatalogueEntry* FindSceneEntry(SceneName value) {
    for (auto& entry : kCatalogue)
        if (entry.value == value) return &entry;
    return nullptr;
}

REGISTER_TYPE(SceneName) {
    type.NamesScenes([](std::int64_t value) {
        // The registry passes plain integers, which need not be in the table; those give an empty
        // name instead of reading through a null pointer.
        const SceneCatalogueEntry* entry = FindSceneEntry(static_cast<SceneName>(value));
        return entry ? std::string(entry->fileName) : std::string();
    });
    // These numbers are written out by hand and must agree with the enum in the header.
    type.Enum({
        {"None", 0},
        {"Scene1", 1},
        {"Scene2", 2},
        {"Scene3", 3},
        {"Scene4", 4},
        {"Scene8", 9},
        {"Splash", 10},
        {"AR", 11},
        {"Title", 12},
        {"Scene8WithNoor", 18},
        {"Scene8WithTam", 19},
        {"TheLab", 20},
        {"TheLab_2", 21},
        {"TheLab_3", 22},
        {"Scene4R2", 41},
        {"Scene5_R1", 51},
        {"Scene5_R2", 52},
        {"Scene5_R3", 53},
        {"Scene5_R4", 54},
        {"EULA", 100},
        {"ZV4_Booklet_AR", 101},
        {"ZV4_Cover", 102},
        {"ZV4_Booklet_AllAboard", 103},
        {"ZV4_LetsGetCruising", 104},
        {"ZV4_SailAway", 105},
        {"ZV4_DJ", 106},
        {"ZV4_FireWorks", 107},
        {"ZV4_MonsterVolleyball", 108},
        {"ZV4_DolphinSurfing", 109},
    });
}

REGISTER_TYPE(LoadingBarType) {
    type.Enum({{"None", 0}, {"ScreenSpace", 1}, {"WorldSpace", 2}});
}
