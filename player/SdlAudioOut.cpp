/*
 * Plays mixed audio by pushing it into SDL's own queue instead of serving a callback. Open starts
 * the device and wraps it at the rate the device really runs at; Consume then looks at how much is
 * still queued to decide whether a frame is dropped, padded or simply appended. SdlAudio keeps the
 * opened output until the world has an audio system, then moves it there, after which its own
 * pointer is null and later calls return at once.
 */
#include "player/SdlAudioOut.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <SDL.h>

namespace player {

std::unique_ptr<SdlAudioOut> SdlAudioOut::Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = engine::kDefaultOutputSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = engine::AudioMixer::kChannels;
    want.samples = 512;
    want.callback = nullptr; // queued, not pulled
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        error = SDL_GetError();
        // SDL counts subsystem starts, so a failed open gives back the one taken above.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused; without this the queue would only fill.
    SDL_PauseAudioDevice(device, 0);
    return std::unique_ptr<SdlAudioOut>(new SdlAudioOut(device, have.freq));
}

SdlAudioOut::~SdlAudioOut() {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

double SdlAudioOut::queuedSeconds() const {
    const double bytesPerSecond =
        static_cast<double>(sampleRate()) * engine::AudioMixer::kChannels * sizeof(float);
    return static_cast<double>(SDL_GetQueuedAudioSize(device_)) / bytesPerSecond;
}

void SdlAudioOut::Consume(std::span<const float> frame) {
    const double queued = queuedSeconds();
    if (queued > kMaxQueuedSeconds) {
        ++dropped_;
        return;
    }
    if (queued == 0.0) {
        // Cut to whole sample frames before multiplying by the channels, so channels stay aligned:
        // 0.02 s at 48000 Hz is 960 frames.
        cushion_.assign(
            static_cast<std::size_t>(kCushionSeconds * sampleRate()) * engine::AudioMixer::kChannels, 0.0f);
        SDL_QueueAudio(device_, cushion_.data(), static_cast<Uint32>(cushion_.size() * sizeof(float)));
    }
    SDL_QueueAudio(device_, frame.data(), static_cast<Uint32>(frame.size() * sizeof(float)));
}

SdlAudio::SdlAudio() {
    std::string error;
    pending_ = SdlAudioOut::Open(error);
    // A window-only line, like the window's others: a headless replay of its input has no device.
    if (!pending_) engine::Log::Info("window: no audio device (" + error + "), playing on silent");
}

void SdlAudio::AttachWhenReady(engine::World& world) {
    if (!pending_) return;
    if (auto* audio = world.FindSystem<engine::AudioSystem>()) {
        audio->SetOutput(std::move(pending_));
        attached_ = true;
    }
}

} // namespace player
