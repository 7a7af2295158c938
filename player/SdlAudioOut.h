#pragma once
// The window's speaker: the world's mix, queued to SDL2's default audio device.

#include "engine/audio/AudioMixer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace player {

// Frames are queued as they are mixed. The queue is kept short, so that what is heard trails
// what is seen by little: a frame that finds more than kMaxQueuedSeconds queued is dropped.
// After the queue ran dry (start-up, a stall) a little silence goes first, a cushion against
// the next frame coming late.
class SdlAudioOut final : public engine::MixingAudioOutput {
public:
    static constexpr double kMaxQueuedSeconds = 0.06;
    static constexpr double kCushionSeconds = 0.02;

    // Null, with why in error, when no device opens.
    static std::unique_ptr<SdlAudioOut> Open(std::string& error);
    ~SdlAudioOut() override;
    SdlAudioOut(const SdlAudioOut&) = delete;
    SdlAudioOut& operator=(const SdlAudioOut&) = delete;

    double queuedSeconds() const;
    std::int64_t droppedFrames() const { return dropped_; } // engine frames not queued

protected:
    void Consume(std::span<const float> frame) override;

private:
    SdlAudioOut(std::uint32_t device, int sampleRate) : MixingAudioOutput(sampleRate), device_(device) {}
    std::uint32_t device_; // SDL_AudioDeviceID
    std::int64_t dropped_ = 0;
    std::vector<float> cushion_;
};

// The window's sound: opens the default device at once, or says in one line that there is none
// and leaves the window silent; the mix goes to the world's audio system as soon as the world has
// one. Made any earlier, that system would tick before the others, and a sound started by them
// would start a frame off from a headless run of the same input.
class SdlAudio {
public:
    SdlAudio();
    // Once a frame; does nothing once attached or without a device.
    void AttachWhenReady(engine::World& world);
    bool attached() const { return attached_; }

private:
    std::unique_ptr<SdlAudioOut> pending_;
    bool attached_ = false;
};

} // namespace player
