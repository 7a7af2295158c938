#pragma once
// The pictures of the VR scene select's six tiles: each activity's characters and props as the
// app's renderer draws them, on their ground under their sky, with the activity's name across
// the foot of the picture. Shipped as assets/pictures/Scene_*.png, the sprites the scene
// select's tiles name, by the picture tool (PictureStudio.h); the same scenes, larger, are the
// VR loading scene's pictures (Splash_*.png).

#include "player/PictureStudio.h"

#include <string>
#include <vector>

namespace player {

struct SceneTileRecipe {
    std::string sprite;     // "Scene_MonsterVolleyball"
    std::string splash;     // the VR loading scene's picture of it, "Splash_MonsterVolleyball"
    std::string name;       // "Monster Volleyball"
    nlohmann::json objects; // scene-file entries: figures framed, "Backdrop..." roots around them
    engine::Color sky;
};

inline constexpr int kSceneTileWidth = 240;
inline constexpr int kSceneTileHeight = 160;
inline constexpr int kSceneTileBand = 40; // the name's band at the foot

const std::vector<SceneTileRecipe>& SceneTiles();
// The tile's picture, kSceneTileWidth × kSceneTileHeight, opaque.
PictureImage RenderSceneTile(const SceneTileRecipe& scene, std::string& error);
// The same scene, larger and without the name (the loading scene shows the name itself):
// kSceneSplashWidth × kSceneSplashHeight, opaque.
PictureImage RenderSceneSplash(const SceneTileRecipe& scene, std::string& error);

inline constexpr int kSceneSplashWidth = 480;
inline constexpr int kSceneSplashHeight = 270;
// The loading scene's picture on the way back to the book.
inline constexpr const char* kBackToTheBookSplash = "Splash_BackToTheBook";

} // namespace player
