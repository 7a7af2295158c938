#pragma once
// Decoded audio: interleaved float PCM read once from a file under the asset folder and shared
// by every source that plays it.

#include "engine/scene/Registry.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip;
using AudioClipRef = std::shared_ptr<const AudioClip>;

// Why a clip did not load: scene files treat a bad path like an unresolved reference, and a
// file that is there but does not decode as a silent source.
enum class ClipLoadFailure { None, PathRefused, NotFound, Undecodable };

struct ClipLoadResult {
    AudioClipRef clip;
    ClipLoadFailure failure = ClipLoadFailure::None;
    std::string error; // names the file
};

class AudioClip {
public:
    // The most a decoded clip may hold, in samples (512 MB of floats: 23 minutes of 48 kHz
    // stereo); a file that decodes to more is refused rather than filling the memory.
    static constexpr std::uint64_t kMaxClipSamples = std::uint64_t{1} << 27;

    // Decodes assets/relativePath (e.g. "clips/voice_01.flac"), once: later loads of the same
    // file share the clip. Any format libsndfile reads (WAV, FLAC, Ogg Vorbis...).
    static ClipLoadResult TryLoad(std::string_view relativePath);
    // The same; on failure null, with the message in *error or, without error, logged.
    static AudioClipRef Load(std::string_view relativePath, std::string* error = nullptr);
    // A clip over PCM made in memory (generated sounds, tests). Null when the layout is invalid.
    static AudioClipRef FromPcm(std::string name, int channels, int frequency,
                                std::vector<float> interleaved);

    // Drops cached clips nobody holds any more (also run by Assets::UnloadUnusedAssets).
    static void UnloadUnused();
    static std::size_t cachedCount();

    const std::string& name() const { return name_; } // the file name without extension
    float length() const { return frequency_ > 0 ? static_cast<float>(samples_) / frequency_ : 0.0f; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    int samples() const { return samples_; }              // frames: one sample per channel each
    std::span<const float> data() const { return data_; } // samples() * channels() values
    // Samples of the file that were not finite numbers, replaced by silence at decode.
    std::size_t replacedSamples() const { return replacedSamples_; }
    float Sample(int frame, int channel) const {
        return data_[static_cast<std::size_t>(frame) * channels_ + channel];
    }

private:
    AudioClip() = default;
    std::string name_;
    int channels_ = 0;
    int frequency_ = 0;
    int samples_ = 0;
    std::vector<float> data_;
    std::size_t replacedSamples_ = 0;
};

// A sound file read a block at a time, for tools that go through a file once and need not hold
// it: the same file TryLoad would decode, refused in TryLoad's words, with samples that are not
// finite numbers read as silence. Not cached and not limited to kMaxClipSamples.
class ClipStream {
public:
    // Opens assets/relativePath; null with why not in error.
    static std::unique_ptr<ClipStream> Open(std::string_view relativePath, std::string& error);
    ~ClipStream();
    ClipStream(const ClipStream&) = delete;
    ClipStream& operator=(const ClipStream&) = delete;

    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // The next frames into `interleaved` (up to its size over channels()); how many were read,
    // 0 at the end of the file or on a failure, which error() then names.
    std::size_t Read(std::span<float> interleaved);
    const std::string& error() const { return error_; }
    std::int64_t framesRead() const { return frames_; }
    std::size_t replacedSamples() const { return replaced_; }

private:
    ClipStream() = default;
    void* file_ = nullptr; // SNDFILE
    std::string path_;
    int channels_ = 0, frequency_ = 0;
    std::int64_t expected_ = 0, frames_ = 0;
    std::size_t replaced_ = 0;
    std::string error_;
};

// Scene files name a clip by its path under the asset folder ("clips/VO_Test_2s.flac"), or
// null. A path that leaves the folder or names no file fails the load; a file that does not
// decode is reported once and leaves the field empty, so its source stays silent.
template <>
struct FieldTraits<AudioClipRef> {
    static std::string Load(AudioClipRef& field, const nlohmann::json& value, LoadContext& context);
    static std::string Text(const AudioClipRef& field) { return field ? field->name() : "null"; }
};

} // namespace engine
