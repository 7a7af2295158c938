// The PNG encoder beside the libraries made for the job, on the same three frames: a UI frame
// (the information pop-up), an AR frame (the volleyball page with Grom) and a stereo VR frame
// (the volleyball scene in the viewer). Each frame is the busiest one (the largest file) that
// `storybook play SESSION --frames` writes for its session, played in-process once, then read
// back. Every encoder writes the frame to a file, as a capture does; each benchmark reports the
// file's size in bytes beside its time.
// - Ours: the engine's WritePngFile ("up" filter, fixed-code deflate of runs).
// - libdeflate: the same "up" filter, then libdeflate's zlib stream at levels 1 and 6.
// - libspng: its own filtering (up only, and its adaptive choice) over zlib at level 1.

#include "BenchSupport.h"

#include "app/core/GameData.h"

#include "engine/platform/PngFile.h"
#include "player/Session.h"

#include <cairo.h>
#if STORYBOOK_BENCH_LIBDEFLATE
#include <libdeflate.h>
#endif
#if STORYBOOK_BENCH_SPNG
#include <spng.h>
#endif
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

struct FrameSource {
    const char* name;
    const char* session;
};

constexpr FrameSource kFrames[] = {
    {"ui", "ui-guidance"},
    {"ar", "ar-volleyball"},
    {"vr", "volleyball"},
};

// The frames, made once per process in a folder of their own; an empty surface when its
// session did not play.
class Frames {
public:
    static Frames& Get() {
        static Frames frames;
        return frames;
    }
    cairo_surface_t* frame(const std::string& name) {
        auto it = frames_.find(name);
        return it == frames_.end() ? nullptr : it->second.get();
    }
    const fs::path& folder() const { return folder_; }
    std::string error;

private:
    Frames() {
        std::string pattern = (fs::temp_directory_path() / "png-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            error = "no temporary folder";
            return;
        }
        folder_ = pattern;
        for (const FrameSource& source : kFrames) {
            const fs::path dir = folder_ / source.name;
            fs::create_directories(dir);
            std::ostringstream out, err;
            GameData::ResetClassState();
            const std::string script = std::string(STORYBOOK_SESSIONS) + "/" + source.session + ".session";
            if (player::RunCommandLine({"play", script, "--frames", dir.string()}, out, err,
                                       STORYBOOK_ASSETS) != player::kExitPassed) {
                error = std::string(source.session) + " did not pass: " + err.str();
                return;
            }
            fs::path largest;
            std::uintmax_t size = 0;
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.file_size() > size) {
                    size = entry.file_size();
                    largest = entry.path();
                }
            Surface image(cairo_image_surface_create_from_png(largest.c_str()), cairo_surface_destroy);
            if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
                error = largest.string() + " cannot be read";
                return;
            }
            frames_.emplace(source.name, std::move(image));
            fs::remove_all(dir);
        }
    }
    ~Frames() {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }

    fs::path folder_;
    std::map<std::string, Surface> frames_;
};

bool WriteAll(const fs::path& file, const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

// Rows of RGB from cairo's native-endian xRGB words; with the filter byte and "up" applied when
// `up` (else filter 0, for libraries that filter themselves: no filter byte at all).
void Rows(cairo_surface_t* image, bool up, std::vector<unsigned char>& out) {
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3 + (up ? 1 : 0);
    out.resize(rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* in =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        const auto* above =
            up && y
                ? reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y - 1) * stride)
                : nullptr;
        unsigned char* p = out.data() + rowBytes * static_cast<std::size_t>(y);
        if (up) *p++ = 2;
        for (int x = 0; x < width; ++x, p += 3) {
            const std::uint32_t v = in[x], q = above ? above[x] : 0;
            const std::uint32_t d = ((v | 0x80808080u) - (q & 0x7f7f7f7fu)) ^ ((v ^ ~q) & 0x80808080u);
            p[0] = static_cast<unsigned char>(d >> 16);
            p[1] = static_cast<unsigned char>(d >> 8);
            p[2] = static_cast<unsigned char>(d);
        }
    }
}

void ReportFile(benchmark::State& state, const fs::path& file) {
    bench::ReportPerItem(state, 1);
    std::error_code ec;
    state.counters["bytes"] = static_cast<double>(fs::file_size(file, ec));
}

// Times `encode` (true when the file was written) on the named frame.
template <class Encode>
void TimeEncoder(benchmark::State& state, const char* frameName, const char* fileName, Encode encode) {
    Frames& frames = Frames::Get();
    if (!frames.error.empty()) return state.SkipWithError(frames.error.c_str());
    cairo_surface_t* image = frames.frame(frameName);
    if (!image) return state.SkipWithError("no frame");
    const fs::path file = frames.folder() / fileName;
    for (auto _ : state)
        if (!encode(image, file)) return state.SkipWithError("PNG not written");
    ReportFile(state, file);
}

