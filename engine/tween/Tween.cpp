/*
 * Runs timed changes of alphas, scales, positions and plain values. Tween's functions turn a
 * request into a Record and return a TweenDescr holding only its id, so every later call looks the
 * record up again and does nothing once it has ended. OnTweenStep advances the records once per
 * step: Advance works out the time fraction, eases it and writes it through ApplyValue or the
 * update callback. Tweens started meanwhile wait in pending_, and Merge removes ended records and
 * takes in the waiting ones afterwards, keeping tweens_ sorted by id for Find.
 */
#include "engine/tween/Tween.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace engine {
namespace {

// The same tolerance as sequence waits: float frame times must add up to round durations.
constexpr double kEndEpsilon = 1e-5;

// The cast is unchecked. It rests on the property matching the target's type, which the typed
// functions of Tween ensure by passing the two together.
template <class T>
T* As(Object* object) {
    return static_cast<T*>(object);
}

// Single values are spread over all three components, while scale and position come back whole.
// ApplyValue must therefore read the start from the right axis.
glm::vec3 ReadValue(TweenProperty property, Object* target) {
    switch (property) {
    case TweenProperty::Value:
        return glm::vec3(0.0f);
    case TweenProperty::GroupAlpha:
        return glm::vec3(As<CanvasGroup>(target)->alpha);
    case TweenProperty::ColorAlpha:
        return glm::vec3(As<Graphic>(target)->color.a);
    case TweenProperty::RendererAlpha:
        return glm::vec3(As<Graphic>(target)->rendererAlpha);
    case TweenProperty::Scale:
    case TweenProperty::ScaleX:
    case TweenProperty::ScaleY:
        return As<SceneObject>(target)->transform().localScale();
    case TweenProperty::MoveLocal:
    case TweenProperty::MoveLocalZ:
        return As<SceneObject>(target)->transform().localPosition();
    case TweenProperty::AnchoredX:
        return glm::vec3(As<RectTransform>(target)->anchoredPosition(), 0.0f);
    }
    return glm::vec3(0.0f);
}

// The fraction may leave 0..1 with an overshooting ease. Alphas are clamped after blending, while
// scales and positions are allowed past their end value.
void ApplyValue(TweenProperty property, Object* target, const glm::vec3& from, const glm::vec3& to, float f) {
    auto lerp = [f](float a, float b) { return std::lerp(a, b, f); };
    switch (property) {
    case TweenProperty::Value:
        return;
    case TweenProperty::GroupAlpha:
        As<CanvasGroup>(target)->alpha = std::clamp(lerp(from.x, to.x), 0.0f, 1.0f);
        return;
    case TweenProperty::ColorAlpha:
        As<Graphic>(target)->color.a = std::clamp(lerp(from.x, to.x), 0.0f, 1.0f);
        return;
    case TweenProperty::RendererAlpha:
        As<Graphic>(target)->rendererAlpha = std::clamp(lerp(from.x, to.x), 0.0f, 1.0f);
        return;
    case TweenProperty::Scale: {
        Transform& t = As<SceneObject>(target)->transform();
        t.SetLocalScale({lerp(from.x, to.x), lerp(from.y, to.y), lerp(from.z, to.z)});
        return;
    }
    case TweenProperty::ScaleX: {
        Transform& t = As<SceneObject>(target)->transform();
        // The current scale is read afresh and only x replaced, so ScaleX and ScaleY tweens can
        // run on one object together without undoing each other.
        glm::vec3 s = t.localScale();
        s.x = lerp(from.x, to.x);
        t.SetLocalScale(s);
        return;
    }
    case TweenProperty::ScaleY: {
        Transform& t = As<SceneObject>(target)->transform();
        glm::vec3 s = t.localScale();
        // The start is a full scale, so its y is used; the end is one number spread over the
        // vector, so its x will do. From scale (1, 2, 1) to 4 at half way, y becomes 3.
        s.y = lerp(from.y, to.x);
        t.SetLocalScale(s);
        return;
    }
    case TweenProperty::MoveLocal: {
        Transform& t = As<SceneObject>(target)->transform();
        t.SetLocalPosition({lerp(from.x, to.x), lerp(from.y, to.y), lerp(from.z, to.z)});
        return;
    }
    case TweenProperty::MoveLocalZ: {
        Transform& t = As<SceneObject>(target)->transform();
        glm::vec3 p = t.localPosition();
        p.z = lerp(from.z, to.x);
        t.SetLocalPosition(p);
        return;
    }
    case TweenProperty::AnchoredX: {
        RectTransform* rect = As<RectTransform>(target);
        glm::vec2 p = rect->anchoredPosition();
        p.x = lerp(from.x, to.x);
        rect->SetAnchoredPosition(p);
        return;
    }
    }
}

// Lists the properties whose target is a component, which Gone may cast statically. The scale and
// move properties target a scene object.
bool TargetsComponent(TweenProperty property) {
    switch (property) {
    case TweenProperty::GroupAlpha:
    case TweenProperty::ColorAlpha:
    case TweenProperty::RendererAlpha:
    case TweenProperty::AnchoredX:
        return true;
    default:
        return false;
    }
}

// Gone, or on its way out at the end of this frame: either way nothing more is written to it.
bool Gone(TweenProperty property, Object* target) {
    // This covers the target itself. A component also depends on its scene object, whose own
    // destroy request is tested below.
    if (!target || target->destroyRequested()) return true;
    const Component* component = nullptr;
    if (TargetsComponent(property))
        component = static_cast<const Component*>(target);
    else if (property == TweenProperty::Value)
        component = dynamic_cast<const Component*>(target);
    return component && component->sceneObject().destroyRequested();
}

} // namespace

