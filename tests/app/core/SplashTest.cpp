// The splash scenes: the logo and warning fades with and without taps, the scene after the
// splash by build order, and the intro video leading to the AR cover scene.

#include "AppFixture.h"
#include "tests/TestFrame.h"

#include "app/core/SplashFade.h"
#include "app/core/SplashScreenController.h"
#include "app/ui/UIScreen_FMV.h"
#include "app/ui/UIScreen_Manager.h"

#include "engine/ui/Image.h"

#include <map>
#include <string>

namespace {

// Two and a half frames, about 0.042 s, cover the frame in which a change is noticed and rounding
// in the summed time.
constexpr float kSplashSlack = 2.5f * kFrame;

class SplashTest : public AppFixture {
protected:
    // Loads the splash scene and steps until its SplashFade has started.
    SplashFade* Enter() {
        // Every call builds a new world and a new data folder, so a test that enters again must
        // call TearDown first, or the earlier folder stays on disk.
        SetUpWorld();
        world->scenes().LoadScene("SplashScreens");
        Frames(1);
        auto found = world->FindComponents(engine::TypeOf<SplashFade>(), false);
        return found.empty() ? nullptr : static_cast<SplashFade*>(found.front());
    }
};

TEST_F(SplashTest, FadesWithAndWithoutTaps) {
    struct Case {
        const char* name;
        float pressAt;   // seconds after the splash started; < 0: no tap
        float releaseAt; // the pointer goes up
        float logoOut, warningIn, warningOut, nextScene;
    };
    // A tap is noticed in its frame, waited out for 0.1 s, and ends its phase a frame later;
    // a cut phase fades in 0.1 s, a full one in 0.5 s.
    const float cut = 0.1f + 2 * kFrame;
    // Without a tap: the logo goes at 4 s, 0.5 s of fading brings the warning at 4.5 s, it stays 3
    // s until 7.5 s, and the next scene follows at 8 s. With a tap at 1 s, cut is about 0.133 s,
    // so the logo goes at 1.133 s, the warning comes at 1.233 s and goes at 4.233 s, and the next
    // scene follows at 4.733 s. In the last row one long press cuts both phases, as its release
    // lies beyond the 10 s loop.
    const Case cases[] = {
        {"no tap", -1.0f, -1.0f, 4.0f, 4.5f, 7.5f, 8.0f},
        {"tap in the logo", 1.0f, 1.0f + kFrame, 1.0f + cut, 1.0f + cut + 0.1f, 1.0f + cut + 0.1f + 3.0f,
         1.0f + cut + 0.1f + 3.5f},
        {"held through both", 0.0f, 99.0f, cut - kFrame, cut + 0.1f - kFrame, cut + 0.1f + cut - kFrame,
         2 * (cut + 0.1f) - kFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplashFade* splash = Enter();
        ASSERT_NE(splash, nullptr);
        // The times in the table rest on these two values from the scene file, so a change there
        // shows up here first.
        EXPECT_EQ(splash->ShowLogoTime, 4.0f);
        EXPECT_EQ(splash->ShowWarningTime, 3.0f);
        engine::Image* logo = splash->splashImage.get();
        engine::Image* warning = splash->warningImage.get();
        ASSERT_TRUE(logo && warning);
        EXPECT_EQ(warning->rendererAlpha, 0.0f);
        std::map<std::string, float> seen;
        float logoWas = logo->rendererAlpha, warningWas = 0.0f, logoPeak = 0.0f;
        bool down = false;
        for (float t = 0.0f; t < 10.0f && !seen.count("next"); t += kFrame) {
            // Adding half a frame picks the frame nearest to the wanted time, because the summed t
            // may fall a hair short of it.
            if (c.pressAt >= 0 && !down && t + kFrame / 2 >= c.pressAt && t < c.releaseAt) {
                world->input().QueuePointer(true, {640.0f, 360.0f});
                down = true;
            } else if (down && t + kFrame / 2 >= c.releaseAt) {
                world->input().QueuePointer(false, {640.0f, 360.0f});
                down = false;
            }
            Frames(1);
            // Must come before the alphas are read: logo and warning belong to the splash scene
            // and are gone once another scene is active.
            if (ActiveScene() != "SplashScreens") {
                seen["next"] = t;
                break;
            }
            // Tweens advance from the frame after they start: note the frame before the change.
            if (!seen.count("logo out") && logo->rendererAlpha < logoWas) seen["logo out"] = t - kFrame;
            if (!seen.count("warning in") && warning->rendererAlpha > warningWas)
                seen["warning in"] = t - kFrame;
            if (!seen.count("warning out") && warning->rendererAlpha < warningWas)
                seen["warning out"] = t - kFrame;
            if (logo->rendererAlpha >= 1.0f && !seen.count("logo full")) seen["logo full"] = t;
            logoPeak = std::max(logoPeak, logo->rendererAlpha);
            logoWas = logo->rendererAlpha;
            warningWas = warning->rendererAlpha;
        }
        // A change that was not seen reads as 0 from the map. The earliest expected time is about
        // 0.117 s, so even with the slack such a gap fails.
        EXPECT_NEAR(seen["logo out"], c.logoOut, kSplashSlack);
        EXPECT_NEAR(seen["warning in"], c.warningIn, kSplashSlack);
        EXPECT_NEAR(seen["warning out"], c.warningOut, kSplashSlack);
        EXPECT_NEAR(seen["next"], c.nextScene, kSplashSlack);
        if (c.pressAt < 0) {
            EXPECT_NEAR(seen["logo full"], 0.75f, kSplashSlack) << "the fade-in counts toward the 4 s";
        }
        // At 1 s the fade-in, done by 0.75 s, is over, so the logo must have been fully visible.
        // The press held from the start cuts in before that and is left out.
        if (c.pressAt > 0.5f) {
            EXPECT_EQ(logoPeak, 1.0f);
        }
        EXPECT_EQ(ActiveScene(), "IntroVideo") << "the next scene by build order";
        // Ends this case's world so that the next Enter starts afresh. The framework calls
        // TearDown once more after the test, which finds the world already gone.
        TearDown();
    }
}

TEST_F(SplashTest, IntroVideoPlaysThenTheCoverSceneLoads) {
    SetUpWorld();
    world->scenes().LoadScene("IntroVideo");
    Frames(1);
    auto found = world->FindComponents(engine::TypeOf<SplashScreenController>(), false);
    ASSERT_EQ(found.size(), 1u);
    auto* controller = static_cast<SplashScreenController*>(found.front());
    ASSERT_TRUE(controller->uiManager);
    UIScreen_FMV* fmv = controller->uiManager->uiScreen_FMV.get();
    ASSERT_NE(fmv, nullptr);
    ASSERT_TRUE(fmv->onVideoSequenceComplete) << "set on start";
    ASSERT_EQ(fmv->videosToPlay.size(), 1u);
    // Read now, because the screen and its clip go away with the scene before the length is
    // compared.
    const float length = fmv->videosToPlay[0]->length();
    // 50 frames are 0.83 s, still inside the 1 s delay.
    Frames(50);
    EXPECT_FALSE(fmv->IsVisible()) << "waits DelayVideoStartDuration first";
    float playedFor = 0.0f, shownAt = -1.0f, coverAt = -1.0f;
    // The time goes on from the 50 frames already stepped. Events are stamped t + kFrame, the time
    // at the end of the frame just run.
    for (float t = 50 * kFrame; t < 20.0f && coverAt < 0; t += kFrame) {
        Frames(1);
        // Leaving the loop here keeps fmv from being used after its scene has been replaced.
        if (ActiveScene() != "IntroVideo") {
            coverAt = t + kFrame;
            break;
        }
        if (shownAt < 0 && fmv->IsVisible()) shownAt = t + kFrame;
        // Adds up just the frames in which the player runs, so the total can be held against the
        // clip's length without the waiting before it.
        if (fmv->videoPlayer && fmv->videoPlayer->isPlaying()) playedFor += kFrame;
    }
    EXPECT_NEAR(shownAt, 1.0f, kSplashSlack);
    EXPECT_NEAR(playedFor, length, kSplashSlack);
    EXPECT_NEAR(coverAt - shownAt, 1.0f + length, kSplashSlack)
        << "a second waiting for the prepare, then the clip";
    EXPECT_EQ(ActiveScene(), "B1Cover");
}

} // namespace
