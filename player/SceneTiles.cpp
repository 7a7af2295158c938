#include "player/SceneTiles.h"

#include "engine/render/TextLayout.h"

#include <algorithm>

namespace player {
namespace {

nlohmann::json TileFigure(const std::string& figure, glm::vec3 at, float yaw, float scale = 1.0f) {
    return {{"template", figure},
            {"transform",
             {{"position", {at.x, at.y, at.z}},
              {"rotation", {0.0f, yaw, 0.0f}},
              {"scale", {scale, scale, scale}}}}};
}

nlohmann::json TileBackdrop(const std::string& name, const std::string& mesh, glm::vec3 at, glm::vec3 size,
                            const std::string& color, bool unlit = false) {
    return {{"name", "Backdrop" + name},
            {"transform", {{"position", {at.x, at.y, at.z}}, {"scale", {size.x, size.y, size.z}}}},
            {"components",
             {{{"type", "MeshFilter"}, {"fields", {{"mesh", mesh}}}},
              {{"type", "MeshRenderer"}, {"fields", {{"material", {{"color", color}, {"unlit", unlit}}}}}}}}};
}

nlohmann::json TileGround(const std::string& color) {
    return TileBackdrop("Ground", "Plane", {0.0f, 0.0f, 0.0f}, {60.0f, 1.0f, 60.0f}, color);
}

engine::Color TileSky(float r, float g, float b) {
    return engine::Color(r, g, b, 1.0f);
}

// The activity's name on a band across the foot of the picture, set smaller (or on two lines) when
// long.
void DrawTileName(cairo_t* cr, const std::string& name) {
    const double band = kSceneTileBand;
    cairo_set_source_rgb(cr, 0.13, 0.09, 0.18);
    cairo_rectangle(cr, 0, kSceneTileHeight - band, kSceneTileWidth, band);
    cairo_fill(cr);
    engine::DrawTextIn(cr, name, engine::PlainStyle(22.0f, true), 8, kSceneTileHeight - band,
                       kSceneTileWidth - 16, band, {engine::Color(1.0f, 1.0f, 1.0f, 1.0f)});
}

} // namespace

const std::vector<SceneTileRecipe>& SceneTiles() {
    static const std::vector<SceneTileRecipe> tiles = {
        {"Scene_LetsGetCruising", "Splash_LetsGetCruising", "Let's Get Cruisin'!",
         nlohmann::json::array({TileGround("#2E7FB8"), TileFigure("Model_Ship", {0, 0, 0}, -30)}),
         TileSky(0.56f, 0.83f, 0.96f)},
        {"Scene_MonsterVolleyball", "Splash_MonsterVolleyball", "Monster Volleyball",
         nlohmann::json::array({TileGround("#E8D29A"), TileFigure("Model_Grom", {0, 0, 0}, -10),
                                TileFigure("Model_Volleyball", {0.9f, 2.3f, -0.2f}, 0),
                                TileFigure("Model_Fenna", {1.8f, 0, 0.4f}, -30)}),
         TileSky(0.56f, 0.83f, 0.96f)},
        {"Scene_DolphinSurfing", "Splash_DolphinSurfing", "Go Dolphin Surfin'!",
         nlohmann::json::array({TileGround("#2E7FB8"), TileFigure("Model_Dolphin", {0, 0.3f, 0}, -60),
                                TileFigure("Model_Surfboard", {1.6f, 0.1f, 0}, 0),
                                TileFigure("Model_Selka", {1.6f, 0.2f, 0}, -20)}),
         TileSky(0.62f, 0.85f, 0.95f)},
        {"Scene_Fireworks", "Splash_Fireworks", "Fireworks Finale",
         nlohmann::json::array(
             {TileGround("#1F2A44"), TileFigure("Model_Grom", {-0.8f, 0, 0}, -15),
              TileFigure("Model_Selka", {0.9f, 0, 0}, 15),
              TileBackdrop("BurstA", "Sphere", {-2.5f, 4.2f, 6}, {1.6f, 1.6f, 1.6f}, "#FF5AA5", true),
              TileBackdrop("BurstB", "Sphere", {2.4f, 4.8f, 7}, {1.9f, 1.9f, 1.9f}, "#FFE066", true),
              TileBackdrop("BurstC", "Sphere", {0.2f, 5.6f, 9}, {1.4f, 1.4f, 1.4f}, "#7FE0FF", true)}),
         TileSky(0.07f, 0.09f, 0.24f)},
        {"Scene_SailAway", "Splash_SailAway", "Toys and Treats",
         nlohmann::json::array({TileGround("#B0763A"), TileFigure("Model_Bramble", {0, 0, 0}, -30),
                                TileFigure("Model_Frisbee", {1.3f, 0.9f, -0.3f}, 0),
                                TileFigure("Model_Bone", {-1.1f, 0.1f, -0.5f}, 20)}),
         TileSky(0.62f, 0.85f, 0.95f)},
        {"Scene_DJ", "Splash_DJBattle", "DJ Battle",
         nlohmann::json::array({TileGround("#3B1F5C"), TileFigure("Model_DJDesk", {0, 0, 0}, 0),
                                TileFigure("Model_Selka", {0, 0, 0.8f}, 0),
                                TileFigure("Model_Speaker", {-1.6f, 0, 0.3f}, 10),
                                TileFigure("Model_Speaker", {1.6f, 0, 0.3f}, -10)}),
         TileSky(0.16f, 0.08f, 0.26f)},
    };
    return tiles;
}

PictureImage RenderSceneTile(const SceneTileRecipe& scene, std::string& error) {
    // The scene above, the name's band below it.
    std::vector<PictureImage> renders =
        RenderFramed(scene.objects, kSceneTileWidth, kSceneTileHeight - kSceneTileBand, {scene.sky}, error);
    if (renders.size() != 1) {
        error = scene.sprite + ": " + error;
        return nullptr;
    }
    PictureImage tile(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSceneTileWidth, kSceneTileHeight),
                      cairo_surface_destroy);
    cairo_t* cr = cairo_create(tile.get());
    cairo_set_source_surface(cr, renders[0].get(), 0, 0);
    cairo_paint(cr);
    DrawTileName(cr, scene.name);
    cairo_destroy(cr);
    cairo_surface_flush(tile.get());
    return tile;
}

PictureImage RenderSceneSplash(const SceneTileRecipe& scene, std::string& error) {
    std::vector<PictureImage> renders =
        RenderFramed(scene.objects, kSceneSplashWidth, kSceneSplashHeight, {scene.sky}, error);
    if (renders.size() != 1) {
        error = scene.splash + ": " + error;
        return nullptr;
    }
    return renders[0];
}

} // namespace player
