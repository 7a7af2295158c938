// `storybook play SCRIPT [flags]` and `storybook window [flags]`: the command line, and the flags a
// script names on its first line.

#include "engine/platform/AtomicFile.h"
#include "player/BuildInfo.h"
#include "player/Check.h"
#include "player/Session.h"
#include "player/TrackingCommands.h"
// beats: the whole-clip beat analysis of a sound file
#include "player/Beats.h"
#if STORYBOOK_WINDOW
#include "player/Window.h"
#endif

#include <CLI/CLI.hpp>

#include <filesystem>
#include <ostream>
#include <vector>

namespace player {
namespace {

void AddPlayFlags(CLI::App& app, Options& o) {
    // A flag given twice keeps its last value: the command line comes after the script's flags.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--fps", o.fps, "frames per second of game time (default 60)")->check(CLI::Range(1, 1000));
    app.add_option("--seed", o.seed, "seed of the random generator (default 1)");
    app.add_option("--start", o.start, "scene to start in (default: build index 0)");
    app.add_flag("--vr360", o.vr360, "set the 360 flag before the start scene");
    app.add_option("--platform", o.platform, "desktop or android (default desktop)")
        ->check(CLI::IsMember({"desktop", "android"}));
    app.add_option("--camera", o.camera,
                   "camera permission at start (granted or denied, default granted), or the camera to track "
                   "pages in: a device (/dev/video0), a video file or a folder of frames");
    app.add_option("--camera-file", o.cameraFile,
                   "the camera's intrinsics (storybook calibrate writes them)");
    app.add_option("--data-dir", o.dataDir,
                   "persistent data folder kept between runs (default: a fresh one)");
    app.add_option("--until", o.until, "run on to this session time after the last line")
        ->check(CLI::Range(0.0, kMaxSessionSeconds));
    app.add_option("--log", o.logFile, "also write the transcript to this file");
    app.add_option("--frames", o.framesDir, "write PNG frames here at each expect and on every key space");
    app.add_option("--assets", o.assets, "the build's folder");
    // Sound.
    app.add_option("--wav", o.wavFile, "write what the session sounds like to this WAV file");
    app.add_option("--next-scene", o.nextScene,
                   "park this catalogue scene in GameData.NextScene before the start scene (as the AR book's "
                   "VR choice does)");
}

void AddWindowFlags(CLI::App& app, Options& o) {
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--seed", o.seed, "seed of the random generator (default 1)");
    app.add_option("--start", o.start, "scene to start in (default: build index 0)");
    app.add_flag("--vr360", o.vr360, "set the 360 flag before the start scene");
    app.add_option("--platform", o.platform, "desktop or android (default desktop)")
        ->check(CLI::IsMember({"desktop", "android"}));
    app.add_option("--camera", o.camera,
                   "camera permission at start (granted or denied, default granted), or the camera to track "
                   "pages in: a device (/dev/video0), a video file or a folder of frames");
    app.add_option("--camera-file", o.cameraFile,
                   "the camera's intrinsics (storybook calibrate writes them)");
    app.add_option("--data-dir", o.dataDir, "persistent data folder (default $XDG_DATA_HOME/storybook)");
    app.add_option("--assets", o.assets, "the build's folder");
    // Recording.
    app.add_option("--record", o.recordFile, "write what is done in the window as a session script");
}

// The command line, parsed into `options` over whatever they already hold.
struct CommandLine {
    CLI::App app{"Plays the storybook from session scripts, or in a window.", "storybook"};
    CLI::App* play = nullptr;
    CLI::App* window = nullptr;
    // beats
    CLI::App* beats = nullptr;
    std::string beatsFile;
    CLI::App* storyboard = nullptr;
    // `storybook check`
    CLI::App* check = nullptr;
    std::string checkAssets;
    // The printed book and the camera.
    CLI::App* track = nullptr;
    TrackOptions trackOptions;
    CLI::App* pages = nullptr;
    std::string pagesFile, pagesAssets;
    CLI::App* calibrate = nullptr;
    std::vector<std::string> calibratePhotos;
    int boardColumns = 9, boardRows = 6;
    std::string calibrateOut = "camera.json";

