// The video screen playing its list (prepare wait, picture on and off between clips, the
// sequence completing once, the picture fitted to the screen's width) and the credits' timing.

#include "app/ui/CreditsCanvasController.h"
#include "app/ui/UIScreen_FMV.h"
#include "tests/TestFrame.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/scene/Assets.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Timing checks allow three frames either way, because a time is only read after a whole step and
// so lands on a frame boundary.
constexpr float kSlack = 3.0f * kFrame;

using engine::Ref;
using engine::SceneObject;

// Holds a 1000 by 600 screen, a root object and a picture under it, and a list of two clips with
// different shapes and lengths. Playback on start is off, so a test decides when the first clip
// begins and then drives the world through Step.
class FmvTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* object = SceneObject::Create("FMV");
        screenRect = object->AddComponent<engine::RectTransform>();
        screenRect->sizeDelta = {1000.0f, 600.0f};
        root = SceneObject::Create("Root", object);
        auto* picture = SceneObject::Create("Picture", root);
        pictureRect = picture->AddComponent<engine::RectTransform>();
        image = picture->AddComponent<engine::RawImage>();
        fmv = object->AddComponent<UIScreen_FMV>();
        fmv->MainRoot = Ref<SceneObject>(root);
        fmv->videoScreen = Ref<engine::RawImage>(image);
        // Must be off before the first world step below, or the list would begin on its own and
        // shift the times the tests measure.
        fmv->playVideosInSequenceOnStart = false;
        track = engine::AudioClip::FromPcm("track", 1, 1000, std::vector<float>(1000, 0.0f));
        // Only the first clip carries sound, so hearing the track ties the audio source to that
        // clip. The lengths, 1 s and 0.5 s, differ so that a swapped order shows up in the on and
        // off times.
        fmv->videosToPlay = {engine::VideoClip::Make("wide", 1920, 1080, 1.0f, 30.0f, track),
                             engine::VideoClip::Make("square", 640, 480, 0.5f)};
        fmv->onVideoSequenceComplete = [this] { ++completions; };
        image->color = engine::Color(0.0f); // the scene keeps the picture clear until a clip plays
        root->SetActive(false);
        // This step is not added to now, so the screen gets its start-up frame and the tests still
        // count from zero.
        world.Step(kFrame);
    }
    // Tests step through here rather than through the world directly, which keeps now equal to the
    // time passed since SetUp.
    void Step() {
        world.Step(kFrame);
        now += kFrame;
    }

    engine::World world;
    SceneObject* root = nullptr;
    engine::RectTransform *screenRect = nullptr, *pictureRect = nullptr;
    engine::RawImage* image = nullptr;
    UIScreen_FMV* fmv = nullptr;
    engine::AudioClipRef track;
    int completions = 0;
    // A negative completedAt means the sequence has not completed yet; zero could not serve, as
    // now starts there.
    float now = 0.0f, completedAt = -1.0f;
};

