#include "player/Window.h"
#include "player/SdlAudioOut.h"

#include "player/StartScene.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneManager.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace player {
namespace fs = std::filesystem;

namespace {

constexpr double kMaxFrameTime = 0.1; // a stall (a drag of the window) does not leap the game ahead
constexpr double kMinFrameTime = 1.0 / 120.0;

class StreamSink final : public engine::LogSink {
public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    void Write(const engine::LogLine& line) override {
        const char* prefix = line.level == engine::LogLevel::Warning ? "warning: "
                             : line.level == engine::LogLevel::Error ? "error: "
                                                                     : "";
        out_ << prefix << line.text << '\n';
        out_.flush();
    }

private:
    std::ostream& out_;
};

fs::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "storybook";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "storybook";
    return fs::temp_directory_path() / "storybook";
}

// The names the session scripts use: "space", "escape", "a".
std::string KeyName(SDL_Keycode key) {
    std::string name = SDL_GetKeyName(key);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow() {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (started_) SDL_Quit();
    }
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // "" when open, else why not.
    std::string Open(int width, int height) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return SDL_GetError();
        started_ = true;
        window_ = SDL_CreateWindow("storybook", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_RESIZABLE);
        if (!window_) return SDL_GetError();
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return SDL_GetError();
        return {};
    }

    // Cairo's ARGB32 is SDL's ARGB8888: native-endian 32-bit pixels. Premultiplied alpha does not
    // matter, the frame is opaque.
    void Present(cairo_surface_t* frame) {
        const int width = cairo_image_surface_get_width(frame);
        const int height = cairo_image_surface_get_height(frame);
        if (!texture_ || width != textureWidth_ || height != textureHeight_) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         width, height);
            textureWidth_ = width;
            textureHeight_ = height;
            if (!texture_) return;
        }
        SDL_UpdateTexture(texture_, nullptr, cairo_image_surface_get_data(frame),
                          cairo_image_surface_get_stride(frame));
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    // A window point in screen pixels, origin at the lower left.
    glm::vec2 ToScreen(int x, int y) const {
        int width = 1, height = 1;
        SDL_GetWindowSize(window_, &width, &height);
        return {static_cast<float>(x) * static_cast<float>(engine::Screen::width()) / std::max(width, 1),
                static_cast<float>(height - y) * static_cast<float>(engine::Screen::height()) /
                    std::max(height, 1)};
    }

private:
    bool started_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
};

// Applies the window's events to the input of the next frame; false once it was closed.
bool PollEvents(SdlWindow& window, engine::InputDevice& input) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT)
                input.QueuePointer(event.type == SDL_MOUSEBUTTONDOWN,
                                   window.ToScreen(event.button.x, event.button.y));
            break;
        case SDL_MOUSEMOTION:
            input.QueuePointerMove(window.ToScreen(event.motion.x, event.motion.y));
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (!event.key.repeat) input.QueueKey(KeyName(event.key.keysym.sym), event.type == SDL_KEYDOWN);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                engine::Screen::SetSize(event.window.data1, event.window.data2);
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace

int RunWindow(Options options, std::ostream& out, std::ostream& err) {
    if (options.assets.empty()) return err << "no asset folder (--assets)\n", kExitBadInput;
    SdlWindow window; // outlives the world, whose renderer presents to it

    auto sink = std::make_shared<StreamSink>(out);
    engine::Log::AddSink(sink);
    int code = kExitPassed;
    {
        engine::World world(engine::WorldConfig{options.seed});
        engine::Assets::SetRoot(options.assets);
        engine::PlatformConfig platform;
        platform.assetsRoot = options.assets;
        platform.dataDir = options.dataDir.empty() ? DefaultDataDir() : fs::path(options.dataDir);
        platform.kind =
            options.platform == "android" ? engine::PlatformKind::Android : engine::PlatformKind::Desktop;
        platform.cameraGranted = options.camera == "granted";
        platform.urlMode = engine::UrlOpenMode::DesktopSession;

        engine::SceneManager& scenes = world.scenes();
        int start = 0;
        auto setUp = [&]() -> std::string {
            if (!engine::Platform::Configure(platform))
                return "--data-dir " + platform.dataDir.string() + ": the folder cannot be made";
            std::string error;
            auto buildFile = engine::Assets::Resolve("build.json");
            if (!buildFile) return "no build.json in " + options.assets;
            if (!scenes.LoadBuildList(*buildFile, error)) return error;
            if (!options.start.empty() && (start = FindStartScene(scenes, options.start, error)) < 0)
                return error;
            std::string vr360 = SetClassField("GameData", "VR360mode", options.vr360);
            if (!vr360.empty() && options.vr360) return "--vr360: " + vr360;
            return {};
        };
        std::string error = setUp();
        if (error.empty()) {
            error = window.Open(engine::Screen::width(), engine::Screen::height());
            if (!error.empty()) error = "window: " + error;
        }
        if (!error.empty()) {
            err << error << '\n';
            code = kExitBadInput;
        } else {
            engine::RenderSystem::Get().Attach([&window](cairo_surface_t* frame) { window.Present(frame); });
            AttachSdlAudio(world);
            scenes.LoadScene(start);
            const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
            Uint64 last = SDL_GetPerformanceCounter();
            while (PollEvents(window, world.input()) && !engine::Application::quitRequested()) {
                const Uint64 now = SDL_GetPerformanceCounter();
                double elapsed = static_cast<double>(now - last) / frequency;
                if (elapsed < kMinFrameTime) {
                    SDL_Delay(static_cast<Uint32>((kMinFrameTime - elapsed) * 1000.0));
                    continue;
                }
                last = now;
                world.Step(static_cast<float>(std::min(elapsed, kMaxFrameTime)));
            }
            engine::RenderSystem::Get().Detach();
        }
    }
    engine::Log::RemoveSink(sink);
    // Nothing after the run may write into its folders.
    engine::Platform::Configure(engine::PlatformConfig{});
    return code;
}

} // namespace player
