#include "engine/render/Pictures.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Textures.h"
#include "engine/scene/Assets.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VideoPlayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

namespace engine::render {
namespace {

constexpr std::string_view kPagePictures = "pages/";
constexpr std::string_view kVideoPictures = "video:";

struct Published {
    PictureSurface picture;
    std::uint64_t generation = 0;
};

struct PictureStore {
    std::map<std::string, PictureSurface, std::less<>> files; // null: looked for, not there
    std::map<std::string, Published, std::less<>> published;
    std::uint64_t generations = 0;
};

PictureStore& Store() {
    static PictureStore store;
    static const bool hooked = [] {
        Assets::AddUnloadHook([] { Store().files.clear(); });
        return true;
    }();
    (void)hooked;
    return store;
}

PictureSurface AdoptSurface(cairo_surface_t* surface) {
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return PictureSurface(surface, cairo_surface_destroy);
}

// A PNG file of the build by its asset path, read once; null when there is none.
PictureSurface CachedPictureFile(const std::string& assetPath) {
    PictureStore& store = Store();
    if (auto it = store.files.find(assetPath); it != store.files.end()) return it->second;
    PictureSurface picture;
    const std::optional<std::string> file = Assets::Resolve(assetPath);
    std::error_code error;
    if (file && std::filesystem::is_regular_file(*file, error))
        picture = AdoptSurface(cairo_image_surface_create_from_png(file->c_str()));
    store.files.emplace(assetPath, picture);
    return picture;
}

const std::string* PictureNameOf(const Graphic& graphic) {
    if (const auto* image = dynamic_cast<const Image*>(&graphic)) return &image->sprite;
    if (const auto* raw = dynamic_cast<const RawImage*>(&graphic)) return &raw->texture;
    return nullptr;
}

// A printed page's picture, as the AR view lays it under the page's content.
PictureSurface PagePicture(const std::string& target) {
    const TextureImage page = GeneratePage(target);
    PictureSurface picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, page.width, page.height),
                           cairo_surface_destroy);
    unsigned char* data = cairo_image_surface_get_data(picture.get());
    const int stride = cairo_image_surface_get_stride(picture.get());
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const std::uint8_t* in = &page.rgba[(static_cast<std::size_t>(y) * page.width + x) * 4];
            const std::uint32_t a = in[3];
            const std::uint32_t pixel =
                a << 24 | (in[0] * a / 255) << 16 | (in[1] * a / 255) << 8 | (in[2] * a / 255);
            std::memcpy(data + y * stride + x * 4, &pixel, 4);
        }
    cairo_surface_mark_dirty(picture.get());
    return picture;
}

struct VideoPicture {
    PictureSurface picture;
    std::int64_t index = -1;
};

// The picture a playing video shows now on its texture: the one of its picture track for the
// player's time, or none when no player of the world plays a clip with pictures to that name.
VideoPicture VideoPictureNamed(std::string_view name) {
    if (!name.starts_with(kVideoPictures) || !World::HasCurrent()) return {};
    for (Component* component : World::Current().FindComponents(TypeOf<VideoPlayer>(), false)) {
        const auto* player = static_cast<const VideoPlayer*>(component);
        if (!player->clip || player->clip->pictures().empty() || player->texture() != name) continue;
        const PictureSurface track = CachedPictureFile(player->clip->pictures());
        if (!track) return {};
        const int w = player->clip->width(), h = player->clip->height();
        const int count = cairo_image_surface_get_height(track.get()) / h;
        if (cairo_image_surface_get_width(track.get()) != w || count < 1) return {};
        const double progress = player->length() > 0.0 ? player->time() / player->length() : 0.0;
        const std::int64_t index =
            std::clamp<std::int64_t>(static_cast<std::int64_t>(progress * count), 0, count - 1);
        PictureSurface picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
        cairo_t* cr = cairo_create(picture.get());
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, track.get(), 0, -static_cast<double>(index) * h);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(picture.get());
        return {picture, index};
    }
    return {};
}

PictureSurface PictureNamed(std::string_view name) {
    if (name.empty()) return nullptr;
    PictureStore& store = Store();
    if (auto it = store.published.find(name); it != store.published.end()) return it->second.picture;
    if (VideoPicture video = VideoPictureNamed(name); video.picture) return video.picture;
    if (name.starts_with(kPagePictures)) {
        if (auto it = store.files.find(name); it != store.files.end()) return it->second;
        return store.files[std::string(name)] = PagePicture(std::string(name.substr(kPagePictures.size())));
    }
    return PictureFile(name);
}