    explicit CommandLine(Options& options) {
        app.require_subcommand(1);
        app.set_version_flag("--version", VersionText, "print the version and the build's configuration");
        play = app.add_subcommand("play", "play a session script headless");
        play->add_option("SCRIPT", options.script, "the session script")->required();
        AddPlayFlags(*play, options);
        Examples(*play, {"play tests/sessions/demo.session --frames /tmp/frames",
                         "play my.session --start ARBook --platform android --seed 7"});
        window = app.add_subcommand("window", "run the build in a desktop window");
        AddWindowFlags(*window, options);
        Examples(*window, {"window --start ARBook --record /tmp/mine.session"});
        // beats
        beats = app.add_subcommand("beats", "print the beat peaks of a sound file (whole-clip analysis)");
        beats->add_option("FILE", beatsFile, "any sound file the engine decodes")->required();
        Examples(*beats, {"beats assets/clips/dj/DJ_Song_Party_124bpm.flac"});
        storyboard =
            app.add_subcommand("storyboard", "play a session script headless and write its frames at "
                                             "each check on one contact sheet");
        storyboard->add_option("SCRIPT", options.script, "the session script")->required();
        storyboard->add_option("OUT", options.storyboardFile, "the contact sheet (PNG)")->required();
        AddPlayFlags(*storyboard, options);
        Examples(*storyboard, {"storyboard tests/sessions/ar-volleyball.session /tmp/board.png"});
        // `storybook check`
        check = app.add_subcommand("check", "check a whole build without playing it");
        check->add_option("--assets", checkAssets, "the build's folder (default: the app's)");
        track =
            app.add_subcommand("track", "find and follow printed pages in pictures, a video or a folder of "
                                        "frames, one line per frame");
        track->add_option("--target", trackOptions.targets, "a picture to look for (again for more)");
        track->add_flag("--dataset", trackOptions.dataset, "look for the build's own pages");
        track->add_option("--assets", trackOptions.assets, "the build's folder (default: the app's)");
        track->add_option("--camera-file", trackOptions.cameraFile, "the camera's intrinsics");
        track->add_option("INPUT", trackOptions.inputs, "pictures, videos or folders of frames, as one clip")
            ->required();
        Examples(*track, {"track --dataset /tmp/clip.avi", "track --target page.png photos/"});
        pages = app.add_subcommand("pages", "write the book's pages at their printed size as a PDF");
        pages->add_option("OUT", pagesFile, "the PDF to write")->required();
        pages->add_option("--assets", pagesAssets, "the build's folder (default: the app's)");
        Examples(*pages, {"pages /tmp/book.pdf"});
        calibrate =
            app.add_subcommand("calibrate", "measure a camera from chessboard photos and write its camera "
                                            "file");
        calibrate->add_option("PHOTOS", calibratePhotos, "photos of one chessboard from several sides")
            ->required();
        calibrate->add_option("--columns", boardColumns, "inner corners across the board (default 9)");
        calibrate->add_option("--rows", boardRows, "inner corners down the board (default 6)");
        calibrate->add_option("--out", calibrateOut, "the camera file to write (default camera.json)");
        Examples(*calibrate, {"calibrate photos/*.jpg --columns 9 --rows 6 --out camera.json"});
        Examples(*check, {"check", "check --assets /path/to/assets"});
        Examples(app, {"play tests/sessions/demo.session", "SUBCOMMAND --help"});
        // One line an argument: the names' column is wide enough for the longest.
        app.get_formatter()->column_width(40);
    }

    // The help ends with commands to copy.
    static void Examples(CLI::App& command, std::initializer_list<const char*> lines) {
        std::string footer = "\nExamples:";
        for (const char* line : lines)
            footer += std::string("\n  storybook ") + line;
        command.footer(footer);
    }
};

// The flags that make or overwrite files. A script is often someone else's (shared, recorded), so
// its flags line may only choose how the session plays; where it writes is the user's to say.
std::string FlagThatWrites(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        const std::string name = word.substr(0, word.find('='));
        for (const char* writes : {"--log", "--wav", "--frames", "--data-dir"})
            if (name == writes) return name;
    }
    return {};
}

// Every file the run writes, by the flag that names it; "" when the outputs are sound, else why not
// (an output named empty, or one that is the script or another output: writing it would destroy
// the other).
std::string CheckOutputs(const CLI::App& command, const Options& o) {
    struct Output {
        const char* flag;
        const std::string& file;
    };
    const std::vector<Output> outputs{{"--log", o.logFile},
                                      {"--wav", o.wavFile},
                                      {"--frames", o.framesDir},
                                      {"--record", o.recordFile},
                                      {"OUT", o.storyboardFile}};
    auto sameFile = [](const std::string& a, const std::string& b) {
        std::error_code ec;
        if (std::filesystem::equivalent(a, b, ec)) return true;
        return std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec) ==
               std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
    };
    auto named = [&command](const char* flag) {
        const CLI::Option* option = command.get_option_no_throw(flag);
        return option && option->count() > 0;
    };
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Output& out = outputs[i];
        if (out.file.empty()) {
            if (named(out.flag)) return std::string(out.flag) + ": the file name is empty";
            continue;
        }
        if (!o.script.empty() && sameFile(out.file, o.script))
            return std::string(out.flag) + " " + out.file +
                   ": is the session script; writing it would destroy it";
        for (std::size_t j = 0; j < i; ++j)
            if (!outputs[j].file.empty() && sameFile(out.file, outputs[j].file))
                return std::string(outputs[j].flag) + " and " + out.flag + " name the same file, " + out.file;
    }
    return {};
}

