#pragma once
// The tween service: values animated over time, addressed by integer ids.
//
//   int id = Tween::Alpha(group, 1.0f, 0.3f).SetDelay(0.1f).SetEase(Ease::OutQuad).id();
//   Tween::Pause(id); Tween::Resume(id); Tween::Cancel(id);
//
// Timing: a tween started in a frame begins advancing in the next frame's tween step (step 6),
// adding that frame's scaled time (or unscaled time with SetIgnoreTimeScale). The delay runs
// first and leaves the value alone; the start value is read from the target when the tween first
// advances past its delay, and time left over from the delay counts towards the tween. A tween
// ends in the first step whose time reaches its duration (within 10 µs, like sequence waits):
// that step applies the eased value at t = 1 (the end value for every named ease; for a curve,
// what the curve gives at 1), then raises the on-complete callback, once, inside the step.
// A tween whose target is destroyed (from the step after Destroy was called on it or on its
// object) ends silently, without the callback; Cancel also ends it without the callback. A
// ping-pong tween runs to the end value and back forever and never completes.
// Ids count up from 1; 0 is never a tween.

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/math/AnimationCurve.h"
#include "engine/tween/Ease.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class CanvasGroup;
class Graphic;
class RectTransform;
class SceneObject;

enum class TweenProperty : std::uint8_t {
    Value,         // a float handed to a callback
    GroupAlpha,    // CanvasGroup::alpha
    ColorAlpha,    // Graphic::color.a
    RendererAlpha, // Graphic::rendererAlpha (what CrossFadeAlpha animates)
    Scale,         // Transform local scale
    ScaleX,
    ScaleY,
    MoveLocal, // Transform local position
    MoveLocalZ,
    AnchoredX, // RectTransform anchored position, X only
};

// A handle on a live tween; every setter does nothing once the tween has ended, and the
// getters then read 0 / false.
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
    TweenDescr& SetEase(const AnimationCurve& curve);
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

// A null target starts nothing and returns an empty descriptor (id 0).
class Tween {
public:
    static TweenDescr Alpha(CanvasGroup* group, float to, float duration);
    static TweenDescr Alpha(Graphic* graphic, float to, float duration); // the colour's alpha
    // The renderer alpha of a graphic (Graphic::CrossFadeAlpha).
    static TweenDescr RendererAlpha(Graphic* graphic, float to, float duration);
    static TweenDescr Scale(SceneObject* object, const glm::vec3& to, float duration);
    static TweenDescr ScaleX(SceneObject* object, float to, float duration);
    static TweenDescr ScaleY(SceneObject* object, float to, float duration);
    static TweenDescr MoveLocal(SceneObject* object, const glm::vec3& to, float duration);
    static TweenDescr MoveLocalZ(SceneObject* object, float to, float duration);
    static TweenDescr MoveAnchoredX(RectTransform* rect, float to, float duration);
    static TweenDescr Value(float from, float to, float duration, std::function<void(float)> onUpdate);
    // Ends silently when owner is destroyed, so the callback never outlives what it touches.
    static TweenDescr Value(Object* owner, float from, float to, float duration,
                            std::function<void(float)> onUpdate);

    // Pausing stops the clock, delay included; a paused tween stays alive until resumed,
    // cancelled or its target is destroyed.
    static void Pause(int id);
    static void Resume(int id);
    static void Cancel(int id);
    // Cancels every tween on target (for a transform tween, the scene object).
    static void CancelAll(const Object* target);
    // True while the tween exists: in its delay, running or paused.
    static bool IsTweening(int id);
    static bool IsTweening(const Object* target);
    // The tween with this id; nothing once it has ended.
    static std::optional<TweenDescr> Descr(int id);

    static TweenSystem& System();
};

class TweenSystem final : public WorldSystem {
public:
    // Starts a tween; `to` holds the end value (x alone for the one-number properties).
    TweenDescr Start(TweenProperty property, Object* target, const glm::vec3& to, float duration);
    TweenDescr StartValue(Object* owner, float from, float to, float duration,
                          std::function<void(float)> onUpdate);

    void OnTweenStep() override;

    // Tweens alive now (waiting, running or paused).
    std::size_t liveCount() const;

private:
    friend class TweenDescr;
    friend class Tween;

    struct Record {
        int id = 0;
        TweenProperty property = TweenProperty::Value;
        Ease ease = Ease::Linear;
        bool hasTarget = false;
        bool pingPong = false;
        bool paused = false;
        bool realtime = false;
        bool started = false;
        bool ended = false;
        std::uint64_t createdFrame = 0;
        std::shared_ptr<Anchor> target;
        glm::vec3 from{0.0f};
        glm::vec3 to{0.0f};
        float duration = 0.0f;
        float delay = 0.0f;
        double elapsed = 0.0;
        std::unique_ptr<AnimationCurve> curve;
        std::function<void(float)> onUpdate;
        std::function<void()> onComplete;
    };

    Record& Add(Record record);
    void End(Record& record) {
        record.ended = true;
        anyEnded_ = true;
    }
    Record* Find(int id);
    int NextId();
    // Advances one tween; false when it ended in this step.
    bool Advance(Record& record, float deltaTime, float unscaledDeltaTime);
    void Merge();

    std::vector<Record> tweens_;  // sorted by id
    std::vector<Record> pending_; // started during the step, merged in after it
    bool stepping_ = false;
    bool anyEnded_ = false; // records to drop at the next merge
    int lastId_ = 0;
};

} // namespace engine