float PictureUnit(float value) {
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f; // NaN reads as 0
}

bool ShowsPicture(const Graphic& graphic) {
    return graphic.enabled() && !graphic.destroyRequested() && PictureOf(graphic) != nullptr;
}

bool ElementShowsPicture(const DrawnElement& element) {
    for (const auto& component : element.object->components())
        if (const Graphic* graphic = detail::ComponentAs<Graphic>(component.get());
            graphic && ShowsPicture(*graphic))
            return true;
    return false;
}

// The picture fitted into the rectangle's frame (x right, y down from its top left, rect units).
void DrawPicture(cairo_t* cr, const Graphic& graphic, const RectTransform& rect, float groupAlpha,
                 const ToDevice& toDevice) {
    const float alpha = PictureUnit(graphic.color.a) * PictureUnit(graphic.rendererAlpha) * groupAlpha;
    float fill = 1.0f;
    if (const auto* image = dynamic_cast<const Image*>(&graphic)) fill = PictureUnit(image->fillAmount);
    if (!(alpha > 0.0f) || !(fill > 0.0f)) return;
    const PictureSurface picture = PictureOf(graphic);
    const double pw = cairo_image_surface_get_width(picture.get());
    const double ph = cairo_image_surface_get_height(picture.get());
    const UiRect r = rect.rect();
    if (!(pw > 0.0) || !(ph > 0.0) || !(r.width > 0.0f) || !(r.height > 0.0f)) return;

    const std::array<glm::vec3, 4> world = rect.GetWorldCorners(); // LL, UL, UR, LR
    std::array<DevicePoint, 4> c;
    for (std::size_t i = 0; i < world.size(); ++i) {
        auto p = toDevice(world[i]);
        if (!p) return;
        c[i] = *p;
    }
    const DevicePoint ex = (c[2] - c[1]) / static_cast<double>(r.width);
    const DevicePoint ey = (c[0] - c[1]) / static_cast<double>(r.height);
    const double det = ex.x * ey.y - ex.y * ey.x;
    if (!std::isfinite(det) || std::abs(det) < 1e-9) return;

    cairo_save(cr);
    cairo_matrix_t frame;
    cairo_matrix_init(&frame, ex.x, ex.y, ey.x, ey.y, c[1].x, c[1].y);
    cairo_transform(cr, &frame);
    cairo_rectangle(cr, 0.0, 0.0, r.width * fill, r.height);
    cairo_clip(cr);
    const double scale = std::min(r.width / pw, r.height / ph);
    cairo_translate(cr, (r.width - pw * scale) / 2.0, (r.height - ph * scale) / 2.0);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, picture.get(), 0.0, 0.0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// The same placement as DrawPicture's, as a map and a shown part instead of cairo state.
std::optional<PicturePlacement> PlacePicture(const Graphic& graphic, const RectTransform& rect,
                                             float groupAlpha, const ToDevice& toDevice) {
    const float alpha = PictureUnit(graphic.color.a) * PictureUnit(graphic.rendererAlpha) * groupAlpha;
    float fill = 1.0f;
    if (const auto* image = dynamic_cast<const Image*>(&graphic)) fill = PictureUnit(image->fillAmount);
    PicturePlacement placement{PictureOf(graphic), {}, {}, alpha};
    if (!(alpha > 0.0f) || !(fill > 0.0f)) return placement; // nothing to draw
    const double pw = cairo_image_surface_get_width(placement.picture.get());
    const double ph = cairo_image_surface_get_height(placement.picture.get());
    const UiRect r = rect.rect();
    if (!(pw > 0.0) || !(ph > 0.0) || !(r.width > 0.0f) || !(r.height > 0.0f)) return placement;
    const std::array<glm::vec3, 4> world = rect.GetWorldCorners(); // LL, UL, UR, LR
    std::array<DevicePoint, 4> c;
    for (std::size_t i = 0; i < world.size(); ++i) {
        auto p = toDevice(world[i]);
        if (!p) return std::nullopt;
        c[i] = *p;
    }
    const DevicePoint ex = (c[2] - c[1]) / static_cast<double>(r.width);
    const DevicePoint ey = (c[0] - c[1]) / static_cast<double>(r.height);
    const double det = ex.x * ey.y - ex.y * ey.x;
    if (!std::isfinite(det) || std::abs(det) < 1e-9) return std::nullopt;
    const double scale = std::min(r.width / pw, r.height / ph);
    const double ox = (r.width - pw * scale) / 2.0, oy = (r.height - ph * scale) / 2.0;
    cairo_matrix_init(&placement.toDevice, ex.x * scale, ex.y * scale, ey.x * scale, ey.y * scale,
                      c[1].x + ex.x * ox + ey.x * oy, c[1].y + ex.y * ox + ey.y * oy);
    // The rectangle's fill, in the picture's pixels, within the picture.
    placement.shown =
        glm::dvec4(std::max(0.0, -ox / scale), std::max(0.0, -oy / scale),
                   std::min(pw, (r.width * fill - ox) / scale), std::min(ph, (r.height - oy) / scale));
    return placement;
}

} // namespace