// CLI11 takes the words last first.
void Parse(CLI::App& app, const std::vector<std::string>& args) {
    // The parse uses up the vector it is given, so it gets a copy and the same `args` can be
    // parsed a second time. {"play", "a.txt"} is handed over as {"a.txt", "play"}.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
}

} // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const std::string& defaultAssets) {
    Options fromCommandLine;
    CommandLine first(fromCommandLine);
    try {
        Parse(first.app, args);
    } catch (const CLI::ParseError& e) {
        return first.app.exit(e, out, err) == 0 ? kExitPassed : kExitBadInput;
    }
    // beats
    if (first.beats->parsed()) return RunBeats(first.beatsFile, out, err);
    if (first.check->parsed()) // `storybook check`
        return RunCheck(first.checkAssets.empty() ? defaultAssets : first.checkAssets, out, err);
    if (first.track->parsed()) {
        if (first.trackOptions.assets.empty()) first.trackOptions.assets = defaultAssets;
        return RunTrack(first.trackOptions, out, err);
    }
    if (first.pages->parsed())
        return RunPages(first.pagesFile, first.pagesAssets.empty() ? defaultAssets : first.pagesAssets, out,
                        err);
    if (first.calibrate->parsed())
        return RunCalibrate(first.calibratePhotos, first.boardColumns, first.boardRows, first.calibrateOut,
                            out, err);
    if (first.window->parsed()) {
#if STORYBOOK_WINDOW
        if (fromCommandLine.assets.empty()) fromCommandLine.assets = defaultAssets;
        if (std::string bad = CheckOutputs(*first.window, fromCommandLine); !bad.empty()) {
            err << "window: " << bad << '\n';
            return kExitBadInput;
        }
        return RunWindow(std::move(fromCommandLine), out, err);
#else
        err << "window: this storybook was built without SDL2\n";
        return kExitBadInput;
#endif
    }

    std::string error;
    auto script = LoadScript(fromCommandLine.script, error);
    if (!script) {
        err << error << '\n';
        return kExitBadInput;
    }

    Options options;
    options.assets = defaultAssets;
    if (const std::string writes = FlagThatWrites(script->flags); !writes.empty()) {
        err << script->path << ":1: " << writes
            << " writes files and may only be given on the command line, not on a script's flags line\n";
        return kExitBadInput;
    }
    if (!script->flags.empty()) {
        CLI::App flags{"flags of " + script->path};
        flags.set_help_flag();
        AddPlayFlags(flags, options);
        try {
            Parse(flags, script->flags);
        } catch (const CLI::ParseError& e) {
            err << script->path << ":1: " << e.what() << '\n';
            return kExitBadInput;
        }
    }
    // A build named by the script is found beside the script, wherever the player runs.
    if (options.assets != defaultAssets && std::filesystem::path(options.assets).is_relative())
        options.assets = (std::filesystem::path(script->path).parent_path() / options.assets).string();
    // Parsed again over the script's flags, so what the command line names wins.
    CommandLine second(options);
    try {
        Parse(second.app, args);
    } catch (const CLI::ParseError& e) {
        return second.app.exit(e, out, err) == 0 ? kExitPassed : kExitBadInput;
    }

    CLI::App& command = second.play->parsed() ? *second.play : *second.storyboard;
    if (std::string bad = CheckOutputs(command, options); !bad.empty()) {
        err << command.get_name() << ": " << bad << '\n';
        return kExitBadInput;
    }
    // A run stopped by Ctrl-C leaves none of its outputs' temporary files behind.
    engine::RemoveTemporaryFilesOnSignals();
    Session session(std::move(options), std::move(*script), out, err);
    return session.Run();
}

} // namespace player