// ---- TweenDescr

bool TweenDescr::alive() const {
    // Asks for a world first, so a handle kept after the world has gone can still be queried.
    return World::HasCurrent() && Tween::System().Find(id_) != nullptr;
}

TweenDescr& TweenDescr::SetDelay(float seconds) {
    // Negative, infinite and NaN delays all become 0.
    if (auto* r = Tween::System().Find(id_))
        r->delay = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    return *this;
}

TweenDescr& TweenDescr::SetEase(Ease ease) {
    if (auto* r = Tween::System().Find(id_)) {
        r->ease = ease;
        // Advance prefers a curve over the named ease, so a curve set earlier must go for this
        // ease to take effect.
        r->curve.reset();
    }
    return *this;
}

TweenDescr& TweenDescr::SetEase(const AnimationCurve& curve) {
    // The record keeps its own copy, so the caller's curve need not outlive the call.
    if (auto* r = Tween::System().Find(id_)) r->curve = std::make_unique<AnimationCurve>(curve);
    return *this;
}

TweenDescr& TweenDescr::SetLoopPingPong() {
    // A ping-pong tween never finishes by itself, so its completion callback does not run; it
    // lasts until it is cancelled or its target goes.
    if (auto* r = Tween::System().Find(id_)) r->pingPong = true;
    return *this;
}

TweenDescr& TweenDescr::SetOnComplete(std::function<void()> callback) {
    if (auto* r = Tween::System().Find(id_)) r->onComplete = std::move(callback);
    return *this;
}

TweenDescr& TweenDescr::SetIgnoreTimeScale(bool ignore) {
    if (auto* r = Tween::System().Find(id_)) r->realtime = ignore;
    return *this;
}

float TweenDescr::delay() const {
    auto* r = Tween::System().Find(id_);
    return r ? r->delay : 0.0f;
}

float TweenDescr::duration() const {
    auto* r = Tween::System().Find(id_);
    return r ? r->duration : 0.0f;
}

float TweenDescr::elapsed() const {
    auto* r = Tween::System().Find(id_);
    return r ? static_cast<float>(r->elapsed) : 0.0f;
}

bool TweenDescr::paused() const {
    auto* r = Tween::System().Find(id_);
    return r && r->paused;
}

TweenProperty TweenDescr::property() const {
    auto* r = Tween::System().Find(id_);
    return r ? r->property : TweenProperty::Value;
}

// ---- Tween

TweenSystem& Tween::System() {
    return World::Current().System<TweenSystem>();
}

TweenDescr Tween::Alpha(CanvasGroup* group, float to, float duration) {
    return System().Start(TweenProperty::GroupAlpha, group, glm::vec3(to), duration);
}
TweenDescr Tween::Alpha(Graphic* graphic, float to, float duration) {
    return System().Start(TweenProperty::ColorAlpha, graphic, glm::vec3(to), duration);
}
TweenDescr Tween::RendererAlpha(Graphic* graphic, float to, float duration) {
    return System().Start(TweenProperty::RendererAlpha, graphic, glm::vec3(to), duration);
}
TweenDescr Tween::Scale(SceneObject* object, const glm::vec3& to, float duration) {
    return System().Start(TweenProperty::Scale, object, to, duration);
}
TweenDescr Tween::ScaleX(SceneObject* object, float to, float duration) {
    return System().Start(TweenProperty::ScaleX, object, glm::vec3(to), duration);
}
TweenDescr Tween::ScaleY(SceneObject* object, float to, float duration) {
    return System().Start(TweenProperty::ScaleY, object, glm::vec3(to), duration);
}
TweenDescr Tween::MoveLocal(SceneObject* object, const glm::vec3& to, float duration) {
    return System().Start(TweenProperty::MoveLocal, object, to, duration);
}
TweenDescr Tween::MoveLocalZ(SceneObject* object, float to, float duration) {
    return System().Start(TweenProperty::MoveLocalZ, object, glm::vec3(to), duration);
}
TweenDescr Tween::MoveAnchoredX(RectTransform* rect, float to, float duration) {
    return System().Start(TweenProperty::AnchoredX, rect, glm::vec3(to), duration);
}
TweenDescr Tween::Value(float from, float to, float duration, std::function<void(float)> onUpdate) {
    return System().StartValue(nullptr, from, to, duration, std::move(onUpdate));
}
TweenDescr Tween::Value(Object* owner, float from, float to, float duration,
                        std::function<void(float)> onUpdate) {
    // A null owner starts nothing and yields an empty handle, whereas the overload without an
    // owner starts a tween tied to no object.
    if (!owner) return {};
    return System().StartValue(owner, from, to, duration, std::move(onUpdate));
}

