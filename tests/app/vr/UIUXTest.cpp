// The shared gaze interface over the real build: the reticle's dwell star, and the headset
// request's fade-in, buttons and the three answers.

#include "tests/app/core/AppFixture.h"

#include "app/vr/UIUX.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace {

// The tests load the "UI" scene, take the UIUX component from its UIController and call its
// methods directly, as the buttons and the gaze code would. Results are read from the reticle
// images, the overlay's activity, the canvas group and the active scene. Timing is counted in
// frames at 60 to the second, so 30 frames are half a second.
class GazeInterface : public AppFixture {
protected:
    void SetUp() override {
        SetUpWorld();
        world->scenes().LoadScene("UI");
        // The frame after the load lets the scene's objects start before the component is looked
        // up.
        Frames(1);
        ux = engine::SceneObject::Find("UIController")->GetComponent<UIUX>();
    }
    float StarScale() const { return ux->ReticleStar->transform().localScale().x; }
    engine::CanvasGroup& Buttons() const {
        return *world->FindObject("UIController/HeadsetRequest/Buttons", true)
                    ->GetComponent<engine::CanvasGroup>();
    }
    // The lookup must also succeed while the overlay is hidden, because false is one of the
    // expected answers.
    bool OverlayActive() const {
        return world->FindObject("UIController/HeadsetRequest", true)->activeSelf();
    }

    UIUX* ux = nullptr;
};

TEST_F(GazeInterface, StartFindsTheReticleAndOutlivesSceneLoads) {
    ASSERT_TRUE(ux);
    // GameUI refers back to this very instance.
    EXPECT_EQ(ux->GameUI.get(), ux);
    ASSERT_TRUE(ux->ReticleRadial && ux->ReticleDot && ux->ReticleActiveSelection && ux->ReticleStar);
    EXPECT_FALSE(ux->ReticleRadial->sceneObject().activeSelf());
    EXPECT_EQ(ux->ReticleRadial->fillAmount, 0.0f);
    EXPECT_TRUE(ux->ReticleDot->sceneObject().activeSelf());
    EXPECT_FALSE(ux->ReticleActiveSelection->sceneObject().activeSelf());
    EXPECT_FLOAT_EQ(StarScale(), 0.22f);

    world->scenes().LoadScene("Fetch");
    Frames(1);
    EXPECT_EQ(ActiveScene(), "Fetch");
    // Addresses are compared, so a new controller with the same name in the next scene would not
    // pass.
    EXPECT_EQ(engine::SceneObject::Find("UIController"), &ux->sceneObject()) << "carried over";
}

TEST_F(GazeInterface, DwellStarGrowsOnceShrinksForASecondAndStopsItself) {
    // Switched on by hand so that stopping the dwell has something to hide.
    ux->ReticleActiveSelection->sceneObject().SetActive(true);
    ux->StartGazeReticle();
    EXPECT_TRUE(ux->GazeReticleCoroutineStarted);
    EXPECT_FLOAT_EQ(StarScale(), 0.42f);
    // The star goes from 0.42 to 0.22 in one second, so after 30 frames it stands at 0.42 - 0.20 /
    // 2 = 0.32.
    Frames(30);
    const float halfway = StarScale();
    EXPECT_NEAR(halfway, 0.32f, 0.005f);
    ux->StartGazeReticle(); // ignored while running: not set large again
    EXPECT_FLOAT_EQ(StarScale(), halfway);

    ux->StopGazeReticle();
    EXPECT_FALSE(ux->GazeReticleCoroutineStarted);
    EXPECT_FALSE(ux->ReticleActiveSelection->sceneObject().activeSelf());
    Frames(10);
    EXPECT_FLOAT_EQ(StarScale(), halfway) << "a stopped dwell keeps its size";

    // A restart after a stop begins at the full 0.42 again, not at the size where the star was
    // left.
    ux->StartGazeReticle();
    EXPECT_FLOAT_EQ(StarScale(), 0.42f);
    int frames = 0;
    // The cap of 200 frames ends the loop even if the dwell never clears its flag. The check below
    // then fails, since about 60 frames are expected.
    while (ux->GazeReticleCoroutineStarted && frames < 200) {
        Frames(1);
        ++frames;
    }
    EXPECT_NEAR(frames / 60.0f, 1.0f, 2.0f / 60.0f);
    EXPECT_LE(StarScale(), 0.22f + 1e-4f);
}

