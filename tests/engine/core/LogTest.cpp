// Log sinks: every line reaches every sink, one message per line.

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace engine::test {
namespace {

// Count gives the number of lines that contain the text: "stuck" is in two of the three lines and
// "door" in all three. The capture stays registered after the first sink is removed, so it also
// gets "door closed" and reaches four.
TEST(CoreLog, MemorySinkKeepsAndCountsLines) {
    auto sink = std::make_shared<MemorySink>();
    Log::AddSink(sink);
    ScopedLogCapture second; // a second sink sees the same lines
    Log::Info("door opened");
    Log::Warning("door stuck");
    Log::Error("door stuck again");
    Log::RemoveSink(sink);
    Log::Info("door closed");

    // This has to be an ASSERT, as the checks below index into the list.
    ASSERT_EQ(sink->lines().size(), 3u);
    EXPECT_EQ(sink->lines()[1].level, LogLevel::Warning);
    EXPECT_EQ(sink->lines()[2].level, LogLevel::Error);
    EXPECT_EQ(sink->lines()[2].text, "door stuck again");
    EXPECT_EQ(sink->Count("stuck"), 2u);
    EXPECT_EQ(sink->Count("door"), 3u);
    EXPECT_FALSE(sink->Contains("closed")) << "a removed sink hears nothing";
    EXPECT_EQ(second.Count("door"), 4u);
    sink->Clear();
    EXPECT_EQ(sink->Count("door"), 0u);
}

TEST(CoreLog, FileSinkWritesOneLinePerMessage) {
    const auto path = std::filesystem::path(testing::TempDir()) / "core-log-test.txt";
    {
        auto sink = std::make_shared<FileSink>(path.string());
        ASSERT_TRUE(sink->ok());
        Log::AddSink(sink);
        Log::Info("started");
        Log::Warning("low battery");
        Log::Error("camera lost");
        // Each line is on disk as soon as it is written.
        std::ifstream early(path);
        std::string first;
        std::getline(early, first);
        EXPECT_EQ(first, "started");
        Log::RemoveSink(sink);
    }
    // The file is read again after the sink is removed and released. Info lines carry no prefix,
    // while warnings and errors start with their level.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"started", "warning: low battery", "error: camera lost"}));
    std::filesystem::remove(path);

    // A path that cannot be opened leaves the sink usable: ok() reports the failure and Write
    // drops the message.
    FileSink nowhere("/nonexistent-folder/log.txt");
    EXPECT_FALSE(nowhere.ok());
    nowhere.Write({LogLevel::Info, "dropped"}); // must not crash
}

} // namespace
} // namespace engine::test
