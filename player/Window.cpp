#include "player/Window.h"
#include "player/CameraSetUp.h"
#include "player/SdlAudioOut.h"

#include "player/Recording.h"
#include "player/StartScene.h"
#include "player/ViewingMode.h"
#include "player/WindowTurns.h"

#include "app/ar/PageTitles.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextLayout.h"
#include "engine/render/Textures.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneManager.h"
#include "engine/tracking/TrackerDataset.h"
#include "engine/tracking/TrackerRuntime.h"
#include "engine/xr/XRSettings.h"
#include "engine/xr/XrSystem.h"

#include <SDL.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace player {
namespace fs = std::filesystem;

namespace {

constexpr double kMaxFrameTime = 0.1; // a stall (a drag of the window) does not leap the game ahead
// Shorter frames are not stepped, which holds the loop to about 120 steps a second when buffer
// swaps do not wait for the screen.
constexpr double kMinFrameTime = 1.0 / 120.0;

// Holds only a reference, so the stream must outlive the sink; RunWindow removes the sink before
// it returns the stream to its caller. Each line is flushed so the log is complete up to a crash.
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

// A variable that is set but empty counts as unset. Without either one the data lands in the
// temporary folder.
fs::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "storybook";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "storybook";
    return fs::temp_directory_path() / "storybook";
}

// The names the session scripts use: "space", "escape", "a".
std::string KeyName(SDL_Keycode key) {
    // SDL capitalises its names ("Space", "F11"); lowercased they match the scripts and the key
    // constants below. The cast matters because tolower is undefined for negative chars, which
    // non-ASCII key names can contain.
    std::string name = SDL_GetKeyName(key);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// Owns SDL, the window, the GL context and the renderer. Open sets each member as its step
// succeeds and the destructor undoes only what is set, so an Open that fails halfway needs no
// cleanup of its own. Copying is barred because two owners would release the same handles.
class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow() {
        // Left to the member's own destructor, this would run after the body below had already
        // deleted the context.
        renderer_.reset(); // its GL objects go with the context
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        if (started_) SDL_Quit();
    }
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // "" when open, else why not.
    std::string Open(int width, int height) {
        // Asked before SDL starts, so that a machine without a display gets a plain message.
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!x11 || !*x11) && (!wayland || !*wayland))
            return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string("no display: ") + SDL_GetError();
        started_ = true;
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        // SDL_Init can succeed with a driver that shows nothing, so success alone does not prove
        // there is a display.
        if (driver == "dummy" || driver == "offscreen" || SDL_GetNumVideoDisplays() < 1)
            return "no display (video driver '" + driver + "')";
        // The hint and attributes must come before SDL_CreateWindow and SDL_GL_CreateContext,
        // which read them; set later they would not affect this window.
        SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window_ = SDL_CreateWindow("storybook", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL);
        if (!window_) return SDL_GetError();
        // Also makes the context current on this thread, which the swap interval and the
        // renderer's Init below depend on.
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) return std::string("no OpenGL ES 3 context: ") + SDL_GetError();
        SDL_GL_SetSwapInterval(1);
        renderer_ = std::make_unique<engine::render::GlRenderer>();
        if (std::string error = renderer_->Init(); !error.empty()) return error;
        return {};
    }

    void Draw(engine::World& world) {
        SDL_GL_MakeCurrent(window_, context_);
        int width = 1, height = 1;
        // Size in pixels of the GL surface, which can differ from the window size that ToScreen
        // divides by.
        SDL_GL_GetDrawableSize(window_, &width, &height);
        renderer_->Draw(&world, width, height, 0);
        SDL_GL_SwapWindow(window_);
    }
    // Only valid once Open has created the renderer; before that it dereferences null.
    engine::render::GlRenderer& renderer() { return *renderer_; }

    // A window point in screen pixels, origin at the lower left.
    glm::vec2 ToScreen(int x, int y) const {
        // SDL counts y downwards from the top, so it is flipped here. With an 800x600 window and a
        // 1600x1200 screen, point (200, 150) becomes (400, 900). The max keeps a window of zero
        // size from dividing by zero.
        int width = 1, height = 1;
        SDL_GetWindowSize(window_, &width, &height);
        return {static_cast<float>(x) * static_cast<float>(engine::Screen::width()) / std::max(width, 1),
                static_cast<float>(height - y) * static_cast<float>(engine::Screen::height()) /
                    std::max(height, 1)};
    }

private:
    bool started_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<engine::render::GlRenderer> renderer_;
};

// Four significant digits without trailing zeros: 0.123456 gives "0.1235", 0.5 gives "0.5".
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// The printed pages, one key each: 1..9 and 0, then F1.. for the rest.
struct PageKeys {
    // Parallel lists: keys[i] shows targets[i], so both must grow together.
    std::vector<std::string> targets;
    std::vector<std::string> keys;

