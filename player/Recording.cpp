#include "player/Recording.h"

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "player/Script.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace player {

std::string ScriptWord(std::string_view word) {
    if (word.find('"') != std::string_view::npos) return {};
    if (!word.empty() && word.find_first_of(" \t#") == std::string_view::npos) return std::string(word);
    return "\"" + std::string(word) + "\"";
}

bool Recording::Open(const std::string& file, const Options& options, std::string& error) {
    std::string flags;
    auto flag = [&flags](std::string_view name, std::string_view value) {
        flags += " " + std::string(name);
        if (!value.empty()) flags += " " + ScriptWord(value);
    };
    if (!options.start.empty()) flag("--start", options.start);
    if (options.vr360) flag("--vr360", "");
    if (options.platform != "desktop") flag("--platform", options.platform);
    // The source the run read, so the recording replays against the same clip; a file is named
    // absolutely, since a session may be played from anywhere.
    if (!options.cameraInput.empty()) {
        std::error_code ec;
        const bool file =
            std::filesystem::exists(options.cameraInput, ec) && options.cameraInput.rfind("/dev/", 0) != 0;
        flag("--camera",
             file ? std::filesystem::absolute(options.cameraInput, ec).string() : options.cameraInput);
    } else if (options.camera != "granted") {
        flag("--camera", options.camera);
    }
    if (!options.cameraFile.empty()) flag("--camera-file", options.cameraFile);
    text_ = flags.empty() ? "" : "# flags:" + flags + "\n";
    text_ += "# recorded in the window\n";
    file_ = file;
    error_.clear();
    last_ = 0.0;
    full_ = false;
    if (Save(0.0, error)) return true;
    file_.clear();
    return false;
}

void Recording::Append(double time, std::string_view text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.3f ", time);
    text_ += stamp + std::string(text) + "\n";
}

bool Recording::Save(double time, std::string& error) {
    std::string script = text_;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.3f wait\n", std::clamp(time, last_, kMaxSessionSeconds));
    script += stamp;
    saved_ = time;
    unsaved_ = false;
    return engine::WriteFileAtomically(file_, script, error);
}

void Recording::Tick(double time) {
    if (!on() || !unsaved_ || time - saved_ < kSaveEvery) return;
    if (std::string why; !Save(time, why) && error_.empty()) error_ = why;
}

void Recording::Line(double time, const std::vector<std::string>& words) {
    if (!on() || full_) return;
    std::string text;
    for (const std::string& word : words) {
        const std::string written = ScriptWord(word);
        if (written.empty()) {
            engine::Log::Warning("window: '" + word +
                                 "' cannot be written in a session script; not recorded");
            return;
        }
        text += (text.empty() ? "" : " ") + written;
    }
    if (time > kMaxSessionSeconds) {
        full_ = true;
        engine::Log::Warning("window: the recording stops at the longest session a script may hold (" +
                             std::to_string(static_cast<int>(kMaxSessionSeconds)) + " s)");
        return;
    }
    last_ = std::max(last_, time);
    Append(last_, text);
    unsaved_ = true;
    Tick(time);
}

std::string Recording::Close(double time) {
    if (!on()) return {};
    if (std::string why; !Save(time, why) && error_.empty()) error_ = why;
    file_.clear();
    return error_;
}

} // namespace player