void Tween::Pause(int id) {
    if (auto* r = System().Find(id)) r->paused = true;
}

void Tween::Resume(int id) {
    if (auto* r = System().Find(id)) r->paused = false;
}

void Tween::Cancel(int id) {
    if (auto* r = System().Find(id)) System().End(*r);
}

void Tween::CancelAll(const Object* target) {
    if (!target) return;
    TweenSystem& system = System();
    // Both lists are searched, because a callback may call this during a step while newly started
    // tweens still wait in pending_.
    for (auto* list : {&system.tweens_, &system.pending_})
        for (auto& r : *list)
            if (r.hasTarget && r.target->target == target) system.End(r);
}

bool Tween::IsTweening(int id) {
    return System().Find(id) != nullptr;
}

bool Tween::IsTweening(const Object* target) {
    if (!target) return false;
    TweenSystem& system = System();
    for (auto* list : {&system.tweens_, &system.pending_})
        for (auto& r : *list)
            if (!r.ended && r.hasTarget && r.target->target == target) return true;
    return false;
}

std::optional<TweenDescr> Tween::Descr(int id) {
    if (!System().Find(id)) return std::nullopt;
    return TweenDescr(id);
}

// ---- TweenSystem

int TweenSystem::NextId() {
    // Ids wrap only after two billion tweens; a wrapped id skips any still alive.
    do {
        // Ids stay positive: after INT_MAX comes 1, and Find treats anything below 1 as no tween.
        lastId_ = lastId_ == INT_MAX ? 1 : lastId_ + 1;
    } while (Find(lastId_));
    return lastId_;
}

// Callers should use the returned reference at once, as the next Add may move the records.
TweenSystem::Record& TweenSystem::Add(Record record) {
    record.id = NextId();
    // OnTweenStep compares this with the current frame to hold a new tween back until a later one.
    record.createdFrame = World::Current().time().frameCount;
    // During a step Advance holds a reference into tweens_, which growing the vector could leave
    // dangling.
    if (stepping_) return pending_.emplace_back(std::move(record));
    if (tweens_.empty() || tweens_.back().id < record.id) return tweens_.emplace_back(std::move(record));
    // Reached only after the ids have wrapped: with a last id of 2147483647, a new record with id
    // 1 goes to the front, and the binary search in Find still works.
    auto at = std::lower_bound(tweens_.begin(), tweens_.end(), record.id,
                               [](const Record& r, int id) { return r.id < id; });
    return *tweens_.insert(at, std::move(record));
}

TweenDescr TweenSystem::Start(TweenProperty property, Object* target, const glm::vec3& to, float duration) {
    // A Value tween has no property to write, so it must come through StartValue.
    if (!target || property == TweenProperty::Value) return {};
    Record r;
    r.property = property;
    r.hasTarget = true;
    // The target is read through its anchor at each step rather than kept as a plain pointer, and
    // Gone tests the result for null.
    r.target = target->anchor();
    r.to = to;
    // A negative or non-finite duration becomes 0, and such a tween finishes on its first step
    // after the delay. The start value is not set here; Advance reads it later.
    r.duration = std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f;
    return TweenDescr(Add(std::move(r)).id);
}

TweenDescr TweenSystem::StartValue(Object* owner, float from, float to, float duration,
                                   std::function<void(float)> onUpdate) {
    Record r;
    r.property = TweenProperty::Value;
    r.hasTarget = owner != nullptr;
    if (owner) r.target = owner->anchor();
    r.from = glm::vec3(from);
    r.to = glm::vec3(to);
    r.duration = std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f;
    r.onUpdate = std::move(onUpdate);
    return TweenDescr(Add(std::move(r)).id);
}

// Ended records are still in the lists until Merge but count as not found. The pointer holds only
// until the lists next change.
TweenSystem::Record* TweenSystem::Find(int id) {
    if (id <= 0) return nullptr;
    auto at =
        std::lower_bound(tweens_.begin(), tweens_.end(), id, [](const Record& r, int v) { return r.id < v; });
    if (at != tweens_.end() && at->id == id) return at->ended ? nullptr : &*at;
    // The waiting tweens are searched one by one, so this part does not depend on their order.
    for (auto& r : pending_)
        if (r.id == id) return r.ended ? nullptr : &r;
    return nullptr;
}