    void Load() {
        const auto& streaming = engine::Platform::streamingAssetsPath();
        const engine::TrackerDatasetLoad load = engine::LoadTrackerDatasets(streaming, streaming);
        for (const engine::TrackerDataset& dataset : load.datasets)
            for (const engine::ImageTargetInfo& info : dataset.targets) {
                // The index runs on across datasets, so keys do not restart with each one. Index 0
                // gives "1", 8 gives "9", 9 gives "0" and 10 gives "f1".
                const std::size_t i = targets.size();
                targets.push_back(info.name);
                keys.push_back(i < 9 ? std::to_string(i + 1) : i == 9 ? "0" : "f" + std::to_string(i - 9));
            }
    }
    // -1 means the key belongs to no page, and PollEvents then tries its other uses.
    int Find(const std::string& key) const {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) return static_cast<int>(i);
        return -1;
    }
};

struct WindowState {
    PageKeys pages;
    Recording recorder;
    TurnRecording turn;
    bool keyTable = false;
    bool turning = false; // the right button is held: the mouse turns the head
    int shots = 0;
    // Place in screen pixels and session time of the last left press, kept until the release
    // writes the tap.
    glm::vec2 downAt{0.0f};
    double downTime = 0.0;
};

constexpr const char* kViewKey = "f11";
constexpr const char* kShotKey = "f12";
constexpr const char* kTableKey = "tab";
constexpr const char* kQuitKey = "escape";
// A drag of 360 pixels turns the head by 90 degrees.
constexpr float kDegreesPerPixel = 0.25f;

void PaintKeyTable(cairo_t* cr, int width, int height, const WindowState& state) {
    const double scale = height / 720.0;
    std::string table;
    auto line = [&](const std::string& key, const std::string& what) {
        if (!table.empty()) table += '\n';
        table += key + std::string(std::max<std::size_t>(1, 7 - key.size()), ' ') + what;
    };
    for (std::size_t i = 0; i < state.pages.targets.size(); ++i)
        line(state.pages.keys[i], engine::render::PageTitle(state.pages.targets[i]) + ", " +
                                      std::string(PageEditionOf(state.pages.targets[i])));
    line("click", "tap");
    line("right", "drag: turn the head");
    line(kViewKey, "viewing mode: flat, 360, stereo");
    line(kShotKey, "screenshot");
    line(kTableKey, "hide this table");
    line(kQuitKey, "quit");
    // The panel is as tall as the table's lines; a long page title sets the table smaller.
    const double inner = 392 * scale, margin = 14 * scale;
    const engine::TextFace mono{"DejaVu Sans Mono,monospace", engine::TextAlign::Left};
    const double room = height - 40 * scale - 2 * margin;
    const engine::TextBlock block =
        engine::LayOutText({{table, engine::PlainStyle(static_cast<float>(16 * scale))}}, inner, room,
                           {engine::Color(1.0f, 1.0f, 1.0f, 1.0f)}, mono);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.72);
    cairo_rectangle(cr, 20 * scale, 20 * scale, inner + 2 * margin, block.height + 2 * margin);
    cairo_fill(cr);
    cairo_save(cr);
    // The block sits centred in the room it was given; moved up to the panel's top margin.
    cairo_translate(cr, 20 * scale + margin, 20 * scale + margin - (room - block.height) * 0.5);
    engine::DrawTextBlock(cr, block);
    cairo_restore(cr);
    (void)width;
}

