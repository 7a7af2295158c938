// A recording of the window always plays back: key names with blanks or '#', taps written after a
// later key, and sessions longer than a script may hold.

#include "player/Recording.h"
#include "player/CameraSetUp.h"
#include "player/Script.h"

#include "engine/math/Math.h"
#include "engine/platform/FileSystem.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace player {
namespace {
namespace fs = std::filesystem;

TEST(Recording, WordsAreWrittenSoTheScriptReadsThemBack) {
    for (const std::string word : {"space", "left shift", "#", "a#b", "", "keypad 1", "\\", "'"}) {
        SCOPED_TRACE(word);
        std::vector<std::string> words;
        std::string error;
        ASSERT_TRUE(SplitWords("1 key " + ScriptWord(word), words, error)) << error;
        EXPECT_EQ(words, (std::vector<std::string>{"1", "key", word}));
    }
    EXPECT_EQ(ScriptWord("say \"hi\""), "");
}

TEST(Recording, ARecordingPlaysBack) {
    engine::test::TempDir dir;
    const fs::path file = dir / "rec.session";
    Recording recording;
    Options options;
    options.start = "ARBook";
    options.vr360 = true;
    std::string error;
    ASSERT_TRUE(recording.Open(file.string(), options, error)) << error;
    recording.Line(1.0, {"key", "left shift"});
    recording.Line(2.5, {"key", "#"});
    recording.Line(2.0, {"tap", "0.5", "0.25"}); // pressed before the key, let go after it
    recording.Line(3.0, {"key", "\""});          // no script can hold it: dropped
    recording.Line(kMaxSessionSeconds - 1, {"page", "show", "Page One"});
    recording.Line(kMaxSessionSeconds + 5, {"key", "a"}); // past the longest session
    EXPECT_TRUE(LoadScript(file.string(), error)) << "the file is whole while recording: " << error;
    ASSERT_EQ(recording.Close(kMaxSessionSeconds + 3600), "");

    auto script = LoadScript(file.string(), error);
    ASSERT_TRUE(script) << error << "\n" << engine::test::ReadText(file);
    EXPECT_EQ(script->flags, (std::vector<std::string>{"--start", "ARBook", "--vr360"}));
    std::vector<std::string> lines;
    for (const ScriptLine& line : script->lines) {
        std::string text = engine::math::ToText(line.time) + " " + line.verb;
        for (const std::string& arg : line.args)
            text += "|" + arg;
        lines.push_back(text);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"1 key|left shift", "2.5 key|#", "2.5 tap|0.5|0.25",
                                               "14399 page|show|Page One", "14400 wait"}));
}

// The camera flags the run was given come back as they were meant: a source by its path (so the
// recording replays against the same clip), a permission as it stood.
TEST(Recording, TheFlagsNameTheCameraTheRunRead) {
    engine::test::TempDir dir;
    const fs::path clip = dir / "clip.avi";
    engine::test::WriteText(clip, "");
    struct Case {
        std::string camera;
        std::string cameraFile;
        std::vector<std::string> flags;
    };
    const Case cases[] = {
        {"granted", "", {}},
        {"denied", "", {"--camera", "denied"}},
        {clip.string(), "", {"--camera", clip.string()}},
        {"/dev/video3", "cam.json", {"--camera", "/dev/video3", "--camera-file", "cam.json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        Options options;
        options.camera = c.camera;
        options.cameraFile = c.cameraFile;
        SplitCameraOption(options);
        const fs::path file = dir / "rec.session";
        Recording recording;
        std::string error;
        ASSERT_TRUE(recording.Open(file.string(), options, error)) << error;
        ASSERT_EQ(recording.Close(1.0), "");
        auto script = LoadScript(file.string(), error);
        ASSERT_TRUE(script) << error;
        EXPECT_EQ(script->flags, c.flags);
    }
}

// A disk that fills while recording: the recording says so at its end, and the file keeps the last
// whole script, with no half-written one beside it.
TEST(Recording, AWriteThatFailsIsSaidAtTheEnd) {
    engine::test::TempDir dir;
    const fs::path file = dir / "rec.session";
    Recording recording;
    std::string error;
    ASSERT_TRUE(recording.Open(file.string(), Options{}, error)) << error;
    recording.Line(0.5, {"key", "space"});
    recording.Line(Recording::kSaveEvery + 1.0, {"key", "a"});
    {
        engine::FileCalls full = engine::FileCalls::System();
        full.write = [](int, const void*, std::size_t) -> ssize_t { return errno = ENOSPC, -1; };
        engine::ScopedFileCalls scoped(full);
        recording.Line(Recording::kSaveEvery + 2.0, {"key", "b"});
        EXPECT_NE(recording.Close(2 * Recording::kSaveEvery + 3.0).find("No space left on device"),
                  std::string::npos);
    }
    EXPECT_EQ(engine::test::ReadText(file),
              "# recorded in the window\n0.500 key space\n3.000 key a\n3.000 wait\n");
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path(), file);
}

} // namespace
} // namespace player
