/*
 * Keeps a playback clock for each source and, once per frame, turns the playing ones into voices
 * for the output. Enabling a source puts it in the system's list and disabling takes it out;
 * OnFrameBegin walks that list, moves each clock through Advance, then describes what sounded to
 * the output's Render. Position and flags are valid only for the clip they were made with, so the
 * control calls compare the public clip with the bound one before they rely on them. Without an
 * output the clocks still run, but no voices are built.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/scene/Registry.h"
#include "engine/xr/Camera.h"

#include <cmath>
#include <optional>
#include <utility>

namespace engine {
namespace {

// Unique over the process, so a source made where a destroyed one was is never taken for it.
std::uint64_t NextPlayback() {
    static std::uint64_t last = 0;
    // Incremented before use, so the first number is 1 and 0 stays free for voices made outside a
    // source.
    return ++last;
}

} // namespace

// The clip field can be assigned without any call, so a swap is noticed only at the next control
// call or Advance, which lands here. Starting again takes a new Play.
void AudioSource::Rebind() {
    boundClip_ = clip;
    position_ = 0.0;
    playing_ = false;
    paused_ = false;
}

void AudioSource::Play() {
    if (!Bound()) Rebind();
    if (!clip) return;
    // Only enabled sources have a running clock; one that "played" while off would never end.
    if (!isActiveAndEnabled()) {
        Log::Warning("AudioSource '" + sceneObject().path() + "': cannot play while disabled or inactive");
        return;
    }
    if (playing_ && !paused_) position_ = 0.0;
    // A paused source keeps its playback number, so the mixer takes it for the same sound; a start
    // or restart gets a new one. Both tests need the old flags, so they come before the flags are
    // set.
    if (playing_ && paused_)
        resumed_ = true;
    else
        playback_ = NextPlayback();
    playing_ = true;
    paused_ = false;
}

void AudioSource::Stop() {
    if (!Bound()) Rebind();
    playing_ = false;
    paused_ = false;
    position_ = 0.0;
}

void AudioSource::Pause() {
    // playing_ stays true during a pause; the pair of flags is what tells paused from stopped.
    if (isPlaying()) paused_ = true;
}

void AudioSource::UnPause() {
    if (!isPaused()) return;
    paused_ = false;
    resumed_ = true;
}

bool AudioSource::isPlaying() const {
    return Bound() && clip && playing_ && !paused_;
}
bool AudioSource::isPaused() const {
    return Bound() && clip && playing_ && paused_;
}

float AudioSource::time() const {
    if (!Bound() || !clip) return 0.0f;
    return static_cast<float>(position_ / clip->frequency());
}

void AudioSource::SetTime(float seconds) {
    if (!Bound()) Rebind();
    // Written as a negated comparison so that NaN also ends up at 0.
    if (!clip || !(seconds > 0.0f)) {
        position_ = 0.0;
        return;
    }
    // Multiplied as double: 600 s at 48000 Hz is frame 28,800,000, past the 16,777,216 up to which
    // a float holds every whole number. The upper limit is one past the last frame, from where a
    // negative pitch can play the clip backwards.
    position_ =
        std::min(static_cast<double>(seconds) * clip->frequency(), static_cast<double>(clip->samples()));
}

int AudioSource::timeSamples() const {
    if (!Bound() || !clip) return 0;
    return static_cast<int>(std::floor(position_));
}

void AudioSource::SetTimeSamples(int frames) {
    if (!Bound()) Rebind();
    if (!clip) return;
    position_ = std::clamp(frames, 0, clip->samples());
}

// The caller has already multiplied pitch into seconds, so a negative value moves backwards.
void AudioSource::Advance(double seconds) {
    if (!isPlaying()) {
        if (!Bound()) Rebind();
        return;
    }
    const double frames = clip->samples();
    // An empty clip has nowhere to move, and fmod by 0 below would turn the position into NaN.
    if (frames <= 0.0) {
        Stop();
        return;
    }
    const double step = seconds * clip->frequency();
    if (!std::isfinite(step)) return; // a NaN or absurd pitch must not poison the clock
    position_ += step;
    if (loop) {
        // fmod keeps the sign of the position, hence the correction after it: in a clip of 100
        // frames, 10 - 25 = -15 becomes 85.
        position_ = std::fmod(position_, frames);
        if (position_ < 0.0) position_ += frames;
        if (position_ >= frames) position_ = 0.0; // a tiny negative rest rounds up to the end
    } else if (position_ >= frames || position_ < 0.0) {
        Stop();
    }
}

bool AudioSource::GetSpectrumData(std::span<float> out, int channel, FftWindow window) {
    // Every way out but the analysis itself leaves silence behind.
    auto silence = [&](bool ok) {
        std::fill(out.begin(), out.end(), 0.0f);
        return ok;
    };
    // The upper bound is tested on the unsigned size first, so a huge span cannot wrap into a
    // valid int.
    const bool sized = out.size() <= static_cast<std::size_t>(SpectrumAnalyzer::kMaxBins) &&
                       SpectrumAnalyzer::ValidBinCount(static_cast<int>(out.size()));
    if (!sized) {
        Log::Error("AudioSource '" + sceneObject().path() + "': spectrum size " + std::to_string(out.size()) +
                   " is not a power of two from " + std::to_string(SpectrumAnalyzer::kMinBins) + " to " +
                   std::to_string(SpectrumAnalyzer::kMaxBins));
        return silence(false);
    }
    const int bins = static_cast<int>(out.size());
    // Not playing counts as success, with zeros. The size is checked before this and the channel
    // after it, so a bad channel is reported only while playing.
    if (!isPlaying()) return silence(true);
    if (channel < 0 || channel >= clip->channels()) {
        Log::Error("AudioSource '" + sceneObject().path() + "': clip '" + clip->name() + "' has no channel " +
                   std::to_string(channel));
        return silence(false);
    }
    const float gain = mute ? 0.0f : static_cast<float>(volume);
    if (gain == 0.0f) return silence(true);
    // The analyzer is kept between calls and made anew only when the number of bins changes.
    if (!analyzer_ || analyzer_->bins() != bins) analyzer_ = SpectrumAnalyzer::Create(bins);
    if (!analyzer_) return silence(false);
    analyzer_->AnalyzeClip(*clip, channel, position_, pitch, loop, gain, window, out);
    return true;
}

void AudioSource::OnEnable() {
    World::Current().System<AudioSystem>().Add(*this);
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
    if (auto* system = World::Current().FindSystem<AudioSystem>()) system->Remove(*this);
}

void AudioSource::OnDestroy() {
    if (auto* system = World::Current().FindSystem<AudioSystem>()) system->Remove(*this);
}

void AudioSystem::Add(AudioSource& source) {
    // A source listed twice would have its clock advanced twice a frame.
    for (auto& s : sources_)
        if (s == &source) return;
    sources_.emplace_back(&source);
}

void AudioSystem::Remove(AudioSource& source) {
    // References that have gone empty are dropped along with the one asked for.
    std::erase_if(sources_, [&](const Ref<AudioSource>& s) { return !s || s == &source; });
}

// Order of arrival is kept, since the first enabled listener is the one heard through.
void AudioSystem::Add(AudioListener& listener) {
    for (auto& l : listeners_)
        if (l == &listener) return;
    listeners_.emplace_back(&listener);
}

void AudioSystem::Remove(AudioListener& listener) {
    std::erase_if(listeners_, [&](const Ref<AudioListener>& l) { return !l || l == &listener; });
}

ListenerPose AudioSystem::listener() const {
    const Transform* ears = nullptr;
    for (const auto& l : listeners_)
        if (l && l->isActiveAndEnabled()) {
            ears = &l->transform();
            break;
        }
    if (!ears)
        if (const Camera* camera = Camera::main()) ears = &camera->transform();
    if (!ears) return {};
    return {ears->position(), ears->rotation()};
}

float AudioSystem::listenerVolume() const {
    // Same list and same order as listener(), so volume and pose come from the same listener.
    for (const auto& l : listeners_)
        if (l && l->isActiveAndEnabled()) return l->volume;
    return 1.0f;
}

// The playhead is a parameter because a source that just ended has already been reset to 0.
AudioVoice AudioSystem::VoiceOf(const AudioSource& source, double playhead,
                                std::optional<ListenerPose>& listener, float master) const {
    AudioVoice voice{&source,        source.clip.get(),
                     source.time(),  source.mute ? 0.0f : static_cast<float>(source.volume) * master,
                     source.pitch,   source.loop,
                     source.priority};
    voice.playhead = playhead;
    voice.playback = source.playback_;
    voice.held = source.clip;
    // Settings are read forgivingly: a blend out of range or a NaN distance must not silence or
    // blow up the mix.
    voice.spatialBlend = source.spatialBlend > 0.0f ? std::min(source.spatialBlend, 1.0f) : 0.0f;
    // NaN fails both comparisons and takes the fallback. The minimum is settled first because the
    // maximum is held against it: 5 and 2 become 5 and 5.
    voice.minDistance = source.minDistance > 1e-3f ? source.minDistance : 1e-3f;
    voice.maxDistance = source.maxDistance > voice.minDistance ? source.maxDistance : voice.minDistance;
    if (voice.spatialBlend > 0.0f) {
        // Looked up once a frame, and only when something is placed in 3D.
        if (!listener) listener = this->listener();
        // Offset first, then rotation undone: an unrotated listener at (1, 0, 0) hears a source at
        // (4, 0, 4) at (3, 0, 4), 5 units away.
        voice.listenerPosition =
            glm::inverse(listener->rotation) * (source.transform().position() - listener->position);
    }
    return voice;
}

void AudioSystem::OnFrameBegin() {
    // Audio runs on the wall clock: pausing the game through timeScale does not hold it.
    const float dt = Time::unscaledDeltaTime();
    voices_.clear();
    std::optional<ListenerPose> ears;
    const float master = output_ ? listenerVolume() : 1.0f;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        AudioSource* source = sources_[i].get();
        if (!source) continue;
        // Cleared even without an output, so an old resume cannot cause a fade-in later.
        const bool resumed = std::exchange(source->resumed_, false);
        const bool wasPlaying = source->isPlaying();
        // Taken before Advance, which resets the position when the clip ends. From frame 47900 of
        // 48000, a step of 480 gives a playhead of 48380, and the mixer finds the last 100 frames
        // before the end.
        const double from = source->playhead();
        const double step = static_cast<double>(dt) * source->pitch;
        source->Advance(step);
        if (!output_) continue;
        if (source->isPlaying()) {
            voices_.push_back(VoiceOf(*source, source->playhead(), ears, master));
            voices_.back().resumed = resumed;
        } else if (wasPlaying && source->clip && std::isfinite(step))
            // It ran off an end during this frame: the piece before that end still sounds.
            voices_.push_back(VoiceOf(*source, from + step * source->clip->frequency(), ears, master));
    }
    // Called even with no voices, so the output still receives the frame's time and running fades
    // can finish.
    if (output_) output_->Render(voices_, dt);
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::AudioSource, "AudioSource") {
    using engine::AudioSource;
    // Assigning the clip does not touch the clock by itself; the next Advance sees the difference
    // and rebinds.
    type.Field("clip", &AudioSource::clip);
    type.Field("volume", &AudioSource::volume);
    type.Field("pitch", &AudioSource::pitch);
    type.Field("loop", &AudioSource::loop);
    type.Field("priority", &AudioSource::priority);
    type.Field("playOnAwake", &AudioSource::playOnAwake);
    type.Field("mute", &AudioSource::mute);
    // Stored as given, like the distances below; VoiceOf brings them into range when a voice is
    // built.
    type.Field("spatialBlend", &AudioSource::spatialBlend);
    type.Field("minDistance", &AudioSource::minDistance);
    type.Field("maxDistance", &AudioSource::maxDistance);
    type.Property("isPlaying", [](const AudioSource& s) { return s.isPlaying(); });
    type.Property("time", [](const AudioSource& s) { return s.time(); });
    type.Operation("Play", &AudioSource::Play);
    type.Operation("Stop", &AudioSource::Stop);
    type.Operation("Pause", &AudioSource::Pause);
    type.Operation("UnPause", &AudioSource::UnPause);
}