// Applies the window's events to the input of the next frame; false once it was closed.
bool PollEvents(SdlWindow& window, engine::World& world, WindowState& state, double now) {
    engine::InputDevice& input = world.input();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (event.button.button == SDL_BUTTON_RIGHT) {
                state.turning = down;
                // Relative motion while turning: the pointer is held in the window, so a turn goes
                // on past the screen's edge.
                SDL_SetRelativeMouseMode(down ? SDL_TRUE : SDL_FALSE);
                if (down) {
                    state.turn.Begin(now);
                } else {
                    const engine::HeadPose& head = world.System<engine::XrSystem>().head();
                    state.turn.End(now, head.pitch(), head.yaw(), state.recorder);
                }
                break;
            }
            if (event.button.button != SDL_BUTTON_LEFT) break;
            const glm::vec2 at = window.ToScreen(event.button.x, event.button.y);
            input.QueuePointer(down, at);
            if (down) {
                state.downAt = at;
                state.downTime = now;
            } else {
                const double x = state.downAt.x / engine::Screen::width(),
                             y = state.downAt.y / engine::Screen::height();
                state.recorder.Line(state.downTime, {"tap", Number(x), Number(y)});
            }
            break;
        }
        case SDL_MOUSEMOTION:
            if (state.turning) {
                engine::HeadPose& head = world.System<engine::XrSystem>().head();
                head.Set(std::clamp(head.pitch() + event.motion.yrel * kDegreesPerPixel, -89.0f, 89.0f),
                         head.yaw() + event.motion.xrel * kDegreesPerPixel);
            } else {
                input.QueuePointerMove(window.ToScreen(event.motion.x, event.motion.y));
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (event.key.repeat) break;
            const std::string key = KeyName(event.key.keysym.sym);
            const bool down = event.type == SDL_KEYDOWN;
            if (key == kQuitKey) {
                if (down) return false;
                break;
            }
            if (const int page = state.pages.Find(key); page >= 0) {
                if (!down) break;
                engine::TrackerDevice& device = world.System<engine::TrackerSystem>().device();
                const std::string& target = state.pages.targets[static_cast<std::size_t>(page)];
                const auto& inView = device.pagesInView();
                const bool shown = std::find(inView.begin(), inView.end(), target) != inView.end();
                if (shown)
                    device.HidePage(target);
                else
                    device.ShowPage(target);
                state.recorder.Line(now, {"page", shown ? "hide" : "show", target});
                engine::Log::Info(std::string("window: page ") + target + (shown ? " hidden" : " shown"));
            } else if (key == kTableKey) {
                if (down) state.keyTable = !state.keyTable;
            } else if (key == kViewKey) {
                if (down) engine::Log::Info("window: viewing mode " + NextViewingMode(world));
            } else if (key == kShotKey) {
                // The picture shows what the window does, the key table too when it is up.
                engine::ScreenCapture::OverPainter table;
                if (state.keyTable)
                    table = [&state](cairo_t* cr, int width, int height) {
                        PaintKeyTable(cr, width, height, state);
                    };
                if (down)
                    engine::ScreenCapture::CaptureToPng("window-" + std::to_string(++state.shots) + ".png", 1,
                                                        table);
            } else {
                input.QueueKey(key, down);
                if (down) state.recorder.Line(now, {"key", key});
            }
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                engine::Screen::SetSize(event.window.data1, event.window.data2);
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && state.turning) {
                state.turning = false; // the button's release goes elsewhere: give the pointer back
                SDL_SetRelativeMouseMode(SDL_FALSE);
                const engine::HeadPose& head = world.System<engine::XrSystem>().head();
                state.turn.End(now, head.pitch(), head.yaw(), state.recorder);
            }
            break;
        default:
            break;
        }
    }
    if (state.turning) { // every frame of a turn, so a pause in it is a pause in the replay too
        const engine::HeadPose& head = world.System<engine::XrSystem>().head();
        state.turn.Move(now, head.pitch(), head.yaw(), state.recorder);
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
        SplitCameraOption(options);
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
            AttachCameraInput(options, world, platform.dataDir);
            return {};
        };
        std::string error = setUp();
        if (error.empty()) {
            error = window.Open(engine::Screen::width(), engine::Screen::height());
            if (!error.empty()) error = "storybook window: " + error;
        }
        WindowState state;
        if (std::string why; error.empty() && !options.recordFile.empty() &&
                             !state.recorder.Open(options.recordFile, options, why))
            error = "--record " + options.recordFile + ": cannot be written (" + why + ")";
        if (!error.empty()) {
            err << error << '\n';
            code = kExitBadInput;
        } else {
            state.pages.Load();
            SdlAudio audio;
            engine::Log::Info(std::string("window: ") + kTableKey + " shows the keys");
            engine::RenderSystem::Get().AttachDraw([&window, &state](engine::World& w) {
                std::uint64_t digest = state.keyTable ? 1 : 0;
                if (state.keyTable)
                    window.renderer().SetHud(
                        [&state](cairo_t* cr, int width, int height) {
                            PaintKeyTable(cr, width, height, state);
                        },
                        digest | static_cast<std::uint64_t>(engine::Screen::height()) << 8);
                else
                    window.renderer().SetHud(nullptr, 0);
                window.Draw(w);
            });
            scenes.LoadScene(start);
            const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
            Uint64 last = SDL_GetPerformanceCounter();
            double sessionTime = 0.0;
            while (PollEvents(window, world, state, sessionTime) && !engine::Application::quitRequested()) {
                const Uint64 now = SDL_GetPerformanceCounter();
                double elapsed = static_cast<double>(now - last) / frequency;
                if (elapsed < kMinFrameTime) {
                    SDL_Delay(static_cast<Uint32>((kMinFrameTime - elapsed) * 1000.0));
                    continue;
                }
                last = now;
                const float step = static_cast<float>(std::min(elapsed, kMaxFrameTime));
                world.Step(step);
                audio.AttachWhenReady(world);
                sessionTime += step;
                state.recorder.Tick(sessionTime);
            }
            // Played back, the session runs as long as this one did.
            if (std::string why = state.recorder.Close(sessionTime); !why.empty()) {
                err << "--record " << options.recordFile << ": " << why << '\n';
                code = kExitFailed;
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
