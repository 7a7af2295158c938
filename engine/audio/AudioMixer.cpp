#include "engine/audio/AudioMixer.h"

#include "engine/core/SceneObject.h"
#include "engine/xr/Camera.h"

#include <sndfile.h>

#include <cmath>
#include <numbers>

namespace engine {
namespace {

struct Placement {
    float left = 1.0f, right = 1.0f;
};

Placement Place(const AudioSource& source) {
    const Camera* head = Camera::main();
    if (!head) return {std::sqrt(0.5f), std::sqrt(0.5f)};
    const Transform& ear = head->sceneObject().transform();
    const glm::vec3 offset = source.sceneObject().transform().position() - ear.position();
    const float distance = glm::length(offset);
    float pan = 0.0f; // -1 left .. 1 right
    if (distance > 1e-3f) pan = std::clamp(glm::dot(offset / distance, ear.right()), -1.0f, 1.0f);
    const float gain = 1.0f / (1.0f + std::max(0.0f, distance - 1.0f) * 0.1f);
    const float angle = (pan + 1.0f) * 0.25f * std::numbers::pi_v<float>;
    return {std::cos(angle) * gain, std::sin(angle) * gain};
}

// The clip's value at a fractional frame, linearly between frames; silence outside the clip
// unless looping.
float SampleAt(const AudioClip& clip, double frame, int channel, bool loop) {
    const int frames = clip.samples();
    if (frames < 1) return 0.0f;
    if (loop) {
        frame = std::fmod(frame, static_cast<double>(frames));
        if (frame < 0) frame += frames;
    } else if (frame < 0 || frame >= frames) {
        return 0.0f;
    }
    const int i = static_cast<int>(frame);
    const float f = static_cast<float>(frame - i);
    int next = i + 1;
    if (next >= frames) next = loop ? 0 : i;
    const int c = std::min(channel, clip.channels() - 1);
    return clip.Sample(i, c) * (1.0f - f) + clip.Sample(next, c) * f;
}

} // namespace

void AudioMixer::Mix(std::span<const AudioVoice> voices, float seconds, std::vector<float>& out) {
    if (!(seconds > 0.0f)) return;
    const double exact = seconds * static_cast<double>(sampleRate_) + carry_;
    const auto count = static_cast<std::size_t>(exact);
    carry_ = exact - static_cast<double>(count);
    const std::size_t base = out.size();
    out.resize(base + count * 2, 0.0f);
    for (const AudioVoice& voice : voices) {
        if (!voice.clip || !voice.source || !(voice.volume > 0.0f) || voice.clip->frequency() < 1) continue;
        const Placement place = Place(*voice.source);
        const double rate = voice.clip->frequency();
        // Clip frames per output sample, and where the frame began in the clip.
        const double step = voice.pitch * rate / sampleRate_;
        const double start = voice.time * rate - step * static_cast<double>(count);
        const bool stereo = voice.clip->channels() > 1;
        for (std::size_t i = 0; i < count; ++i) {
            const double at = start + step * static_cast<double>(i);
            const float l = SampleAt(*voice.clip, at, 0, voice.loop) * voice.volume;
            const float r = stereo ? SampleAt(*voice.clip, at, 1, voice.loop) * voice.volume : l;
            out[base + i * 2] += l * place.left;
            out[base + i * 2 + 1] += r * place.right;
        }
    }
}

std::string RecordingAudioOutput::WriteWav(const std::string& file) const {
    SF_INFO info{};
    info.samplerate = mixer_.sampleRate();
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!out) return sf_strerror(nullptr);
    // Clipped rather than wrapped where voices add up past full scale.
    sf_command(out, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const sf_count_t frames = static_cast<sf_count_t>(samples_.size() / 2);
    const sf_count_t written = sf_writef_float(out, samples_.data(), frames);
    std::string error = written == frames ? std::string() : std::string(sf_strerror(out));
    sf_close(out);
    return error;
}

} // namespace engine
