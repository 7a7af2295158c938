#include "engine/audio/AudioClip.h"

#include "engine/core/Log.h"
#include "engine/scene/Assets.h"

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <map>

namespace engine {
namespace {

using ClipCache = std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>;

ClipCache& Cache() {
    static ClipCache cache;
    // Registered with the first use, so a program that never loads a clip has no hook.
    [[maybe_unused]] static const bool hooked = (Assets::AddUnloadHook([] { AudioClip::UnloadUnused(); }), true);
    return cache;
}

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

} // namespace

AudioClipRef AudioClip::Load(std::string_view relativePath, std::string* errorOut) {
    auto fail = [&](const std::string& message) {
        if (errorOut)
            *errorOut = message;
        else
            Log::Error(message);
        return AudioClipRef();
    };
    std::optional<std::string> resolved = Assets::Resolve(relativePath);
    if (!resolved)
        return fail("Audio clip '" + std::string(relativePath) + "': the path leaves the asset folder");
    const std::string& file = *resolved;

    ClipCache& cache = Cache();
    if (auto it = cache.find(file); it != cache.end()) return it->second;

    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> handle(sf_open(file.c_str(), SFM_READ, &info));
    if (!handle) return fail("Cannot decode audio clip '" + file + "': " + sf_strerror(nullptr));
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0 || info.frames > INT32_MAX)
        return fail("Cannot decode audio clip '" + file + "': unsupported layout");

    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::filesystem::path(file).stem().string();
    clip->channels_ = info.channels;
    clip->frequency_ = info.samplerate;
    clip->data_.resize(static_cast<std::size_t>(info.frames) * info.channels);
    sf_count_t read = sf_readf_float(handle.get(), clip->data_.data(), info.frames);
    if (read != info.frames) {
        std::string reason = sf_error(handle.get()) ? sf_strerror(handle.get()) : "the file ends early";
        return fail("Cannot decode audio clip '" + file + "': " + reason);
    }
    clip->samples_ = static_cast<int>(info.frames);
    cache.emplace(file, clip);
    return clip;
}

AudioClipRef AudioClip::FromPcm(std::string name, int channels, int frequency, std::vector<float> interleaved) {
    if (channels < 1 || frequency < 1 || interleaved.size() % static_cast<std::size_t>(channels) != 0 ||
        interleaved.size() / channels > INT32_MAX)
        return nullptr;
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->channels_ = channels;
    clip->frequency_ = frequency;
    clip->samples_ = static_cast<int>(interleaved.size() / channels);
    clip->data_ = std::move(interleaved);
    return clip;
}

void AudioClip::UnloadUnused() {
    std::erase_if(Cache(), [](const auto& entry) { return entry.second.use_count() == 1; });
}

std::size_t AudioClip::cachedCount() { return Cache().size(); }

std::string FieldTraits<AudioClipRef>::Load(AudioClipRef& field, const nlohmann::json& value, LoadContext&) {
    if (value.is_null()) {
        field.reset();
        return {};
    }
    if (!value.is_string()) return "expected a clip path or null, got " + JsonKind(value);
    std::string error;
    AudioClipRef clip = AudioClip::Load(value.get<std::string>(), &error);
    if (!clip) return error;
    field = std::move(clip);
    return {};
}

} // namespace engine
