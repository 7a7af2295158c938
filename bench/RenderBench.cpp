// Rendering one 1280 x 720 interface frame (a canvas of 40 images, half of them part filled or
// faded, and 12 text labels with rich text): painted into a frame kept between frames, and the
// whole capture to a PNG file (a new frame, painting and the PNG encode).

#include "BenchSupport.h"

#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/FrameRenderer.h"
#include "engine/scene/SceneFile.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes a synthetic interface as scene JSON text, turns it into a live world and times painting
// it. Elements are placed at fixed coordinates and joined under one canvas; the text is then
// parsed, attached to a world and stepped one frame. Both benchmarks do this before their timing
// loop, so neither parsing nor scene building is counted, and keep the world alive while they
// paint.
std::string Element(int x, int y, int w, int h, const std::string& graphic) {
    return R"({"name": "E", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0],
        "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [)" +
           std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [)" + std::to_string(w) + ", " +
           std::to_string(h) + "]}}, " + graphic + "]}";
}

std::string Interface() {
    std::string children;
    // The separator goes before each element but the first, since a trailing comma would make the
    // JSON invalid.
    auto add = [&](const std::string& element) { children += (children.empty() ? "" : ", ") + element; };
    for (int i = 0; i < 40; ++i) {
        // Odd images are half filled, and of those 1, 5, 9 and so on also get alpha 80 (hex). The
        // fill text brings its own leading comma, so leaving it empty still gives valid JSON.
        const std::string fill = i % 2 ? R"(, "fillAmount": 0.5)" : "";
        const std::string color = i % 4 == 1 ? "#3366CC80" : "#E0C080";
        add(Element(20 + (i % 8) * 155, 20 + (i / 8) * 90, 140, 70,
                    R"({"type": "Image", "fields": {"color": ")" + color + "\"" + fill + "}}"));
    }
    // Three columns by four rows: label 11 spans x 860 to 1260 and y 660 to 715, just inside 1280
    // x 720.
    for (int i = 0; i < 12; ++i)
        add(Element(20 + (i % 3) * 420, 480 + (i / 3) * 60, 400, 55,
                    R"({"type": "TextLabel", "fields": {"text": "<b>Chapter</b> )" + std::to_string(i) +
                        R"(: the <color=#FFCC00>dolphins</color> go <i>surfing</i> today"}})"));
    return R"([{"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [)" +
           children + "]}]";
}

struct InterfaceWorld {
    engine::World world;
    InterfaceWorld() {
        engine::LoadContext context("bench-interface.json");
        std::vector<std::unique_ptr<engine::SceneObject>> built;
        std::string error;
        // No benchmark state is at hand to report to, so a failed build ends the program rather
        // than timing an empty frame.
        if (!engine::SceneBuilder::BuildTrees(nlohmann::json::parse(Interface()), context, built, error))
            std::abort();
        world.AttachAll(std::move(built), *world.activeScene());
        world.Step(bench::kFrameTime);
    }
};

void PaintUiFrame(benchmark::State& state) {
    InterfaceWorld ui;
    const int width = engine::Screen::width(), height = engine::Screen::height();
    // Created once, so allocating the pixels is not timed; each pass paints over the last one's
    // picture.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface.get());
        engine::FrameRenderer::Paint(cr, width, height);
        cairo_destroy(cr);
        // Cairo wants pending drawing flushed before the pixels are accessed directly.
        cairo_surface_flush(surface.get());
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface.get()));
    }
    bench::ReportPerItem(state, 1);
}

void UiFrameToPng(benchmark::State& state) {
    InterfaceWorld ui;
    std::string folder = (std::filesystem::temp_directory_path() / "render-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path file = std::filesystem::path(folder) / "frame.png";
    for (auto _ : state)
        if (!engine::ScreenCapture::WritePng(file).empty()) state.SkipWithError("PNG not written");
    bench::ReportPerItem(state, 1);
    // With an error code, a failed removal does not throw.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

} // namespace

BENCHMARK(PaintUiFrame)->Name("Render/UiFrame")->Unit(benchmark::kMillisecond);
BENCHMARK(UiFrameToPng)->Name("Render/UiFrameToPng")->Unit(benchmark::kMillisecond);