TEST_F(FmvTest, TwoClipsPlayInTurnAndTheSequenceCompletesOnce) {
    // An argument of zero or more picks that clip by index; the -1 further down leaves the choice
    // to the screen's own counter.
    fmv->PlayNextVideo(0);
    EXPECT_TRUE(root->activeSelf());
    ASSERT_TRUE(fmv->videoPlayer);
    ASSERT_TRUE(fmv->audioSource);
    EXPECT_TRUE(fmv->videoPlayer->runInBackground);
    // The picture turns on for each clip and off after it.
    std::vector<float> on, off;
    std::vector<std::string> textures;
    bool heardTrack = false;
    bool visible = false;
    while (now < 5.0f) {
        Step();
        const bool shows = image->color.a > 0.5f;
        // Only a change of visibility is recorded, so each clip gives one entry in on and one in
        // off however many frames it lasts.
        if (shows != visible) (shows ? on : off).push_back(now);
        // Has to run before visible is updated below, since it needs the previous frame's value to
        // spot the first frame of a clip.
        if (shows && !visible) textures.push_back(image->texture);
        visible = shows;
        heardTrack = heardTrack || (fmv->audioSource->isPlaying() && fmv->audioSource->clip == track);
        // Takes the first completion only; a repeated one would still raise the count checked
        // after the loop.
        if (completions > 0 && completedAt < 0) completedAt = now;
        // One recorded texture and a visible picture mean the first clip is on. Fitted to the
        // width, 1920 by 1080 gives 1000 * 1080 / 1920 = 562.5.
        if (textures.size() == 1 && shows) {
            EXPECT_EQ(pictureRect->sizeDelta, glm::vec2(1000.0f, 562.5f));
        }
    }
    // Each clip waits a second for its prepare, then plays its length.
    ASSERT_EQ(on.size(), 2u);
    ASSERT_EQ(off.size(), 2u);
    // The times add up as 0 + 1 = 1 on, 1 + 1 = 2 off, 2 + 1 = 3 on and 3 + 0.5 = 3.5 off, so the
    // second prepare starts only when the first clip has ended.
    EXPECT_NEAR(on[0], 1.0f, kSlack);
    EXPECT_NEAR(off[0], 2.0f, kSlack);
    EXPECT_NEAR(on[1], 3.0f, kSlack);
    EXPECT_NEAR(off[1], 3.5f, kSlack);
    EXPECT_EQ(textures, (std::vector<std::string>{"video:wide", "video:square"}));
    EXPECT_TRUE(heardTrack);
    EXPECT_EQ(completions, 1);
    // Exact float equality works here because both values are copies of now taken in the same pass
    // of the loop.
    EXPECT_EQ(completedAt, off[1]) << "in the frame the picture goes";
    EXPECT_FALSE(root->activeSelf());
    EXPECT_EQ(fmv->videosPlayed, 2);
    // For the second clip 1000 * 480 / 640 = 750, which is taller than the 600 high screen: the
    // width decides and the height is not cut back.
    EXPECT_EQ(pictureRect->sizeDelta, glm::vec2(1000.0f, 750.0f));

    // Past the end of the list nothing plays.
    engine::ScopedLogCapture log;
    // With two clips played the counter stands at 2, one past the last index, and that is the
    // number the log line names.
    fmv->PlayNextVideo(-1);
    EXPECT_TRUE(log.Contains("no video 2 to play"));
    EXPECT_FALSE(root->activeSelf());
    // Two seconds of frames give a late second completion time to arrive before the count is
    // checked again.
    for (int i = 0; i < 120; ++i)
        Step();
    EXPECT_EQ(completions, 1);
}

TEST_F(FmvTest, SizeFittingWaitsForTheLayoutAndResetsWithoutAspect) {
    screenRect->sizeDelta = {0.0f, 0.0f};
    // Asked for once, while the width is still zero; the request has to stay pending over the
    // following frames, as nothing repeats it when the width arrives.
    fmv->UpdateVideoScreenSize(fmv->videosToPlay[0], false);
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_EQ(pictureRect->sizeDelta, glm::vec2(100.0f, 100.0f)) << "untouched until the layout has a width";
    screenRect->sizeDelta = {1000.0f, 600.0f};
    Step();
    EXPECT_EQ(pictureRect->sizeDelta, glm::vec2(1000.0f, 562.5f));

    fmv->preserveAspectRatio = false;
    fmv->PlayNextVideo(1);
    // Checked without a step in between, so the size is set within the PlayNextVideo call. With
    // the aspect kept, this clip would have been 750 high.
    EXPECT_EQ(pictureRect->sizeDelta, glm::vec2(1000.0f, 600.0f)) << "the screen's own size";
}

// The start flag is left at its default and the list is filled before the first step. No picture
// is assigned, so the sequence must also complete without one. A 1 s prepare and a 0.25 s clip fit
// well inside the 120 frames.
TEST_F(FmvTest, PlaysTheListOnStartWhenAsked) {
    auto* object = SceneObject::Create("AutoFMV");
    auto* autoRoot = SceneObject::Create("Root", object);
    auto* screen = object->AddComponent<UIScreen_FMV>();
    screen->MainRoot = Ref<SceneObject>(autoRoot);
    screen->videosToPlay = {engine::VideoClip::Make("one", 2, 2, 0.25f)};
    int done = 0;
    screen->onVideoSequenceComplete = [&] { ++done; };
    for (int i = 0; i < 120; ++i)
        Step();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(screen->videosPlayed, 1);
}

// A text with n separators gives n + 1 lines, empty ones included: two in a row leave a blank line
// between names, and an empty text is one blank line. A colon does not split.
TEST(CreditsSplit, EveryPieceBetweenSeparatorsIsALine) {
    using V = std::vector<std::string>;
    EXPECT_EQ(CreditsCanvasController::SplitCredits("Anna~~Ben"), (V{"Anna", "", "Ben"}));
    EXPECT_EQ(CreditsCanvasController::SplitCredits(""), (V{""}));
    EXPECT_EQ(CreditsCanvasController::SplitCredits("~"), (V{"", ""}));
    EXPECT_EQ(CreditsCanvasController::SplitCredits("Director: Anna"), (V{"Director: Anna"}));
}

