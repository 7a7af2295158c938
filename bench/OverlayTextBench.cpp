// The overlay's repaint on the screens with the most text: the information pop-up and the
// instruction banner of the AR book, brought up through the UI manager as the app raises them
// and let settle, then the whole overlay painted with cairo into a 1280 x 720 picture each
// iteration, as the renderer repaints it when what it shows changes (no upload, no 3D).

#include "BenchSupport.h"

#include "app/ui/UIScreen_Manager.h"

#include "engine/platform/Screen.h"
#include "engine/render/CanvasPainter.h"
#include "engine/ui/PointerEventSystem.h"

#include <cairo.h>

#include <cmath>
#include <memory>

namespace {

using bench::SceneRun;

void RepaintOverlay(benchmark::State& state, UIEventTrigger screen) {
    SceneRun run;
    if (std::string error = run.Open("ARBook"); !error.empty()) return state.SkipWithError(error.c_str());
    auto* manager = run.First<UIScreen_Manager>();
    if (!manager) return state.SkipWithError("ARBook has no UI manager");
    run.StepSeconds(1.0f);
    manager->TriggerUIEvent(screen);
    run.StepSeconds(2.0f);
    auto* ui = run.world().FindSystem<engine::PointerEventSystem>();
    if (!ui) return state.SkipWithError("no UI");
    const std::vector<engine::render::DrawnElement> elements =
        engine::render::CollectElements(*ui, engine::CanvasRenderMode::ScreenSpaceOverlay);
    const int width = engine::Screen::width(), height = engine::Screen::height();
    const engine::render::ToDevice toDevice =
        [&](const glm::vec3& p) -> std::optional<engine::render::DevicePoint> {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
        return engine::render::DevicePoint(p.x, height - p.y);
    };
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface.get());
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        engine::render::SetFontOptions(cr);
        engine::render::PaintElements(cr, elements, toDevice);
        cairo_destroy(cr);
        cairo_surface_flush(surface.get());
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface.get()));
    }
    bench::ReportPerItem(state, 1);
    state.counters["elements"] = static_cast<double>(elements.size());
}

} // namespace

BENCHMARK_CAPTURE(RepaintOverlay, info, UIEventTrigger::InfoPopup)
    ->Name("Overlay/Repaint/InfoPopup")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RepaintOverlay, instruction, UIEventTrigger::Instruct_OpenBook)
    ->Name("Overlay/Repaint/Instruction")
    ->Unit(benchmark::kMillisecond);
