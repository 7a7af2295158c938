#pragma once
// The tween service: values animated over time, addressed by integer ids.
//
//   int id = Tween::Alpha(group, 1.0f, 0.3f).SetDelay(0.1f).SetEase(Ease::OutQuad).id();
//   Tween::Pause(id); Tween::Resume(id); Tween::Cancel(id);
//
// Timing: a tween started in a frame begins advancing in the next frame's tween step (step 6),
// adding that frame's scaled time (or unscaled time with SetIgnoreTimeScale). The delay runs
// first and leaves the value alone; the start value is read from the target when the delay is
// over. The last step applies the end value exactly, then raises the on-complete callback, once,
// inside the step. A tween whose target is destroyed ends silently (no callback); Cancel also
// ends it without the callback. A ping-pong tween runs to the end value and back forever.

#include "engine/core/Object.h"
#include "engine/math/AnimationCurve.h"
#include "engine/tween/Ease.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class CanvasGroup;
class Graphic;
class SceneObject;

enum class TweenProperty : std::uint8_t {
    Value,         // a float handed to a callback
    GroupAlpha,    // CanvasGroup::alpha
    ColorAlpha,    // Graphic::color.a
    RendererAlpha, // Graphic renderer alpha (what CrossFadeAlpha animates)
    Scale,         // Transform local scale
    ScaleX,
    ScaleY,
    MoveLocal, // Transform local position
    MoveLocalZ,
};

// A handle on a live tween; every setter does nothing once the tween has ended.
class TweenDescr {
public:
    TweenDescr() = default;
    explicit TweenDescr(int id) : id_(id) {}

    int id() const { return id_; }
    // The tween still exists (waiting, running or paused).
    bool alive() const;

    TweenDescr& SetDelay(float seconds);
    TweenDescr& SetEase(Ease ease);
    // The curve maps normalised time (0..1) to the eased fraction (0 = start value, 1 = end value).
    TweenDescr& SetEase(AnimationCurve curve);
    TweenDescr& SetLoopPingPong();
    TweenDescr& SetOnComplete(std::function<void()> callback);
    TweenDescr& SetIgnoreTimeScale(bool ignore = true);

    float delay() const;
    float duration() const;
    // Seconds counted so far, delay included.
    float elapsed() const;
    bool paused() const;
    TweenProperty property() const;

private:
    int id_ = 0;
};

class TweenSystem;

class Tween {
public:
    static TweenDescr Alpha(CanvasGroup* group, float to, float duration);
    static TweenDescr Alpha(Graphic* graphic, float to, float duration); // the colour's alpha
    static TweenDescr Scale(SceneObject* object, const glm::vec3& to, float duration);
    static TweenDescr ScaleX(SceneObject* object, float to, float duration);
    static TweenDescr ScaleY(SceneObject* object, float to, float duration);
    static TweenDescr MoveLocal(SceneObject* object, const glm::vec3& to, float duration);
    static TweenDescr MoveLocalZ(SceneObject* object, float to, float duration);
    static TweenDescr Value(float from, float to, float duration, std::function<void(float)> onUpdate);
    // Ends silently when owner is destroyed, so the callback never outlives what it touches.
    static TweenDescr Value(Object* owner, float from, float to, float duration,
                            std::function<void(float)> onUpdate);
    // The renderer alpha of a graphic (Graphic::CrossFadeAlpha).
    static TweenDescr RendererAlpha(Graphic* graphic, float to, float duration);

    static void Pause(int id);
    static void Resume(int id);
    static void Cancel(int id);
    // Cancels every tween on target (for a transform tween, the scene object).
    static void CancelAll(const Object* target);
    // True while the tween exists: in its delay, running or paused.
    static bool IsTweening(int id);
    static bool IsTweening(const Object* target);
    static std::optional<TweenDescr> Descr(int id);

    static TweenSystem& System();
};

class TweenSystem final : public WorldSystemBase {
};

} // namespace engine