std::size_t TweenSystem::liveCount() const {
    std::size_t n = 0;
    for (auto* list : {&tweens_, &pending_})
        for (auto& r : *list)
            n += r.ended ? 0 : 1;
    return n;
}

// Moves one record forward and returns whether it is still live. The target is tested before the
// pause, so a paused tween also ends when its target goes.
bool TweenSystem::Advance(Record& r, float deltaTime, float unscaledDeltaTime) {
    Object* target = r.hasTarget ? r.target->target : nullptr;
    if (r.hasTarget && Gone(r.property, target)) {
        End(r);
        return false;
    }
    if (r.paused) return true;
    // Elapsed time includes the delay, which is subtracted below. A tween set to ignore the time
    // scale counts unscaled time.
    r.elapsed += r.realtime ? unscaledDeltaTime : deltaTime;
    const double active = r.elapsed - r.delay;
    // With a delay of 0.5 and frame times that add up to 0.499999, active is -0.000001. That is
    // within the tolerance, so the tween starts now rather than a frame late.
    if (active < -kEndEpsilon) return true;
    if (!r.started) {
        // The start is read once the delay is over, not at creation, so a delayed tween continues
        // from wherever the property has got to by then.
        if (r.property != TweenProperty::Value) r.from = ReadValue(r.property, target);
        r.started = true;
    }

    bool finished = false;
    float t = 1.0f;
    if (r.pingPong) {
        if (r.duration > 0.0f) {
            // With a duration of 2 and 7 seconds active, legs is 3.5 and phase 1.5, so t is 0.5 on
            // the way back. A duration of 0 skips the division and leaves t at 1.
            const double legs = std::max(active, 0.0) / r.duration;
            const double phase = legs - 2.0 * std::floor(legs * 0.5); // 0..2: out, then back
            t = static_cast<float>(phase <= 1.0 ? phase : 2.0 - phase);
        }
    } else if (active + kEndEpsilon >= r.duration) {
        // Leaves t at exactly 1, so the last write does not depend on how far the frame overshot
        // the duration.
        finished = true;
    } else {
        t = static_cast<float>(std::max(active, 0.0) / r.duration);
    }
    const float f = r.curve ? r.curve->Evaluate(t) : Evaluate(r.ease, t);

    if (r.property == TweenProperty::Value) {
        if (r.onUpdate) {
            // A copy: the callback may cancel this tween or start others.
            auto update = r.onUpdate;
            update(std::lerp(r.from.x, r.to.x, f));
        }
    } else {
        ApplyValue(r.property, target, r.from, r.to, f);
    }
    // The update callback may have cancelled this tween; then it stops here and the completion
    // callback does not run.
    if (!finished || r.ended) return !r.ended;
    // Ended before the completion callback runs, so inside the callback the tween no longer counts
    // as running.
    End(r);
    if (r.onComplete) {
        // Moved to a local first, so the function being called does not live in a record that the
        // callback can reach.
        auto complete = std::move(r.onComplete);
        complete();
    }
    return false;
}

void TweenSystem::OnTweenStep() {
    const TimeState& time = World::Current().time();
    stepping_ = true;
    // Records do not move during the step: tweens started by callbacks wait in pending_.
    for (std::size_t i = 0; i < tweens_.size(); ++i) {
        Record& r = tweens_[i];
        // Skips tweens that an earlier callback in this step ended, and those created this frame,
        // whose first step would otherwise count time from before they existed.
        if (r.ended || r.createdFrame >= time.frameCount) continue;
        Advance(r, time.deltaTime, time.unscaledDeltaTime);
    }
    stepping_ = false;
    // Has to follow the loop, since removing or adding records earlier would shift the indices and
    // break references in use.
    Merge();
}

void TweenSystem::Merge() {
    if (anyEnded_) {
        std::erase_if(tweens_, [](const Record& r) { return r.ended; });
        std::erase_if(pending_, [](const Record& r) { return r.ended; });
        anyEnded_ = false;
    }
    if (pending_.empty()) return;
    // Ids normally rise, so records ending at 40 and a pending one with 41 need only appending.
    // After a wrap the pending ids are lower, and the two runs are merged by id instead.
    const bool ordered = tweens_.empty() || tweens_.back().id < pending_.front().id;
    const auto middle = static_cast<std::ptrdiff_t>(tweens_.size());
    for (auto& r : pending_)
        tweens_.push_back(std::move(r));
    pending_.clear();
    if (!ordered)
        std::inplace_merge(tweens_.begin(), tweens_.begin() + middle, tweens_.end(),
                           [](const Record& a, const Record& b) { return a.id < b.id; });
}

} // namespace engine
