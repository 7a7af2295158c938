#include "engine/xr/GazeHighlight.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/fx/MeshFilter.h"
#include "engine/fx/Renderer.h"
#include "engine/scene/Registry.h"
#include "engine/xr/Camera.h"
#include "engine/xr/GazePointer.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// How fast the light comes and goes, per second of unscaled time: a glance does not flicker.
constexpr float kLightRate = 5.0f;
// Near the target but not on it, the light stops short of full.
constexpr float kNearLevel = 0.7f;
constexpr float kRingThickness = 0.01f;
constexpr float kHaloBehind = 0.9f; // world units behind the target's middle
const Vector3 kBusyTone{0.55f, 0.55f, 0.58f};
// A beckoning halo swells and fades this often (unscaled), never quite out.
constexpr float kBeckonSeconds = 0.8f;
constexpr float kBeckonLeast = 0.3f;

bool OnOrUnder(const SceneObject* hit, const SceneObject& object) {
    for (const SceneObject* at = hit; at; at = at->parent())
        if (at == &object) return true;
    return false;
}

} // namespace

bool GazeHighlight::busy() const {
    if (waiting) return true;
    if (!busyWhileHolding) return false;
    for (std::size_t i = 0; i < busyWhileHolding->childCount(); ++i)
        if (busyWhileHolding->child(i)->activeSelf()) return true;
    return false;
}

void GazeHighlight::Beckon(float seconds) {
    beckonUntil_ = Time::unscaledTime() + std::max(seconds, 0.0f);
}

bool GazeHighlight::beckoning() const {
    return Time::unscaledTime() < beckonUntil_;
}

void GazeHighlight::Start() {
    for (Renderer* renderer : sceneObject().GetComponentsInChildren<Renderer>(true)) {
        Painted painted{Ref<Renderer>(renderer), {}};
        for (std::size_t i = 0; i < renderer->materialCount(); ++i)
            painted.original.push_back(renderer->material(i).color);
        painted_.push_back(std::move(painted));
    }
    MakeRing();
    Paint(false);
}

void GazeHighlight::PlaceHalo(SceneObject& halo) const {
    // A disc behind the target, face on to the eye: the target hides its middle and its rim
    // glows round the target's outline.
    const Camera* camera = Camera::main();
    if (!camera) return;
    const Vector3 centre = GazePointer::AimPoint(sceneObject());
    Vector3 away = centre - camera->transform().position();
    away.y = 0.0f;
    if (!(glm::length(away) > 0.0f)) return;
    away = glm::normalize(away);
    halo.transform().SetPosition(centre + away * kHaloBehind);
    halo.transform().SetRotation(math::FromToRotation(math::Up, -away));
}

void GazeHighlight::MakeRing() {
    if (!(ringRadius > 0.0f)) return;
    SceneObject* ring = SceneObject::Create("GazeLight", &sceneObject());
    const Vector3 parentScale = sceneObject().transform().lossyScale();
    auto across = [](float world, float scale) { return scale != 0.0f ? world / std::abs(scale) : world; };
    ringScale_ = {across(ringRadius * 2.0f, parentScale.x), across(kRingThickness, parentScale.y),
                  across(ringRadius * 2.0f, parentScale.z)};
    ring->transform().SetLocalScale(ringScale_);
    ring->AddComponent<MeshFilter>()->mesh = MeshShape::Cylinder;
    auto* renderer = ring->AddComponent<MeshRenderer>();
    renderer->material().unlit = true;
    renderer->material().color = color;
    ring->SetActive(false);
    ring_ = Ref<SceneObject>(ring);
}

