/*
 * Builds a row of wave segments when CreateWave is called, or when the TEST flag is set and Update
 * picks it up. CreateWave empties the controller list, puts a new holder under this object and
 * instantiates the segments into it. Each segment is parented and placed before its controller
 * gets the delay, scale and speed that SegmentAt reads off the curves. The controllers started
 * this way are kept in waveSegs in row order.
 */
#include "app/activities/surfing/WaveGenerator.h"

#include "app/activities/common/ActivityParts.h"
#include "app/activities/surfing/SurfWaveController.h"

#include "engine/core/Log.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

#include <string>

namespace {

// Along a (minimum, maximum) range by a curve's value, the value held to 0..1.
float AlongRange(const glm::vec2& range, const engine::AnimationCurve& curve, float u) {
    // For a range of (2, 6), a curve value of 0.25 gives 3.
    return engine::math::Lerp(range.x, range.y, curve.Evaluate(u));
}

} // namespace

void WaveGenerator::Update() {
    if (TEST) {
        // Cleared before building, so one setting of the flag builds one wave and not one a frame.
        TEST = false;
        CreateWave(numSegments);
    }
}

WaveGenerator::Segment WaveGenerator::SegmentAt(int i, int n) const {
    // Counting from i + 1 makes the last segment land exactly on 1: with n = 4 the curves are read
    // at 0.25, 0.5, 0.75 and 1, and not at 0. The division needs n above zero, which CreateWave
    // checks before it gets here.
    const float u = static_cast<float>(i + 1) / static_cast<float>(n);
    // Two segments at each end carry the marks: of five, 0 and 1 are first, 3 and 4 are last. In a
    // row of three the middle one is both.
    return {AlongRange(startDelayRange, startDelayCurve, u), AlongRange(scaleRange, scaleCurve, u),
            AlongRange(playSpeedRange, playSpeedCurve, u), i == 0 || i == 1, i == n - 1 || i == n - 2};
}

void WaveGenerator::CreateWave(int segments) {
    waveSegs.clear();
    if (!activity::Expect(*this, static_cast<bool>(WaveHolderTemplate),
                          "WaveHolderTemplate is not set; no wave"))
        return;
    // These two reports do not stop the build; the return for an empty wave comes after the holder
    // is made.
    if (segments <= 0)
        activity::Expect(*this, false,
                         "a wave of " + std::to_string(segments) + " segments builds only its empty holder");
    else if (segments == 1)
        activity::Expect(*this, false, "a wave of 1 segment: the one segment is both first and last");

    engine::SceneObject* holder = engine::Instantiate(WaveHolderTemplate);
    if (!holder) return;
    holder->SetParent(&sceneObject(), true);
    holder->transform().SetLocalPosition(glm::vec3(0.0f));
    waveHolder_ = engine::Ref<engine::SceneObject>(holder);
    if (segments <= 0) return;
    if (!activity::Expect(*this, static_cast<bool>(SurfWaveTemplate),
                          "SurfWaveTemplate is not set; the wave is empty"))
        return;

    bool warnedNoController = false;
    for (int i = 0; i < segments; ++i) {
        engine::SceneObject* segment = engine::Instantiate(SurfWaveTemplate);
        if (!segment) return;
        holder->SetActive(true);
        // Numbered along the row, so each segment can be told apart in the scene.
        segment->SetName(segment->name() + (i < 10 ? "_0" : "_") + std::to_string(i));
        segment->SetParent(holder, true);
        // Set after parenting, so the place counts from the holder: segment 3 sits at z = 7.2.
        segment->transform().SetLocalPosition(glm::vec3(0.0f, 0.0f, kSegmentSpacing * static_cast<float>(i)));
        SurfWaveController* wave = segment->GetComponent<SurfWaveController>();
        if (!wave) {
            if (!warnedNoController)
                activity::Expect(*this, false,
                                 "SurfWaveTemplate has no SurfWaveController; its segments stay still");
            warnedNoController = true;
            // The segment stays in the row but gets no entry in waveSegs, so that list holds no
            // null controllers.
            continue;
        }
        waveSegs.emplace_back(wave);
        const Segment s = SegmentAt(i, segments);
        wave->InitWave(s.startDelay, s.scale, s.playSpeed, s.isFirst, s.isLast);
    }
}

REGISTER_TYPE(WaveGenerator) {
    using W = WaveGenerator;
    type.Field("WaveHolderTemplate", &W::WaveHolderTemplate);
    type.Field("SurfWaveTemplate", &W::SurfWaveTemplate);
    type.Field("numSegments", &W::numSegments);
    type.Field("startDelayRange", &W::startDelayRange);
    type.Field("scaleRange", &W::scaleRange);
    type.Field("playSpeedRange", &W::playSpeedRange);
    type.Field("startDelayCurve", &W::startDelayCurve);
    type.Field("scaleCurve", &W::scaleCurve);
    type.Field("playSpeedCurve", &W::playSpeedCurve);
    type.Field("waveSegs", &W::waveSegs);
    type.Field("TEST", &W::TEST);
    type.Property("waveSegCount", [](const W& w) { return static_cast<int>(w.waveSegs.size()); });
    type.Operation("CreateWave", &W::CreateWave);
}