TEST_F(GazeInterface, HeadsetRequestFadesInThenOffersItsButtons) {
    engine::Image* background =
        world->FindObject("UIController/HeadsetRequest/Background", true)->GetComponent<engine::Image>();
    auto* rect360 = world->FindObject("UIController/HeadsetRequest/Buttons/Button_360", true)
                        ->GetComponent<engine::RectTransform>();
    // The resting x is taken before the request, since the request moves the button. The last
    // check expects the anchored x to end 5 below this value.
    const float x360 = rect360->transform().position().x;
    ux->RequestPutPhoneInHeadset();
    EXPECT_TRUE(OverlayActive());
    EXPECT_EQ(background->rendererAlpha, 0.0f);
    EXPECT_EQ(Buttons().alpha, 0.0f);
    EXPECT_FALSE(Buttons().interactable);
    // 45 frames are 0.75 s, half of the 1.5 s cross-fade, hence an alpha near 0.5.
    Frames(45);
    EXPECT_NEAR(background->rendererAlpha, 0.5f, 0.03f) << "cross-fading over 1.5 s";
    Frames(75); // 2 s of real time
    EXPECT_FLOAT_EQ(background->rendererAlpha, 1.0f);
    EXPECT_TRUE(Buttons().interactable) << "from the start of the buttons' fade";
    // The buttons' fade starts at the 2 s mark and is half done after another second, so it lasts
    // two. The 61 frames that follow are one more than the remaining second, which lets the last
    // step land.
    Frames(60);
    EXPECT_NEAR(Buttons().alpha, 0.5f, 0.03f);
    Frames(61);
    EXPECT_FLOAT_EQ(Buttons().alpha, 1.0f);
    EXPECT_NEAR(rect360->anchoredPosition().x, x360 - 5.0f, 1e-3f);
}

TEST_F(GazeInterface, AnswersSetTheModeAndLoadTheNextScene) {
    struct Case {
        const char* line;
        bool vr360;
    };
    const Case cases[] = {{"YES!!!! USING HEADSET", false}, {"360 Mode", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        GameData::NextScene = SceneName::ZV4_SailAway;
        // The mode starts as the opposite of the expected one, so the case passes only if the
        // button writes it. For the "YES" answer it goes from true to false.
        GameData::VR360mode = !c.vr360;
        ux->RequestPutPhoneInHeadset();
        // 130 frames pass the 120 after which the buttons accept input.
        Frames(130);
        if (c.vr360)
            ux->Button_RequestHeadset_360Mode();
        else
            ux->Button_RequestHeadset_Yes();
        EXPECT_TRUE(log.Contains(c.line));
        // Checked before another frame runs: the answer itself locks the buttons, so a second
        // press finds them not interactable.
        EXPECT_FALSE(Buttons().interactable);
        EXPECT_EQ(GameData::VR360mode, c.vr360);
        Frames(1);
        EXPECT_EQ(ActiveScene(), "Fetch");
        // The overlay belongs to the controller that is carried over, so it is still up in the
        // first frame of the new scene.
        EXPECT_TRUE(OverlayActive());
        Frames(1);
        EXPECT_FALSE(OverlayActive()) << "hidden two frames after the choice";
    }
}

TEST_F(GazeInterface, NoOpensTheShopAndTheOverlayStays) {
    ux->RequestPutPhoneInHeadset();
    Frames(130);
    ux->Button_RequestHeadset_No();
    EXPECT_TRUE(log.Contains("NO!!!!"));
    EXPECT_TRUE(log.Contains(std::string("Open URL: ") + UIUX::kGetAViewerUrl));
    Frames(5);
    EXPECT_TRUE(OverlayActive());
    // The buttons stay usable after "No", so another answer can still be given.
    EXPECT_TRUE(Buttons().interactable);
    EXPECT_EQ(ActiveScene(), "UI");
}

} // namespace
