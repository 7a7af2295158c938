#pragma once
// The shows' tests: one page of the AR scene built in code, stepped in frames of 1 ms so that
// every wait of a show ends on an exact frame, and a timeline that stamps each log line (UI
// events included), sound-group entry, prop shown or hidden, and animator state with its frame.

#include "app/ar/AR_Booklet_Target.h"
#include "app/ar/CoverTracker.h"
#include "tests/app/ar/ArCoreTestSupport.h"

#include "engine/anim/Animator.h"
#include "engine/core/Input.h"
#include "engine/math/AnimationCurve.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Template.h"
#include "engine/ui/CanvasGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ShowTest : public ArSceneTest {
protected:
    static constexpr float kMs = 0.001f;

    void SetUp() override {
        ArSceneTest::SetUp();
        manager = MakeUIManager();
        blackOut = engine::SceneObject::Create("BlackOut")->AddComponent<engine::CanvasGroup>();
        blackOut->alpha = 0.0f;
        manager->BlackOutBackgroundCG = engine::Ref<engine::CanvasGroup>(blackOut);
        director = MakeDirector();
        camera = engine::SceneObject::Create("ARCamera");
        voice = WatchGroup(MakeSoundGroup("SelkaVOAudioSource"), "VO");
        fx = WatchGroup(MakeSoundGroup("AudioFX"), "FX");
        ambient = WatchGroup(MakeSoundGroup("AudioAmbient"), "Ambient");
        // The props' controller and templates live with these tests.
        engine::Assets::SetRoot(std::string(STORYBOOK_TEST_DATA) + "/ar/shows");
        controller = engine::AnimatorControllerRef::Load("ShowProps");
        ASSERT_TRUE(controller);
        Step(2); // the director finds the manager and AR mode begins
    }

    // A printed page: its tracker and its target component, with the smoke puff and a linear
    // scale-pop curve.
    AR_Booklet_Target* MakeTarget(AR_Target which, const std::string& page = "Page") {
        engine::SceneObject* object = engine::SceneObject::Create(page);
        auto* tracker = object->AddComponent<CoverTracker>();
        auto* target = object->AddComponent<AR_Booklet_Target>();
        target->curARScene = which;
        target->meshcheck = engine::Ref<CoverTracker>(tracker);
        target->SmokePuffPrefab = engine::TemplateRef::Load("ShowSmokePuff");
        target->ScalePopCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
        return target;
    }
    static void SetTracked(AR_Booklet_Target* target, bool tracked) { target->meshcheck->tracking = tracked; }

    // A prop, inactive until a show brings it on, watched under its name.
    engine::SceneObject* Prop(const std::string& name, engine::SceneObject* parent = nullptr,
                              bool active = false) {
        engine::SceneObject* object = engine::SceneObject::Create(name, parent);
        object->SetActive(active);
        props_.push_back({name, engine::Ref<engine::SceneObject>(object), active});
        return object;
    }
    engine::Animator* AnimatedProp(const std::string& name, bool active = false) {
        engine::SceneObject* object = Prop(name, nullptr, active);
        auto* animator = object->AddComponent<engine::Animator>();
        animator->controller = controller;
        animators_.push_back(
            {name, engine::Ref<engine::Animator>(animator), animator->GetCurrentStateName(0), ""});
        return animator;
    }
    // A sound group on a prop, watched as "NAME N".
    PlayAudioSoundGroupOnAnimCall* SoundsOn(engine::SceneObject* object) {
        return WatchGroup(MakeSoundGroup(object), object->name());
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            StepBy(kMs);
    }
    void StepBy(float seconds) {
        world->Step(seconds);
        ++frame;
        Record();
    }
    // A tap in the next frame; returns that frame.
    long Tap() {
        engine::Input::device().QueuePointer(true, {640.0f, 360.0f});
        Step();
        engine::Input::device().QueuePointer(false, {640.0f, 360.0f});
        return frame;
    }
    long Press() {
        engine::Input::device().QueuePointer(true, {640.0f, 360.0f});
        Step();
        return frame;
    }
    long Release() {
        engine::Input::device().QueuePointer(false, {640.0f, 360.0f});
        Step();
        return frame;
    }
    // Steps until `what` is stamped (or `limit` frames went by); returns its frame or -1.
    long StepUntil(const std::string& what, int limit) {
        const long from = frame + 1;
        for (int i = 0; i < limit; ++i) {
            Step();
            if (long at = At(what, from); at >= 0) return at;
        }
        return -1;
    }

    static std::string Event(const std::string& name) { return kEvent + name; }
    // The first frame at or after `from` that stamped `what`, or -1.
    long At(const std::string& what, long from = 0) const {
        for (const Stamp& s : timeline)
            if (s.frame >= from && s.what == what) return s.frame;
        return -1;
    }
    bool HasAt(long at, const std::string& what) const {
        for (const Stamp& s : timeline)
            if (s.frame == at && s.what == what) return true;
        return false;
    }
    int Count(const std::string& what, long from = 0) const {
        int n = 0;
        for (const Stamp& s : timeline)
            n += s.frame >= from && s.what == what ? 1 : 0;
        return n;
    }
    // The state an animator is in, or blending into.
    static std::string Heading(const engine::Animator* animator) {
        return animator->IsInTransition(0) ? animator->GetNextStateName(0) : animator->GetCurrentStateName(0);
    }
    int CountNamed(const std::string& name) const {
        int n = 0;
        world->ForEachScene([&](engine::Scene& scene) {
            for (const auto& root : scene.roots())
                n += root->name() == name && !root->destroyRequested() ? 1 : 0;
        });
        return n;
    }

    // Checks that each step of a show is stamped at its frame, counted from `start`.
    struct Expected {
        long offset;
        std::string what;
    };
    void ExpectSteps(long start, const std::vector<Expected>& steps) const {
        for (const Expected& step : steps)
            EXPECT_TRUE(HasAt(start + step.offset, step.what))
                << step.what << " expected at +" << step.offset << ", first seen at +"
                << (At(step.what, start) < 0 ? -1 : At(step.what, start) - start);
    }

    struct Stamp {
        long frame;
        std::string what;
    };
    std::vector<Stamp> timeline;
    long frame = 0;

    UIScreen_Manager* manager = nullptr;
    engine::CanvasGroup* blackOut = nullptr;
    ARSceneDirector* director = nullptr;
    engine::SceneObject* camera = nullptr;
    PlayAudioSoundGroupOnAnimCall* voice = nullptr;
    PlayAudioSoundGroupOnAnimCall* fx = nullptr;
    PlayAudioSoundGroupOnAnimCall* ambient = nullptr;
    engine::AnimatorControllerRef controller;

