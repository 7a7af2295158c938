#include "player/PictureStudio.h"
#include "player/HintPictures.h"
#include "player/IntroClip.h"
#include "player/SceneTiles.h"
#include "player/SplashPictures.h"

#include "app/ui/CharacterPictures.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/fx/MeshFilter.h"
#include "engine/fx/Renderer.h"
#include "engine/platform/Screen.h"
#include "engine/render/FrameRenderer.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/SceneFile.h"
#include "engine/xr/Camera.h"

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <system_error>
#include <utility>

namespace player {
namespace {

constexpr float kStudioFieldOfView = 30.0f;
constexpr std::string_view kUnframed = "Backdrop"; // roots the framing leaves out

using StudioSurface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

StudioSurface RenderStudio(int width, int height, std::string& error) {
    StudioSurface image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                        cairo_surface_destroy);
    error = engine::FrameRenderer::Render(image.get());
    cairo_surface_flush(image.get());
    return image;
}

// Two renders over black and over white give each pixel's coverage (1 - the difference) and
// its colour over black, which is the premultiplied colour cairo keeps.
PictureImage ClearBackground(cairo_surface_t* overBlack, cairo_surface_t* overWhite) {
    const int w = cairo_image_surface_get_width(overBlack), h = cairo_image_surface_get_height(overBlack);
    PictureImage out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
    const int stride = cairo_image_surface_get_stride(out.get());
    const unsigned char* black = cairo_image_surface_get_data(overBlack);
    const unsigned char* white = cairo_image_surface_get_data(overWhite);
    unsigned char* dst = cairo_image_surface_get_data(out.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t b, wh;
            std::memcpy(&b, black + y * stride + x * 4, 4);
            std::memcpy(&wh, white + y * stride + x * 4, 4);
            int spread = 0;
            for (int shift : {0, 8, 16})
                spread = std::max(spread, static_cast<int>((wh >> shift) & 0xff) -
                                              static_cast<int>((b >> shift) & 0xff));
            const int alpha = std::clamp(255 - spread, 0, 255);
            std::uint32_t pixel = static_cast<std::uint32_t>(alpha) << 24;
            for (int shift : {0, 8, 16})
                pixel |= static_cast<std::uint32_t>(std::min<int>((b >> shift) & 0xff, alpha)) << shift;
            std::memcpy(dst + y * stride + x * 4, &pixel, 4);
        }
    cairo_surface_mark_dirty(out.get());
    return out;
}

// The picture cut to what it shows, with a margin of a twentieth of its larger side, so that
// a slot of any shape is filled by the figure and not by clear background.
PictureImage TrimToFigure(const PictureImage& image) {
    const int w = cairo_image_surface_get_width(image.get()), h = cairo_image_surface_get_height(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    const unsigned char* data = cairo_image_surface_get_data(image.get());
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, data + y * stride + x * 4, 4);
            if ((pixel >> 24) == 0) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    if (x1 < x0) return image;
    const int margin = std::max(x1 - x0, y1 - y0) / 20 + 1;
    x0 = std::max(0, x0 - margin), y0 = std::max(0, y0 - margin);
    x1 = std::min(w - 1, x1 + margin), y1 = std::min(h - 1, y1 + margin);
    PictureImage out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0 + 1, y1 - y0 + 1),
                     cairo_surface_destroy);
    cairo_t* cr = cairo_create(out.get());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image.get(), -x0, -y0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out.get());
    return out;
}

} // namespace

ShapeBounds BoundsOfShapes(engine::SceneObject& figure) {
    ShapeBounds box;
    for (const engine::MeshFilter* filter : figure.GetComponentsInChildren<engine::MeshFilter>()) {
        const engine::SceneObject& object = filter->sceneObject();
        if (filter->mesh == engine::MeshShape::None || !object.GetComponent<engine::MeshRenderer>()) continue;
        // Capsules and cylinders are 2 high along y.
        const bool tall =
            filter->mesh == engine::MeshShape::Capsule || filter->mesh == engine::MeshShape::Cylinder;
        const glm::mat4 m = object.transform().localToWorldMatrix();
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 corner((i & 1) ? 0.5f : -0.5f, ((i & 2) ? 0.5f : -0.5f) * (tall ? 2.0f : 1.0f),
                                   (i & 4) ? 0.5f : -0.5f);
            const glm::vec3 p = glm::vec3(m * glm::vec4(corner, 1.0f));
            box.lo = glm::min(box.lo, p);
            box.hi = glm::max(box.hi, p);
        }
    }
    return box;
}

const std::vector<PortraitRecipe>& Portraits() {
    static const std::vector<PortraitRecipe> portraits = {
        {pictures::kGrom, "Model_Grom", -15.0f},
        {pictures::kSelka, "Model_Selka", -15.0f},
        {pictures::kBramble, "Model_Bramble", -25.0f},
        {pictures::kViewer, "Model_VRGoggles", -20.0f},
    };
    return portraits;
}

