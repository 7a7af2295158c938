#pragma once
// Temp folders and a configured platform for the platform tests.

#include "engine/platform/Platform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace engine::test {

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "platform-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& rest) const { return path_ / rest; }

private:
    std::filesystem::path path_;
};

inline void WriteText(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The platform configured over <temp>/assets/StreamingAssets and <temp>/data; unconfigured again
// afterwards so no other test sees these folders.
class ConfiguredPlatform : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            Platform::Configure(PlatformConfig{root_ / "assets", root_ / "data", PlatformKind::Desktop}));
        std::filesystem::create_directories(streaming());
    }
    void TearDown() override { Platform::Configure(PlatformConfig{}); }

    std::filesystem::path streaming() const { return Platform::streamingAssetsPath(); }
    std::filesystem::path data() const { return Platform::persistentDataPath(); }
    const TempDir& root() const { return root_; }

private:
    TempDir root_;
};

} // namespace engine::test
