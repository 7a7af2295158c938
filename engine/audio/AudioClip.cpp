/*
 * Decodes whole sound files into float PCM and keeps one shared clip per resolved path. TryLoad
 * does the work: it resolves the path, asks the cache, then reads the file in chunks, and only a
 * complete decode is cached, so a failed one is tried again on the next request. Load and the
 * scene field loader both go through it and differ in what they do with a failure. The cache holds
 * one reference of its own to each clip, which is how UnloadUnused finds those nobody else has.
 */
#include "engine/audio/AudioClip.h"

#include "engine/core/Log.h"
#include "engine/scene/Assets.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>

namespace engine {
namespace {

using ClipCache = std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>;

ClipCache& LoadedClips() {
    static ClipCache cache;
    // Registered with the first use, so a program that never loads a clip has no hook.
    [[maybe_unused]] static const bool hooked =
        (Assets::AddUnloadHook([] { AudioClip::UnloadUnused(); }), true);
    return cache;
}

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// Frames read per call. The buffer grows with what the file really holds, so a header that
// claims a huge length cannot make us allocate it up front.
constexpr sf_count_t kChunkFrames = 1 << 16;
// Caps only the reservation: for stereo that is 4194304 * 2 floats, 32 MiB. Longer clips still
// load, as the vector grows past it.
constexpr sf_count_t kMaxReservedFrames = 1 << 22;

} // namespace

ClipLoadResult AudioClip::TryLoad(std::string_view relativePath) {
    ClipLoadResult result;
    // Clears the clip as well, so a result with a failure never carries one.
    auto fail = [&](ClipLoadFailure failure, std::string message) {
        result.clip.reset();
        result.failure = failure;
        result.error = std::move(message);
        return result;
    };
    std::optional<std::string> resolved = Assets::Resolve(relativePath);
    if (!resolved)
        return fail(ClipLoadFailure::PathRefused,
                    "Audio clip '" + std::string(relativePath) + "': the path leaves the asset folder");
    const std::string& file = *resolved;

    ClipCache& cache = LoadedClips();
    // The key is the resolved path, not the caller's spelling. A hit skips the decode, so a file
    // changed on disk keeps its old clip until that is unloaded.
    if (auto it = cache.find(file); it != cache.end()) {
        result.clip = it->second;
        return result;
    }
    std::error_code ec;
    // With the error_code overload a file system error does not throw; it counts as not found, as
    // does a directory.
    if (!std::filesystem::is_regular_file(file, ec))
        return fail(ClipLoadFailure::NotFound, "Audio clip '" + file + "': no such file");

    const std::string cannot = "Cannot decode audio clip '" + file + "': ";
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> handle(sf_open(file.c_str(), SFM_READ, &info));
    if (!handle) return fail(ClipLoadFailure::Undecodable, cannot + sf_strerror(nullptr));
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0)
        return fail(ClipLoadFailure::Undecodable, cannot + "unsupported layout");

    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<float> data;
    data.reserve(static_cast<std::size_t>(std::min(info.frames, kMaxReservedFrames)) * channels);
    sf_count_t frames = 0;
    for (;;) {
        const std::size_t used = data.size();
        // Grow by a full chunk, then cut back to what was read. A stereo file of 100000 frames
        // gets 65536, then 34464, which leaves 200000 floats and ends the loop.
        data.resize(used + static_cast<std::size_t>(kChunkFrames) * channels);
        const sf_count_t got = sf_readf_float(handle.get(), data.data() + used, kChunkFrames);
        data.resize(used + static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) * channels);
        frames += std::max<sf_count_t>(got, 0);
        // samples_ is an int, so a longer count would not fit.
        if (frames > INT32_MAX) return fail(ClipLoadFailure::Undecodable, cannot + "too long");
        if (got < kChunkFrames) break;
    }
    // A short read ends the loop both at the end of the file and on a decoding error; only this
    // tells them apart.
    if (sf_error(handle.get()) != SF_ERR_NO_ERROR)
        return fail(ClipLoadFailure::Undecodable, cannot + sf_strerror(handle.get()));
    // Fewer frames than the header promised means a truncated file; more are accepted.
    if (frames < info.frames)
        return fail(ClipLoadFailure::Undecodable, cannot + "the file ends after " + std::to_string(frames) +
                                                      " of " + std::to_string(info.frames) + " frames");
    data.shrink_to_fit();

    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::filesystem::path(file).stem().string();
    clip->channels_ = info.channels;
    clip->frequency_ = info.samplerate;
    clip->samples_ = static_cast<int>(frames);
    clip->data_ = std::move(data);
    // Stores a copy of the pointer, so the cache's own reference remains after the move below.
    cache.emplace(file, clip);
    result.clip = std::move(clip);
    return result;
}

AudioClipRef AudioClip::Load(std::string_view relativePath, std::string* error) {
    ClipLoadResult result = TryLoad(relativePath);
    if (!result.clip) {
        if (error)
            *error = result.error;
        else
            Log::Error(result.error);
    }
    return result.clip;
}

AudioClipRef AudioClip::FromPcm(std::string name, int channels, int frequency,
                                std::vector<float> interleaved) {
    // The channel test must come first, since the later ones divide by it. Seven values in two
    // channels are refused; an empty vector passes and gives a clip of zero samples.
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
    // A count of 1 is the cache's own reference.
    std::erase_if(LoadedClips(), [](const auto& entry) { return entry.second.use_count() == 1; });
}

std::size_t AudioClip::cachedCount() {
    return LoadedClips().size();
}

// The returned text is the error, empty on success. A refused or missing path returns one and
// leaves the field as it was.
std::string FieldTraits<AudioClipRef>::Load(AudioClipRef& field, const nlohmann::json& value,
                                            LoadContext& context) {
    if (value.is_null()) {
        field.reset();
        return {};
    }
    if (!value.is_string()) return "expected a clip path or null, got " + JsonKind(value);
    ClipLoadResult result = AudioClip::TryLoad(value.get<std::string>());
    switch (result.failure) {
    case ClipLoadFailure::None:
        field = std::move(result.clip);
        return {};
    case ClipLoadFailure::Undecodable:
        // The rest of the scene is fine: this source just has nothing to play.
        Log::Error(context.Error(result.error));
        field.reset();
        return {};
    case ClipLoadFailure::PathRefused:
    case ClipLoadFailure::NotFound:
        break;
    }
    return result.error;
}

} // namespace engine