TEST(Credits, LinesScrollInTurnAndTheCanvasFadesAwayAfterTheClosingLine) {
    // The asset root is shared by the whole program, so it is kept here and put back at the end
    // for the tests that follow.
    const std::string previousRoot = engine::Assets::root();
    engine::Assets::SetRoot(STORYBOOK_TEST_DATA);
    {
        // The inner block destroys the world before the old asset root returns, so the scene
        // spends its whole life with the test data.
        engine::World world;
        auto* canvas = SceneObject::Create("Credits");
        auto* parent = SceneObject::Create("Lines", canvas);
        auto* credits = canvas->AddComponent<CreditsCanvasController>();
        credits->creditCG = Ref<engine::CanvasGroup>(canvas->AddComponent<engine::CanvasGroup>());
        credits->StudioLogo = Ref<engine::CanvasGroup>(
            SceneObject::Create("Studio", canvas)->AddComponent<engine::CanvasGroup>());
        credits->LXLogo = Ref<engine::CanvasGroup>(
            SceneObject::Create("Publisher", canvas)->AddComponent<engine::CanvasGroup>());
        credits->creditParent = Ref<SceneObject>(parent);
        // Loads from the test data, so the root has to be switched before this line.
        credits->creditLineTemplate = engine::TemplateRef::Load("TestCreditLine");
        credits->creditData = "Anna~~Ben";
        ASSERT_TRUE(credits->creditLineTemplate);

        std::vector<float> created;
        float now = 0.0f, logoAt = -1.0f, goneAt = -1.0f;
        bool shown = false;
        // The last expected event is at about 45.75 s, so 50 s leaves room to see it.
        while (now < 50.0f) {
            world.Step(kFrame);
            now += kFrame;
            // A loop rather than a single check, so lines added in the same step each get an entry
            // and created[i] stays matched to child i.
            while (created.size() < parent->childCount())
                created.push_back(now);
            if (logoAt < 0 && credits->StudioLogo->alpha > 0.0f) logoAt = now;
            shown = shown || credits->creditCG->alpha >= 1.0f;
            // The canvas is also clear during the opening wait, so a zero alpha counts as gone
            // only after it has once been fully shown.
            if (shown && goneAt < 0 && credits->creditCG->alpha <= 0.0f) goneAt = now;
        }
        // 20 s wait, 3 s fade in, 2 s per logo, then a line every 1.5 s.
        ASSERT_EQ(created.size(), 4u);
        // The logo first rises above zero a frame after its fade begins at 20 + 3 = 23 s.
        EXPECT_NEAR(logoAt, 23.0f + kFrame, kSlack);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(created[i], 27.0f + 1.5f * static_cast<float>(i), kSlack) << "line " << i;
        // This is 31.5 s, the next 1.5 s slot after the lines at 27, 28.5 and 30 s, so the closing
        // line gets no extra pause.
        EXPECT_NEAR(created[3], 20.0f + 3.0f + 2.0f + 2.0f + 1.5f * 3.0f, kSlack) << "the closing line";
        // Works out as 31.5 + 11.25 + 3 = 45.75 s.
        EXPECT_NEAR(goneAt, created[3] + 11.25f + 3.0f, kSlack);

        std::vector<std::string> texts;
        for (std::size_t i = 0; i < parent->childCount(); ++i)
            texts.push_back(parent->child(i)->GetComponent<engine::TextLabel>()->text);
        // The blank piece between the two separators is a child of its own, which is why it also
        // takes up a 1.5 s slot above.
        EXPECT_EQ(texts,
                  (std::vector<std::string>{"Anna", "", "Ben", "<size=110%>Thank you for playing!</size>"}));
        // By the end the first line has come to rest 300 units up, while the closing line stops at
        // the parent's origin.
        EXPECT_EQ(parent->child(0)->transform().localPosition(), glm::vec3(0.0f, 300.0f, 0.0f));
        EXPECT_EQ(parent->child(3)->transform().localPosition(), glm::vec3(0.0f));
        EXPECT_EQ(parent->child(0)->GetComponent<engine::CanvasGroup>()->alpha, 1.0f);
    }
    engine::Assets::SetRoot(previousRoot);
}

} // namespace