std::optional<std::vector<PicturePlacement>> PlacePictures(const DrawnElement& element,
                                                           const ToDevice& toDevice) {
    std::vector<PicturePlacement> placements;
    const auto* rect = element.object->GetComponent<RectTransform>();
    for (const auto& component : element.object->components())
        if (const Graphic* graphic = detail::ComponentAs<Graphic>(component.get());
            graphic && ShowsPicture(*graphic)) {
            std::optional<PicturePlacement> placement =
                PlacePicture(*graphic, *rect, element.alpha, toDevice);
            if (!placement) return std::nullopt;
            if (placement->alpha > 0.0f && placement->shown.z > placement->shown.x &&
                placement->shown.w > placement->shown.y)
                placements.push_back(std::move(*placement));
        }
    return placements;
}

bool ShowsPictures(const DrawnElement& element) {
    return ElementShowsPicture(element);
}

PictureSurface PictureOf(const Graphic& graphic) {
    const std::string* name = PictureNameOf(graphic);
    return name ? PictureNamed(*name) : nullptr;
}

void SetPicture(const std::string& name, PictureSurface picture) {
    PictureStore& store = Store();
    if (!picture) {
        store.published.erase(name);
        return;
    }
    store.published[name] = {std::move(picture), ++store.generations};
}

PictureSurface PictureFile(std::string_view name) {
    return CachedPictureFile("pictures/" + std::string(name) + ".png");
}

void PaintElementsWithPictures(cairo_t* cr, const std::vector<DrawnElement>& elements,
                               const ToDevice& toDevice) {
    // Runs of elements without pictures go to the canvas painter as they are, in order.
    std::vector<DrawnElement> run;
    for (const DrawnElement& e : elements) {
        if (!ElementShowsPicture(e)) {
            run.push_back(e);
            continue;
        }
        if (!run.empty()) PaintElements(cr, run, toDevice);
        run.clear();
        const auto* rect = e.object->GetComponent<RectTransform>();
        for (const auto& component : e.object->components())
            if (const Graphic* graphic = detail::ComponentAs<Graphic>(component.get());
                graphic && ShowsPicture(*graphic))
                DrawPicture(cr, *graphic, *rect, e.alpha, toDevice);
    }
    if (!run.empty()) PaintElements(cr, run, toDevice);
}

std::uint64_t PictureDigest(const DrawnElement& element, std::uint64_t digest) {
    const PictureStore& store = Store();
    const auto mix = [&digest](std::uint64_t value) { digest = (digest ^ value) * 1099511628211ull; };
    for (const auto& component : element.object->components()) {
        const Graphic* graphic = detail::ComponentAs<Graphic>(component.get());
        const std::string* name = graphic ? PictureNameOf(*graphic) : nullptr;
        if (!name || name->empty()) continue;
        mix(std::hash<std::string>{}(*name));
        if (auto it = store.published.find(*name); it != store.published.end())
            mix(it->second.generation);
        else if (name->starts_with(kVideoPictures))
            mix(static_cast<std::uint64_t>(VideoPictureNamed(*name).index + 1));
    }
    return digest;
}

std::uint64_t PictureDigest(const std::vector<DrawnElement>& elements, std::uint64_t digest) {
    for (const DrawnElement& e : elements)
        digest = PictureDigest(e, digest);
    return digest;
}

} // namespace engine::render
