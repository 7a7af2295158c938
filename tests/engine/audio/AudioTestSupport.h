#pragma once
// A temporary asset folder with generated clips, and small helpers of the audio tests.

#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"
#include "engine/scene/Assets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace engine::test {

// A sample written as 16-bit PCM and read back is off by at most one step and a little scale.
inline constexpr float kPcm16Tolerance = 1.5f / 32768.0f;

// Points the asset root at a fresh folder for the test's lifetime; the cached clips of that
// folder are dropped again afterwards.
class TempAssets {
public:
    TempAssets() : previousRoot_(Assets::root()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "audio-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        root_ = pattern;
        std::filesystem::create_directories(root_ / "clips");
        Assets::SetRoot(root_.string());
    }
    ~TempAssets() {
        Assets::SetRoot(previousRoot_);
        AudioClip::UnloadUnused();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

    // Writes buffer as assets/relative and returns relative.
    std::string Write(const std::string& relative, const synth::PcmBuffer& buffer) const {
        std::string error = synth::WriteFile(Path(relative), buffer);
        EXPECT_EQ(error, "");
        return relative;
    }

private:
    std::string previousRoot_;
    std::filesystem::path root_;
};

inline AudioClipRef ClipOf(const synth::PcmBuffer& buffer, std::string name = "generated") {
    return AudioClip::FromPcm(std::move(name), buffer.channels, buffer.sampleRate, buffer.samples);
}

} // namespace engine::test
