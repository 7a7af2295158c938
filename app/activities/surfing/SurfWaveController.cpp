#include "app/activities/surfing/SurfWaveController.h"

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/fx/WaveSurface.h"
#include "engine/scene/Registry.h"

#include <algorithm>

namespace {

void SetWavePartActive(const engine::Ref<engine::SceneObject>& object, bool active) {
    // An unset part is skipped, so a segment can do without some of its effects.
    if (object) object->SetActive(active);
}

} // namespace

void SurfWaveController::InitWave(float startDelay, float scaleAdj, float playSpeed, bool isFirst,
                                  bool isLast) {
    // Stays hidden until StartAfterDelay switches it on again.
    SetWavePartActive(MainObjectRoot, false);
    if (MainObjectRoot && WaveGeoRoot) {
        const glm::vec3 geo = WaveGeoRoot->transform().localScale();
        // The root's scale is derived from the geometry's, with z left unadjusted: a geometry
        // scale of (2, 3, 4) and a scaleAdj of 1.5 give (3, 4.5, 4).
        MainObjectRoot->transform().SetLocalScale(glm::vec3(geo.x * scaleAdj, geo.y * scaleAdj, geo.z));
    }
    StartWave(startDelay, playSpeed);
    // The ends of the row keep only the main light.
    if (isFirst || isLast) SetWavePartActive(lightParticlesOverrrideRoot, false);
}

void SurfWaveController::StartWave(float startDelay, float speed) {
    // Cancels a start that is still waiting, so only the latest delay and speed take effect.
    StopSequence(startWaveCo);
    startWaveCo = StartSequence(StartAfterDelay(startDelay, speed));
}

engine::Sequence SurfWaveController::StartAfterDelay(float startDelay, float speed) {
    co_await engine::Wait(startDelay);
    ShapeWaveOnMarks(speed);
    SetWavePartActive(MainObjectRoot, true);
    playSpeed_ = speed;
    if (anim) {
        anim->speed = speed;
        anim->Play("CrushEdited80Second");
    }
    StopSequence(trackWaveCo);
    trackWaveCo = StartSequence(TrackWave(speed));
}

void SurfWaveController::ShapeWaveOnMarks(float speed) {
    if (!MainObjectRoot) return;
    // The drawn wave stands by the edge's mark, breaks at the crush and is down when the geometry
    // goes, on the same clock as the effects; a speed past 2 counts as 2 (all at once).
    const float m = std::max(0.0f, 2.0f - speed);
    for (engine::WaveSurface* surface : MainObjectRoot->GetComponentsInChildren<engine::WaveSurface>(true)) {
        surface->riseSeconds = kEdgeMark * m;
        surface->crashAt = kCrushMark * m;
        surface->crashSeconds = (kCrashedMark - kCrushMark) * m;
    }
}

engine::Sequence SurfWaveController::TrackWave(float speed) {
    // Faster segments reach their marks sooner, in proportion to 2 - speed.
    const float m = 2.0f - speed;
    struct Mark {
        float at;
        bool done;
    };
    // At speed 1.2, m is 0.8, so the mist comes at 9.6 s instead of 12 s and the end at 96 s
    // instead of 120 s. At speed 2 or above no mark lies beyond zero, and all of them pass as soon
    // as any time has been counted.
    std::array<Mark, 7> marks{{{kEdgeRisingMark * m, false},
                               {kEdgeMark * m, false},
                               {kMistMark * m, false},
                               {kLightMark * m, false},
                               {kCrushMark * m, false},
                               {kCrashedMark * m, false},
                               {kEndMark * m, false}}};
    trackedTime_ = 0.0f;
    while (true) {
        co_await engine::NextFrame();
        trackedTime_ += engine::Time::deltaTime();
        for (std::size_t i = 0; i < marks.size(); ++i) {
            // A mark fires once, on the first frame whose time is past it. One long frame can pass
            // several marks, which are then handled in ascending order.
            if (marks[i].done || trackedTime_ <= marks[i].at) continue;
            marks[i].done = true;
            // The case numbers are positions in marks, so the array and this switch must be
            // reordered together.
            switch (i) {
            case 0:
                SetWavePartActive(edgeRisingParticlesRoot, true);
                break;
            case 1:
                SetWavePartActive(edgeParticlesRoot, true);
                break;
            case 2:
                for (const auto& mist : mistRoots)
                    SetWavePartActive(mist, true);
                break;
            case 3:
                SetWavePartActive(lightParticlesMainRoot, true);
                break;
            case 4:
                SetWavePartActive(crushParticlesRoot, true);
                break;
            case 5:
                // Only the geometry object goes here; the main root follows 30 * m seconds later,
                // which is 30 s at speed 1.
                SetWavePartActive(WaveGeoRoot, false);
                break; // the wave has crashed
            case 6:
                SetWavePartActive(MainObjectRoot, false);
                // The last mark is the loop's only way out, apart from the sequence being stopped
                // from outside.
                co_return;
            }
        }
    }
}

REGISTER_TYPE(SurfWaveController) {
    using C = SurfWaveController;
    type.Field("anim", &C::anim);
    type.Field("MainObjectRoot", &C::MainObjectRoot);
    type.Field("crushParticlesRoot", &C::crushParticlesRoot);
    type.Field("edgeRisingParticlesRoot", &C::edgeRisingParticlesRoot);
    type.Field("edgeParticlesRoot", &C::edgeParticlesRoot);
    type.Field("mistRoots", &C::mistRoots);
    type.Field("lightParticlesMainRoot", &C::lightParticlesMainRoot);
    type.Field("lightParticlesOverrrideRoot", &C::lightParticlesOverrrideRoot);
    type.Field("WaveGeoRoot", &C::WaveGeoRoot);
    type.Property("startWaveCo", [](const C& c) { return c.startWaveCo.running(); });
    type.Property("trackWaveCo", [](const C& c) { return c.trackWaveCo.running(); });
    type.Property("trackedTime", [](const C& c) { return c.trackedTime(); });
    type.Property("playSpeed", [](const C& c) { return c.playSpeed(); });
    type.Operation("InitWave", &C::InitWave);
}
