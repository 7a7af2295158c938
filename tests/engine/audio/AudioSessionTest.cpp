// Audio sources in a scene file, played by the session player: `expect playing`, `expect
// silent` and `expect field` on a source's state.

#include "player/Session.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace engine::test {
namespace {

// Builds a small game folder on disk, plays a session script against it through the command line
// entry point, and then searches the printed transcript. Some checks in the script are meant to
// fail, so that the failure messages are covered as well.
TEST(AudioSession, ChecksSeeSourcesStartStopAndStaySilent) {
    TempDir dir;
    const std::filesystem::path build = dir / "build";
    // The clip writer does not create folders, so this one has to exist before the beep is
    // written.
    std::filesystem::create_directories(build / "clips");
    // The length of exactly 1 s sets the times in the script: Music reaches its end when its clock
    // shows 1.0, which is session time 1.125.
    synth::WriteFile((build / "clips/beep.flac").string(), synth::Tone(440.0f, 1.0f, 0.5f, {8000, 1}));
    // The extension is a supported one but the content cannot be decoded. The scene must still
    // load, leaving that source without a clip.
    WriteText(build / "clips/broken.flac", "not a sound");
    WriteText(build / "build.json", R"({"scenes": ["scenes/Audio.json"]})");
    WriteText(build / "scenes/Audio.json", R"({"objects": [
        {"name": "Music", "components": [{"type": "AudioSource", "fields": {"clip": "clips/beep.flac"}}]},
        {"name": "Looper", "components": [{"type": "AudioSource",
            "fields": {"clip": "clips/beep.flac", "loop": true, "pitch": 0.5}}]},
        {"name": "Quiet", "components": [{"type": "AudioSource",
            "fields": {"clip": "clips/beep.flac", "playOnAwake": false}}]},
        {"name": "Broken", "components": [{"type": "AudioSource", "fields": {"clip": "clips/broken.flac"}}]},
        {"name": "NoSource"}]})");
    // At 8 frames per second every frame is 0.125 s. The scene loads in frame 1, so the clocks
    // run one frame behind the session's.
    WriteText(dir / "t.session", "# flags: --fps 8\n"
                                 "0.5 expect playing Music\n"
                                 "+0 expect field Music:AudioSource.time 0.375\n"
                                 "+0 expect field Looper:AudioSource.time 0.1875\n"
                                 "+0 expect silent Quiet\n"
                                 "+0 expect field Quiet:AudioSource.isPlaying false\n"
                                 "+0 expect silent Broken\n"
                                 "1 expect playing Music\n"
                                 "1.125 expect silent Music\n"
                                 "+0 expect field Music:AudioSource.time 0\n"
                                 "3 expect playing Looper\n"
                                 "+0 expect silent Looper\n"
                                 "+0 expect playing NoSource\n"
                                 "+0 expect silent Nobody\n");
    std::ostringstream out, err;
    const int code = player::RunCommandLine(
        {"play", (dir / "t.session").string(), "--assets", build.string()}, out, err, "");
    // Three checks fail by design, so a successful exit code would itself be wrong here.
    EXPECT_EQ(code, player::kExitFailed) << out.str() << err.str();
    const std::string transcript = out.str();
    for (const char* line : {
             "EXPECT ok 2: 'Music' plays 'beep' at 0.375 s\n",
             "EXPECT ok 3: Music:AudioSource.time is \"0.375\"\n",
             "EXPECT ok 4: Looper:AudioSource.time is \"0.1875\"\n",
             "EXPECT ok 5: 'Quiet' is silent ('beep')\n",
             "EXPECT ok 6: Quiet:AudioSource.isPlaying is \"false\"\n",
             "EXPECT ok 7: 'Broken' is silent (no clip)\n",
             "EXPECT ok 8: 'Music' plays 'beep' at 0.875 s\n",
             "EXPECT ok 9: 'Music' is silent ('beep')\n",
             "EXPECT ok 10: Music:AudioSource.time is \"0\"\n",
             "EXPECT ok 11: 'Looper' plays 'beep' at 0.4375 s\n",
             "EXPECT FAILED 12: 'Looper' plays 'beep' at 0.4375 s\n",
             "EXPECT FAILED 13: 'NoSource' has no AudioSource\n",
             "EXPECT FAILED 14: no object named 'Nobody'\n",
             "\n10 passed, 3 failed\n",
         })
        EXPECT_NE(transcript.find(line), std::string::npos) << line << " in\n" << transcript;
    // Ends right after the file name, so the decoder's own reason can change without breaking the
    // test.
    const std::string broken =
        "error: " + (build / "scenes/Audio.json").string() +
        ": object 'Broken', component 'AudioSource', field 'clip': Cannot decode audio clip '" +
        (build / "clips/broken.flac").string() + "': ";
    const std::size_t at = transcript.find(broken);
    EXPECT_NE(at, std::string::npos) << transcript;
    // The expected text contains the file name itself, so the search starts past it. A later check
    // asks about 'Broken' again, and that must not print the error a second time.
    EXPECT_EQ(transcript.find("broken.flac", at + broken.size()), std::string::npos) << "reported once";
}

} // namespace
} // namespace engine::test
