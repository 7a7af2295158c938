// `storybook pages OUT.pdf`: the booklet to print, each page at the size the tracker expects.

#include "player/TrackingCommands.h"

#include "engine/render/Textures.h"
#include "engine/tracking/TrackerDataset.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <filesystem>

namespace player {

int RunPages(const std::string& pdf, const std::string& assets, std::ostream& out, std::ostream& err) {
    const std::filesystem::path streaming = std::filesystem::path(assets) / "StreamingAssets";
    engine::TrackerDatasetLoad load = engine::LoadTrackerDatasets(streaming, streaming);
    if (!load.errors.empty()) {
        err << "pages: " << load.errors.front() << '\n';
        return 2;
    }
    std::vector<const engine::ImageTargetInfo*> targets;
    for (const engine::TrackerDataset& dataset : load.datasets)
        for (const engine::ImageTargetInfo& target : dataset.targets)
            targets.push_back(&target);
    if (targets.empty()) {
        err << "pages: " << streaming.string() << " packages no page\n";
        return 2;
    }
    constexpr double kPointsPerMetre = 72.0 / 0.0254;
    cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), targets[0]->size.x * kPointsPerMetre,
                                                        targets[0]->size.y * kPointsPerMetre);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        err << "pages: " << pdf << " cannot be written ("
            << cairo_status_to_string(cairo_surface_status(surface)) << ")\n";
        cairo_surface_destroy(surface);
        return 2;
    }
    cairo_t* cr = cairo_create(surface);
    for (const engine::ImageTargetInfo* target : targets) {
        const double width = target->size.x * kPointsPerMetre, height = target->size.y * kPointsPerMetre;
        cairo_pdf_surface_set_size(surface, width, height);
        cairo_save(cr);
        cairo_scale(cr, width / engine::render::kPageWidth, height / engine::render::kPageHeight);
        engine::render::DrawPage(cr, target->name);
        cairo_restore(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        err << "pages: " << pdf << " cannot be written (" << cairo_status_to_string(status) << ")\n";
        return 2;
    }
    out << "pages: " << targets.size() << " pages written to " << pdf << '\n';
    return 0;
}

} // namespace player
