// Video clips from their descriptors, and the player's clock: preparing a frame late, speed,
// end of clip and loop points, pausing, clip swaps, and the sound track routed to a source.

#include "engine/ui/VideoPlayer.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/scene/Assets.h"
#include "engine/ui/RawImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace engine {
namespace {

// The step counts in the tests rest on this value: eight steps make the 1 s of the fixture's clip,
// so another value shifts every expected time and frame.
constexpr float kVideoStep = 0.125f; // exact in binary, so clock sums compare exactly

TEST(VideoClipDescriptor, ReadsSizeLengthAndRateAndRefusesBadOnes) {
    struct Case {
        const char* json;
        const char* error; // empty: valid
    };
    // A bad row must fail with a message that contains the quoted fragment, usually the key at
    // fault. A null "audio" is as valid as none at all, an unknown key is an error and not
    // ignored, and 1e30 s at 1e30 frames per second would be 1e60 frames, more than a frame count
    // can hold.
    const Case cases[] = {
        {R"({"width": 1280, "height": 720, "seconds": 12.5})", ""},
        {R"({"width": 2, "height": 2, "seconds": 1, "frameRate": 24, "audio": null})", ""},
        {R"({"height": 720, "seconds": 1})", "\"width\""},
        {R"({"width": 0, "height": 720, "seconds": 1})", "\"width\""},
        {R"({"width": 1.5, "height": 720, "seconds": 1})", "\"width\""},
        {R"({"width": 10, "height": -1, "seconds": 1})", "\"height\""},
        {R"({"width": 10, "height": 10, "seconds": 0})", "\"seconds\""},
        {R"({"width": 10, "height": 10, "seconds": "long"})", "\"seconds\""},
        {R"({"width": 10, "height": 10, "seconds": 1, "frameRate": 0})", "\"frameRate\""},
        {R"({"width": 10, "height": 10, "seconds": 1e30, "frameRate": 1e30})", "too many frames"},
        {R"({"width": 10, "height": 10, "seconds": 1, "fps": 30})", "unknown key 'fps'"},
        {R"({"width": 10, "height": 10, "seconds": 1, "audio": 3})", "\"audio\""},
        {R"([1280, 720])", "expected an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Fresh for each row, so a message left by an earlier one cannot satisfy the search below.
        std::string error;
        VideoClipRef clip = VideoClip::FromJson("clip", nlohmann::json::parse(c.json), error);
        if (*c.error == '\0') {
            ASSERT_TRUE(clip) << error;
            EXPECT_EQ(error, "");
        } else {
            EXPECT_FALSE(clip);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    std::string error;
    VideoClipRef clip = VideoClip::FromJson(
        "intro", nlohmann::json::parse(R"({"width": 1280, "height": 720, "seconds": 12.5})"), error);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->width(), 1280);
    EXPECT_EQ(clip->height(), 720);
    EXPECT_FLOAT_EQ(clip->length(), 12.5f);
    EXPECT_FLOAT_EQ(clip->frameRate(), 30.0f);
    // The descriptor gives no rate, so the default of 30 applies: 12.5 s x 30 = 375 frames.
    EXPECT_EQ(clip->frameCount(), 375);
    EXPECT_EQ(clip->audioTrackCount(), 0);
}

// Gives each test its own temporary asset root with a "video" folder. The asset root is global, so
// the old one is saved before the change and put back afterwards.
class VideoClipFiles : public ::testing::Test {
protected:
    VideoClipFiles() : previousRoot_(Assets::root()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "video-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so root_ may take the path only after this call.
        // Fatal assertions return from the function, which a constructor does not allow, hence
        // ADD_FAILURE.
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        root_ = pattern;
        std::filesystem::create_directories(root_ / "video");
        Assets::SetRoot(root_.string());
    }
    // The test body's clip references are gone by the time this runs, so they no longer keep the
    // loaded clips in use when the unused assets are unloaded.
    ~VideoClipFiles() override {
        Assets::SetRoot(previousRoot_);
        Assets::UnloadUnusedAssets();
        std::error_code ec;
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the whole test run.
        std::filesystem::remove_all(root_, ec);
    }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a test loads it. The folder must already exist.
    void Write(const std::string& relative, const std::string& text) {
        std::ofstream(root_ / relative) << text;
    }

    std::string previousRoot_;
    std::filesystem::path root_;
};

TEST_F(VideoClipFiles, LoadsOnceAndTellsPathProblemsFromBadContent) {
    Write("video/intro.json", R"({"width": 640, "height": 480, "seconds": 2})");
    Write("video/broken.json", R"({"width": 640,)");
    VideoClipLoadResult first = VideoClip::TryLoad("video/intro.json");
    ASSERT_TRUE(first.clip) << first.error;
    EXPECT_EQ(first.clip->name(), "intro");
    EXPECT_EQ(VideoClip::TryLoad("video/intro.json").clip, first.clip) << "shared from the cache";

    VideoClipLoadResult broken = VideoClip::TryLoad("video/broken.json");
    EXPECT_FALSE(broken.clip);
    // The file was found and read, and only its content failed. The scene loader's two outcomes
    // below follow this same split.
    EXPECT_FALSE(broken.pathProblem);
    EXPECT_NE(broken.error.find("not valid JSON"), std::string::npos);

    // An absent file, a path that climbs out of the root and an absolute path all count as path
    // problems.
    for (const char* path : {"video/missing.json", "../outside.json", "/etc/passwd"}) {
        VideoClipLoadResult r = VideoClip::TryLoad(path);
        EXPECT_FALSE(r.clip) << path;
        EXPECT_TRUE(r.pathProblem) << path;
    }

    // In a scene file a bad path fails the load; bad content only empties the field.
    VideoClipRef field;
    LoadContext context("scene.json");
    // The returned string is the load error; an empty one lets the scene load go on.
    EXPECT_NE(FieldTraits<VideoClipRef>::Load(field, "video/missing.json", context), "");
    ScopedLogCapture log;
    EXPECT_EQ(FieldTraits<VideoClipRef>::Load(field, "video/broken.json", context), "");
    EXPECT_FALSE(field);
    EXPECT_TRUE(log.Contains("broken.json"));
    EXPECT_EQ(FieldTraits<VideoClipRef>::Load(field, "video/intro.json", context), "");
    EXPECT_EQ(FieldTraits<VideoClipRef>::Text(field), "intro");
}

TEST_F(VideoClipFiles, APictureTrackIsAFileUnderTheAssetFolder) {
    Write("video/track.png", "a picture");
    Write("video/shown.json", R"({"width": 4, "height": 2, "seconds": 1, "pictures": "video/track.png"})");
    VideoClipLoadResult shown = VideoClip::TryLoad("video/shown.json");
    ASSERT_TRUE(shown.clip) << shown.error;
    EXPECT_EQ(shown.clip->pictures(), "video/track.png");
    EXPECT_EQ(VideoClip::Make("plain", 4, 2, 1.0f)->pictures(), "");
    for (const char* pictures : {R"("video/none.png")", R"("../outside.png")", R"("/etc/passwd")", "3"}) {
        SCOPED_TRACE(pictures);
        std::string error;
        EXPECT_FALSE(VideoClip::FromJson(
            "clip",
            nlohmann::json::parse(std::string(R"({"width": 4, "height": 2, "seconds": 1, "pictures": )") +
                                  pictures + "}"),
            error));
        EXPECT_NE(error.find("\"pictures\""), std::string::npos) << error;
    }
}

class VideoPlayerTest : public ::testing::Test {
protected:
    // Each call makes a new object and points "object" at it. Earlier players stay in the world
    // and are stepped along with the new one, and all of them add to the same two counters.
    VideoPlayer& MakePlayer(VideoClipRef withClip) {
        object = SceneObject::Create("Screen");
        auto* player = object->AddComponent<VideoPlayer>();
        player->playOnAwake = false;
        player->clip = std::move(withClip);
        player->loopPointReached = [this](VideoPlayer&) { ++loopPoints; };
        player->prepareCompleted = [this](VideoPlayer&) { ++prepared; };
        return *player;
    }

    World world;
    SceneObject* object = nullptr;
    // 1 s at 8 frames per second: one frame per test step.
    VideoClipRef clip = VideoClip::Make("clip", 16, 9, 1.0f, 8.0f);
    int loopPoints = 0;
    int prepared = 0;
};

TEST_F(VideoPlayerTest, PreparesAFrameLaterAndStartsTheClockThen) {
    VideoPlayer& player = MakePlayer(clip);
    player.Prepare();
    EXPECT_FALSE(player.isPrepared());
    // Until the clip is prepared there is no current frame, which -1 stands for; the step that
    // prepares it brings up frame 0.
    EXPECT_EQ(player.frame(), -1);
    world.Step(kVideoStep);
    EXPECT_TRUE(player.isPrepared());
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(player.frame(), 0);

    // Play without preparing: playing at once, the clock runs from the frame after the prepare.
    VideoPlayer& other = MakePlayer(clip);
    other.Play();
    EXPECT_TRUE(other.isPlaying());
    world.Step(kVideoStep);
    EXPECT_TRUE(other.isPrepared());
    EXPECT_EQ(other.time(), 0.0);
    // The step before went to preparing, so just these three count: 3 x 0.125 s = 0.375 s, which
    // is frame 3 at 8 frames per second.
    world.Run(3, kVideoStep);
    EXPECT_EQ(other.time(), 3 * kVideoStep);
    EXPECT_EQ(other.frame(), 3);
}

TEST_F(VideoPlayerTest, RunsOnUnscaledTimeTimesSpeed) {
    struct Case {
        float speed;
        float timeScale;
        double expected; // after four steps
    };
    // Expected is 4 x 0.125 s x speed, so speed 2 gives 1.0. A time scale of 0 changes nothing,
    // and a negative speed holds the clock at 0 and does not run it backwards.
    const Case cases[] = {{1.0f, 1.0f, 0.5}, {2.0f, 1.0f, 1.0}, {0.5f, 1.0f, 0.25},
                          {1.0f, 0.0f, 0.5}, {0.0f, 1.0f, 0.0}, {-1.0f, 1.0f, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Time::SetTimeScale(c.timeScale);
        // Ten seconds long, so that no row comes near the end of the clip, where the clock would
        // stop.
        VideoPlayer& player = MakePlayer(VideoClip::Make("long", 16, 9, 10.0f));
        player.playbackSpeed = c.speed;
        // Prepared a step ahead, so that all four steps after Play move the clock.
        player.Prepare();
        world.Step(kVideoStep);
        player.Play();
        world.Run(4, kVideoStep);
        EXPECT_EQ(player.time(), c.expected);
        SceneObject::Destroy(object);
    }
    // The time scale is global and would otherwise carry over into later tests.
    Time::SetTimeScale(1.0f);
}

TEST_F(VideoPlayerTest, EndStopsOnceOrLoopsEveryPass) {
    VideoPlayer& player = MakePlayer(clip);
    player.Play();
    world.Run(8, kVideoStep); // prepare, then 7 of 8 frames
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(loopPoints, 0);
    world.Step(kVideoStep);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(loopPoints, 1);
    // The clock rests at the clip's length, where 1.0 s x 8 would give frame 8; the frame is held
    // at the last valid index, 7.
    EXPECT_EQ(player.time(), 1.0);
    EXPECT_EQ(player.frame(), 7) << "the last frame stays up";
    world.Run(4, kVideoStep);
    EXPECT_EQ(loopPoints, 1);
    player.Play();
    EXPECT_EQ(player.time(), 0.0) << "a finished clip plays again from the start";
    // This player stays in the world and shares the loop counter. Left playing, it would reach its
    // end again during the run below and add to the count.
    player.Stop();

    VideoPlayer& looping = MakePlayer(clip);
    looping.isLooping = true;
    looping.Play();
    // One step to prepare, three passes of eight, then two steps into the fourth pass: 27 in all,
    // leaving the clock at 0.25 s.
    world.Run(1 + 8 * 3 + 2, kVideoStep);
    EXPECT_TRUE(looping.isPlaying());
    // The first 1 is the end reached by the player above.
    EXPECT_EQ(loopPoints, 1 + 3);
    EXPECT_EQ(looping.time(), 2 * kVideoStep);
}

TEST_F(VideoPlayerTest, PauseHoldsStopRewindsAndASwappedClipStartsOver) {
    VideoPlayer& player = MakePlayer(clip);
    player.Play();
    // One step to prepare and two of playback, so the pause comes at 0.25 s.
    world.Run(3, kVideoStep);
    player.Pause();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(player.isPaused());
    world.Run(3, kVideoStep);
    EXPECT_EQ(player.time(), 2 * kVideoStep);
    player.Play();
    // Had the pause dropped the preparation, this step would go to preparing again and the clock
    // would still read 0.25 s.
    world.Step(kVideoStep);
    EXPECT_EQ(player.time(), 3 * kVideoStep) << "resumes where it was, already prepared";

    player.Stop();
    EXPECT_EQ(player.time(), 0.0);
    EXPECT_FALSE(player.isPrepared());

    player.Play();
    world.Run(3, kVideoStep);
    // The clip is a plain assignment with no call to the player, yet the prepared state and the
    // time must answer for the new clip at once, before any step.
    player.clip = VideoClip::Make("other", 4, 3, 2.0f);
    EXPECT_FALSE(player.isPrepared());
    EXPECT_EQ(player.time(), 0.0);
    world.Step(kVideoStep);
    EXPECT_FALSE(player.isPlaying()) << "the old playback is over";
    EXPECT_EQ(player.texture(), "video:other");
    // A target texture set by name takes the place of the name made from the clip.
    player.targetTexture = "IntroTexture";
    EXPECT_EQ(player.texture(), "IntroTexture");
}

TEST_F(VideoPlayerTest, NothingPlaysWithoutAClipOrWhileInactive) {
    VideoPlayer& empty = MakePlayer(nullptr);
    // Without a clip Play has no effect, and the texture name is empty.
    empty.Play();
    EXPECT_FALSE(empty.isPlaying());
    EXPECT_EQ(empty.texture(), "");

    VideoPlayer& player = MakePlayer(clip);
    // "object" is now the second player's, since MakePlayer points it at the latest one.
    object->SetActive(false);
    ScopedLogCapture log;
    player.Play();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(log.Contains("cannot play while disabled or inactive"));
}

TEST_F(VideoPlayerTest, SoundTrackFollowsThePlayerThroughItsSource) {
    auto track = AudioClip::FromPcm("track", 1, 1000, std::vector<float>(1000, 0.0f));
    VideoPlayer& player = MakePlayer(VideoClip::Make("talking", 16, 9, 1.0f, 8.0f, track));
    auto* source = object->AddComponent<AudioSource>();
    auto* screen = object->AddComponent<RawImage>();
    player.targetRawImage = Ref<RawImage>(screen);
    player.audioOutputMode = VideoAudioOutputMode::AudioSource;
    player.SetTargetAudioSource(0, source);
    EXPECT_EQ(player.audioTrackCount(), 1);

    player.Play();
    EXPECT_FALSE(source->isPlaying()) << "not before the clip is prepared";
    // The step that prepares the clip also hands the track to the source, starts it and puts the
    // texture on the raw image.
    world.Step(kVideoStep);
    EXPECT_EQ(source->clip, track);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(screen->texture, "video:talking");
    world.Run(2, kVideoStep);
    EXPECT_FLOAT_EQ(source->time(), static_cast<float>(player.time()));

    player.Pause();
    EXPECT_TRUE(source->isPaused());
    // Still prepared after the pause, so the source resumes within this call, with no step needed.
    player.Play();
    EXPECT_TRUE(source->isPlaying());
    player.playbackSpeed = 2.0f;
    // At double speed the step adds 0.25 s to the 0.25 s already played, and the source must stand
    // at 0.5 s too, not fall behind at normal speed.
    world.Step(kVideoStep);
    EXPECT_FLOAT_EQ(source->time(), static_cast<float>(player.time()));
    player.Stop();
    EXPECT_FALSE(source->isPlaying());

    // A disabled track, or another output mode, leaves the source alone.
    player.EnableAudioTrack(0, false);
    player.Play();
    // Stop dropped the preparation, so this step prepares the clip again, the moment at which an
    // enabled track would start the source.
    world.Step(kVideoStep);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(player.IsAudioTrackEnabled(0));
}

} // namespace
} // namespace engine