std::vector<PictureImage> RenderFramed(const nlohmann::json& objects, int width, int height,
                                       const std::vector<engine::Color>& backgrounds, std::string& error) {
    const int oldWidth = engine::Screen::width(), oldHeight = engine::Screen::height();
    engine::Screen::SetSize(width, height);
    struct RestoreScreen {
        int w, h;
        ~RestoreScreen() { engine::Screen::SetSize(w, h); }
    } restore{oldWidth, oldHeight};

    engine::World world;
    nlohmann::json entries = objects;
    entries.push_back(
        {{"name", "Studio"},
         {"tag", "MainCamera"},
         {"components", {{{"type", "Camera"}, {"fields", {{"fieldOfView", kStudioFieldOfView}}}}}}});
    engine::LoadContext context("the picture studio");
    std::vector<std::unique_ptr<engine::SceneObject>> built;
    if (!engine::SceneBuilder::BuildTrees(entries, context, built, error)) return {};
    std::vector<engine::SceneObject*> framed;
    for (const auto& root : built)
        if (root->name() != "Studio" && !root->name().starts_with(kUnframed)) framed.push_back(root.get());
    world.AttachAll(std::move(built), *world.activeScene());
    world.Run(1, 1.0f / 60.0f);

    engine::Camera* camera = engine::Camera::main();
    ShapeBounds box;
    for (engine::SceneObject* root : framed) {
        const ShapeBounds part = BoundsOfShapes(*root);
        if (part.empty()) continue;
        box.lo = glm::min(box.lo, part.lo);
        box.hi = glm::max(box.hi, part.hi);
    }
    if (!camera || box.empty()) {
        error = "nothing in the studio to draw";
        return {};
    }
    // Everything framed fills the frame with a little room, seen from slightly above.
    const glm::vec3 centre = (box.lo + box.hi) * 0.5f;
    const glm::vec3 extent = box.hi - box.lo;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float reach = std::max(extent.x / aspect, extent.y) * 0.58f;
    const float distance = reach / std::tan(glm::radians(kStudioFieldOfView * 0.5f)) + extent.z * 0.5f;
    camera->transform().SetPosition(centre + glm::vec3(0.0f, distance * 0.12f, -distance));
    camera->transform().LookAt(centre);

    std::vector<PictureImage> renders;
    for (const engine::Color& background : backgrounds) {
        camera->backgroundColor = background;
        StudioSurface image = RenderStudio(width, height, error);
        if (!error.empty()) return {};
        renders.push_back(PictureImage(image.release(), cairo_surface_destroy));
    }
    return renders;
}

PictureImage RenderPortrait(const PortraitRecipe& portrait, int size, std::string& error) {
    const nlohmann::json figure =
        nlohmann::json::array({{{"template", portrait.figure},
                                {"name", "Figure"},
                                {"transform", {{"rotation", {0.0f, portrait.yaw, 0.0f}}}}}});
    const std::vector<PictureImage> renders =
        RenderFramed(figure, size, size,
                     {engine::Color(0.0f, 0.0f, 0.0f, 1.0f), engine::Color(1.0f, 1.0f, 1.0f, 1.0f)}, error);
    if (renders.size() != 2) {
        if (error.find(portrait.figure) == std::string::npos) error = portrait.figure + ": " + error;
        return nullptr;
    }
    return TrimToFigure(ClearBackground(renders[0].get(), renders[1].get()));
}

std::vector<MadePicture> MakePictures(int size, std::string& error) {
    std::vector<MadePicture> made;
    std::map<std::string, PictureImage, std::less<>> portraits;
    for (const PortraitRecipe& portrait : Portraits()) {
        PictureImage image = RenderPortrait(portrait, size, error);
        if (!image) {
            error = portrait.sprite + ": " + error;
            return {};
        }
        portraits[portrait.sprite] = image;
        made.push_back({portrait.sprite, std::move(image)});
    }
    for (const DrawnPicture& drawn : HintPictures())
        made.push_back({drawn.sprite, drawn.draw()});
    for (const SceneTileRecipe& tile : SceneTiles()) {
        PictureImage image = RenderSceneTile(tile, error);
        PictureImage splash = image ? RenderSceneSplash(tile, error) : nullptr;
        if (!splash) return {};
        made.push_back({tile.sprite, std::move(image)});
        made.push_back({tile.splash, std::move(splash)});
    }
    made.push_back(
        {pictures::kSplashLogo, DrawSplashLogo(portraits[pictures::kGrom], portraits[pictures::kSelka],
                                               portraits[pictures::kBramble])});
    made.push_back({pictures::kSplashWarning, DrawSplashWarning(portraits[pictures::kViewer])});
    made.push_back({kBackToTheBookSplash,
                    DrawBackToTheBookSplash(portraits[pictures::kGrom], portraits[pictures::kSelka],
                                            portraits[pictures::kBramble])});
    return made;
}

std::string WritePictures(const std::filesystem::path& assetsDir, int size) {
    std::string error;
    const std::vector<MadePicture> made = MakePictures(size, error);
    if (made.empty()) return error;
    std::vector<std::pair<std::filesystem::path, PictureImage>> files;
    for (const auto& [sprite, image] : made)
        files.emplace_back(assetsDir / "pictures" / (sprite + ".png"), image);
    PictureImage intro = RenderIntroTrack(error);
    if (!intro) return std::string(kIntroTrack) + ": " + error;
    files.emplace_back(assetsDir / kIntroTrack, intro);
    for (const auto& [file, image] : files) {
        std::error_code folder;
        std::filesystem::create_directories(file.parent_path(), folder);
        if (folder) return file.string() + ": " + folder.message();
        if (cairo_surface_write_to_png(image.get(), file.c_str()) != CAIRO_STATUS_SUCCESS)
            return file.string() + ": cannot be written";
    }
    return "";
}

} // namespace player
