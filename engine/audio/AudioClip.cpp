#include "engine/audio/AudioClip.h"

#include "engine/core/Log.h"
#include "engine/scene/Assets.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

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

std::string MegabytesText(std::uint64_t samples) {
    return std::to_string(samples * sizeof(float) / (1024 * 1024)) + " MB";
}

// What is at `file` when it is not a regular file, for the message.
std::string NotAFile(const std::filesystem::file_status& st) {
    switch (st.type()) {
    case std::filesystem::file_type::not_found:
        return "no such file";
    case std::filesystem::file_type::directory:
        return "a folder, not a sound file";
    case std::filesystem::file_type::fifo:
        return "a FIFO, not a sound file";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
        return "a device, not a sound file";
    default:
        return "not a regular file";
    }
}

} // namespace

ClipLoadResult AudioClip::TryLoad(std::string_view relativePath) {
    ClipLoadResult result;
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
    if (auto it = cache.find(file); it != cache.end()) {
        result.clip = it->second;
        return result;
    }
    std::error_code ec;
    if (const auto st = std::filesystem::status(file, ec); !std::filesystem::is_regular_file(st))
        return fail(ClipLoadFailure::NotFound, "Audio clip '" + file + "': " + NotAFile(st));

    const std::string cannot = "Cannot decode audio clip '" + file + "': ";
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> handle(sf_open(file.c_str(), SFM_READ, &info));
    if (!handle) return fail(ClipLoadFailure::Undecodable, cannot + sf_strerror(nullptr));
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0)
        return fail(ClipLoadFailure::Undecodable, cannot + "unsupported layout");

    // Refused before decoding when the header says so, else as soon as the data passes the cap.
    const auto channels = static_cast<std::size_t>(info.channels);
    const auto tooBig = [&](std::string size) {
        return fail(ClipLoadFailure::Undecodable, cannot + "it decodes to " + size + ", more than the " +
                                                      MegabytesText(kMaxClipSamples) + " a clip may hold");
    };
    if (static_cast<std::uint64_t>(info.frames) > kMaxClipSamples / channels)
        return tooBig(MegabytesText(static_cast<std::uint64_t>(info.frames) * channels));
    // The whole clip in one allocation when the header is right; chunks are appended, so the buffer
    // is never grown past what the file holds and never copied to shrink.
    std::vector<float> data;
    data.reserve(static_cast<std::size_t>(info.frames) * channels);
    std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) * channels);
    sf_count_t frames = 0;
    for (;;) {
        const sf_count_t got =
            std::max<sf_count_t>(sf_readf_float(handle.get(), chunk.data(), kChunkFrames), 0);
        frames += got;
        if (static_cast<std::uint64_t>(frames) * channels > kMaxClipSamples || frames > INT32_MAX)
            return tooBig("more than its header said");
        data.insert(data.end(), chunk.begin(),
                    chunk.begin() + static_cast<std::ptrdiff_t>(got * info.channels));
        if (got < kChunkFrames) break;
    }
    if (sf_error(handle.get()) != SF_ERR_NO_ERROR)
        return fail(ClipLoadFailure::Undecodable, cannot + sf_strerror(handle.get()));
    if (frames < info.frames)
        return fail(ClipLoadFailure::Undecodable, cannot + "the file ends after " + std::to_string(frames) +
                                                      " of " + std::to_string(info.frames) + " frames");
    // One NaN or infinity in the mix would spread through the limiter to every source.
    std::size_t replaced = 0;
    for (float& sample : data)
        if (!std::isfinite(sample)) {
            sample = 0.0f;
            ++replaced;
        }
    if (replaced > 0)
        Log::Warning("Audio clip '" + file + "': " + std::to_string(replaced) +
                     " samples that are not numbers were replaced by silence");

    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::filesystem::path(file).stem().string();
    clip->channels_ = info.channels;
    clip->frequency_ = info.samplerate;
    clip->samples_ = static_cast<int>(frames);
    clip->data_ = std::move(data);
    clip->replacedSamples_ = replaced;
    cache.emplace(file, clip);
    result.clip = std::move(clip);
    return result;
}

std::unique_ptr<ClipStream> ClipStream::Open(std::string_view relativePath, std::string& error) {
    std::optional<std::string> resolved = Assets::Resolve(relativePath);
    if (!resolved) {
        error = "Audio clip '" + std::string(relativePath) + "': the path leaves the asset folder";
        return nullptr;
    }
    const std::string& file = *resolved;
    std::error_code ec;
    if (const auto st = std::filesystem::status(file, ec); !std::filesystem::is_regular_file(st)) {
        error = "Audio clip '" + file + "': " + NotAFile(st);
        return nullptr;
    }
    const std::string cannot = "Cannot decode audio clip '" + file + "': ";
    SF_INFO info{};
    SNDFILE* handle = sf_open(file.c_str(), SFM_READ, &info);
    if (!handle) {
        error = cannot + sf_strerror(nullptr);
        return nullptr;
    }
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        sf_close(handle);
        error = cannot + "unsupported layout";
        return nullptr;
    }
    std::unique_ptr<ClipStream> stream(new ClipStream());
    stream->file_ = handle;
    stream->path_ = file;
    stream->channels_ = info.channels;
    stream->frequency_ = info.samplerate;
    stream->expected_ = info.frames;
    return stream;
}

ClipStream::~ClipStream() {
    if (file_) sf_close(static_cast<SNDFILE*>(file_));
}

std::size_t ClipStream::Read(std::span<float> interleaved) {
    if (!file_ || !error_.empty()) return 0;
    auto* handle = static_cast<SNDFILE*>(file_);
    const auto want = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels_));
    const sf_count_t got =
        want > 0 ? std::max<sf_count_t>(sf_readf_float(handle, interleaved.data(), want), 0) : 0;
    frames_ += got;
    const std::string cannot = "Cannot decode audio clip '" + path_ + "': ";
    if (sf_error(handle) != SF_ERR_NO_ERROR) {
        error_ = cannot + sf_strerror(handle);
        return 0;
    }
    if (got < want && frames_ < expected_) {
        error_ = cannot + "the file ends after " + std::to_string(frames_) + " of " +
                 std::to_string(expected_) + " frames";
        return 0;
    }
    for (float& sample :
         interleaved.first(static_cast<std::size_t>(got) * static_cast<std::size_t>(channels_)))
        if (!std::isfinite(sample)) {
            sample = 0.0f;
            ++replaced_;
        }
    return static_cast<std::size_t>(got);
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