private:
    struct WatchedGroup {
        std::string label;
        engine::Ref<PlayAudioSoundGroupOnAnimCall> group;
        int entry = -1;
        float time = 0.0f;
    };
    struct WatchedProp {
        std::string label;
        engine::Ref<engine::SceneObject> object;
        bool active;
    };
    struct WatchedAnimator {
        std::string label;
        engine::Ref<engine::Animator> animator;
        std::string state, next;
    };

    PlayAudioSoundGroupOnAnimCall* WatchGroup(PlayAudioSoundGroupOnAnimCall* group,
                                              const std::string& label) {
        groups_.push_back({label, engine::Ref<PlayAudioSoundGroupOnAnimCall>(group)});
        return group;
    }

    void Stamp_(std::string what) { timeline.push_back({frame, std::move(what)}); }

    void Record() {
        const auto& lines = log.sink().lines();
        for (; seenLog_ < lines.size(); ++seenLog_)
            Stamp_(lines[seenLog_].text);
        for (WatchedGroup& g : groups_) {
            if (!g.group) continue;
            const int entry = PlayingEntry(g.group.get());
            const float time = entry >= 0 ? g.group->GetAudioChannel()->time() : 0.0f;
            // A new entry, or the same one started again.
            if (entry >= 0 && (entry != g.entry || time < g.time))
                Stamp_(g.label + " " + std::to_string(entry));
            g.entry = entry;
            g.time = time;
        }
        for (WatchedProp& p : props_) {
            if (!p.object || p.object->activeSelf() == p.active) continue;
            p.active = p.object->activeSelf();
            Stamp_(p.label + (p.active ? " shown" : " hidden"));
        }
        for (WatchedAnimator& a : animators_) {
            if (!a.animator) continue;
            const std::string state = a.animator->GetCurrentStateName(0);
            const std::string next = a.animator->GetNextStateName(0);
            if (state != a.state && state != a.next) Stamp_(a.label + " plays " + state);
            if (!next.empty() && next != a.next) Stamp_(a.label + " fades to " + next);
            a.state = state;
            a.next = next;
        }
    }

    std::size_t seenLog_ = 0;
    std::vector<WatchedGroup> groups_;
    std::vector<WatchedProp> props_;
    std::vector<WatchedAnimator> animators_;
};