float GazeHighlight::Wanted() {
    gazedAt_ = false;
    const GazePointer* pointer = GazePointer::current();
    if (pointer && OnOrUnder(pointer->target(), sceneObject())) {
        gazedAt_ = true;
        return 1.0f;
    }
    const Camera* camera = Camera::main();
    if (!camera || !(nearDegrees > 0.0f)) return 0.0f;
    const Vector3 toTarget = GazePointer::AimPoint(sceneObject()) - camera->transform().position();
    const float length = glm::length(toTarget);
    if (!(length > 0.0f)) return 0.0f;
    const float cosine = std::clamp(glm::dot(camera->transform().forward(), toTarget / length), -1.0f, 1.0f);
    const float degrees = std::acos(cosine) * math::Rad2Deg;
    return kNearLevel * std::clamp(1.0f - degrees / nearDegrees, 0.0f, 1.0f);
}

void GazeHighlight::LateUpdate() {
    const float wanted = Wanted();
    const float step = kLightRate * Time::unscaledDeltaTime();
    nearness_ = wanted > nearness_ ? std::min(wanted, nearness_ + step) : std::max(wanted, nearness_ - step);
    const bool isBusy = busy();
    level_ = isBusy ? 0.0f : nearness_;
    const float wasBeckon = beckon_;
    beckon_ = 0.0f;
    if (beckoning() && !isBusy) {
        const float phase = std::fmod(Time::unscaledTime() / kBeckonSeconds, 1.0f);
        beckon_ = kBeckonLeast + (1.0f - kBeckonLeast) * 0.5f * (1.0f - std::cos(2.0f * math::Pi * phase));
    }
    if (nearness_ != shownNearness_ || isBusy != shownBusy_ || beckon_ != wasBeckon) Paint(isBusy);
}

void GazeHighlight::OnDisable() {
    level_ = nearness_ = beckon_ = 0.0f;
    beckonUntil_ = 0.0f;
    gazedAt_ = false;
    Paint(false);
}

void GazeHighlight::Paint(bool isBusy) {
    shownNearness_ = nearness_;
    shownBusy_ = isBusy;
    const float mix = std::clamp(strength, 0.0f, 1.0f) * std::max(level_, kNearLevel * beckon_);
    for (const Painted& painted : painted_) {
        Renderer* renderer = painted.renderer.get();
        if (!renderer) continue;
        for (std::size_t i = 0; i < painted.original.size() && i < renderer->materialCount(); ++i) {
            const Color& from = painted.original[i];
            renderer->material(i).color = Color(glm::mix(Vector3(from), Vector3(color), mix), from.a);
        }
    }
    if (SceneObject* ring = ring_.get()) {
        // The halo follows the gaze, busy or not: warm when the target can act, grey when it
        // cannot. It grows and brightens as the gaze comes on.
        const float shown = std::max(nearness_, beckon_);
        ring->SetActive(shown > 0.0f);
        const float size = 0.6f + 0.4f * shown;
        ring->transform().SetLocalScale(ringScale_ * Vector3(size, 1.0f, size));
        PlaceHalo(*ring);
        const Vector3 tone = isBusy ? kBusyTone : Vector3(color);
        if (auto* renderer = ring->GetComponent<MeshRenderer>())
            renderer->material().color = Color(tone * (0.75f + 0.25f * shown), 1.0f);
    }
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::GazeHighlight, "GazeHighlight") {
    using engine::GazeHighlight;
    type.Field("color", &GazeHighlight::color);
    type.Field("strength", &GazeHighlight::strength);
    type.Field("nearDegrees", &GazeHighlight::nearDegrees);
    type.Field("ringRadius", &GazeHighlight::ringRadius);
    type.Field("busyWhileHolding", &GazeHighlight::busyWhileHolding);
    type.Field("waiting", &GazeHighlight::waiting);
    type.Property("level", [](const GazeHighlight& h) { return h.level(); });
    type.Property("gazedAt", [](const GazeHighlight& h) { return h.gazedAt(); });
    type.Property("busy", [](const GazeHighlight& h) { return h.busy(); });
    type.Property("nearness", [](const GazeHighlight& h) { return h.nearness(); });
    type.Property("beckoning", [](const GazeHighlight& h) { return h.beckoning(); });
    type.Operation("Beckon", &GazeHighlight::Beckon);
}