void Ours(benchmark::State& state, const char* frame) {
    TimeEncoder(state, frame, "ours.png", [](cairo_surface_t* image, const fs::path& file) {
        return engine::WritePngFile(image, file).empty();
    });
}

std::vector<unsigned char> Header(cairo_surface_t* image) {
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> header;
    engine::AppendPngWord(header, static_cast<std::uint32_t>(cairo_image_surface_get_width(image)));
    engine::AppendPngWord(header, static_cast<std::uint32_t>(cairo_image_surface_get_height(image)));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    engine::AppendPngChunk(out, "IHDR", header.data(), header.size());
    return out;
}

#if STORYBOOK_BENCH_LIBDEFLATE
void Libdeflate(benchmark::State& state, const char* frame, int level) {
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(level), libdeflate_free_compressor);
    std::vector<unsigned char> rows, packed;
    TimeEncoder(state, frame, "libdeflate.png", [&](cairo_surface_t* image, const fs::path& file) {
        Rows(image, true, rows);
        packed.resize(libdeflate_zlib_compress_bound(compressor.get(), rows.size()));
        const std::size_t size = libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(),
                                                          packed.data(), packed.size());
        if (size == 0) return false;
        std::vector<unsigned char> out = Header(image);
        engine::AppendPngChunk(out, "IDAT", packed.data(), size);
        engine::AppendPngChunk(out, "IEND", nullptr, 0);
        return WriteAll(file, out);
    });
}
#endif

#if STORYBOOK_BENCH_SPNG
void Libspng(benchmark::State& state, const char* frame, int filters) {
    std::vector<unsigned char> rows;
    TimeEncoder(state, frame, "libspng.png", [&](cairo_surface_t* image, const fs::path& file) {
        Rows(image, false, rows);
        std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                                spng_ctx_free);
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) return false;
        spng_set_png_file(ctx.get(), f);
        spng_ihdr ihdr{};
        ihdr.width = static_cast<std::uint32_t>(cairo_image_surface_get_width(image));
        ihdr.height = static_cast<std::uint32_t>(cairo_image_surface_get_height(image));
        ihdr.bit_depth = 8;
        ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
        spng_set_ihdr(ctx.get(), &ihdr);
        spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
        spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, filters);
        const int error =
            spng_encode_image(ctx.get(), rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
        ctx.reset();
        return std::fclose(f) == 0 && error == 0;
    });
}
#endif

} // namespace

BENCHMARK_CAPTURE(Ours, ui, "ui")->Name("Png/Ours/ui")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, ar, "ar")->Name("Png/Ours/ar")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, vr, "vr")->Name("Png/Ours/vr")->Unit(benchmark::kMillisecond);
#if STORYBOOK_BENCH_LIBDEFLATE
BENCHMARK_CAPTURE(Libdeflate, ui1, "ui", 1)->Name("Png/Libdeflate1/ui")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libdeflate, ar1, "ar", 1)->Name("Png/Libdeflate1/ar")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libdeflate, vr1, "vr", 1)->Name("Png/Libdeflate1/vr")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libdeflate, ui6, "ui", 6)->Name("Png/Libdeflate6/ui")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libdeflate, ar6, "ar", 6)->Name("Png/Libdeflate6/ar")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libdeflate, vr6, "vr", 6)->Name("Png/Libdeflate6/vr")->Unit(benchmark::kMillisecond);
#endif
#if STORYBOOK_BENCH_SPNG
BENCHMARK_CAPTURE(Libspng, uiUp, "ui", SPNG_FILTER_CHOICE_UP)
    ->Name("Png/LibspngUp/ui")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libspng, arUp, "ar", SPNG_FILTER_CHOICE_UP)
    ->Name("Png/LibspngUp/ar")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libspng, vrUp, "vr", SPNG_FILTER_CHOICE_UP)
    ->Name("Png/LibspngUp/vr")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libspng, uiAll, "ui", SPNG_FILTER_CHOICE_ALL)
    ->Name("Png/LibspngAll/ui")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libspng, arAll, "ar", SPNG_FILTER_CHOICE_ALL)
    ->Name("Png/LibspngAll/ar")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libspng, vrAll, "vr", SPNG_FILTER_CHOICE_ALL)
    ->Name("Png/LibspngAll/vr")
    ->Unit(benchmark::kMillisecond);
#endif
