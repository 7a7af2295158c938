#include "engine/fx/ParticleSystem.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

constexpr double kSlack = 1e-5;           // the 10 µs of timed waits
constexpr long long kMaxBirths = 1000000; // per step, whatever the rate says
// With the shortest cycle of 0.05 s this covers 5000 s in one step; cycles beyond it are skipped,
// since the clock has already moved to the step's end.
constexpr int kMaxSegments = 100000;      // cycles crossed by one step
constexpr double kMinRepeatInterval = 0.01;

} // namespace

float MinMaxFloat::Evaluate(RandomGenerator& random) const {
    return constant() ? min : random.Range(min, max);
}

std::string FieldTraits<MinMaxFloat>::Load(MinMaxFloat& field, const nlohmann::json& value, LoadContext&) {
    if (value.is_number()) {
        field = MinMaxFloat(value.get<float>());
        return {};
    }
    float range[2];
    if (!ReadFloats(value, range, 2)) return "expected a number or [min, max], got " + JsonKind(value);
    field = MinMaxFloat(range[0], range[1]);
    return {};
}

std::string FieldTraits<MinMaxFloat>::Text(const MinMaxFloat& field) {
    if (field.constant()) return math::ToText(field.min);
    const float range[2] = {field.min, field.max};
    return VecText(range, 2);
}

bool ParticleSystem::CanRun() const {
    return isActiveAndEnabled() && !destroyRequested();
}

// Live particles of an earlier run are kept. The -1 makes cycle 0 count as unopened, so its bursts
// at time 0 fire.
void ParticleSystem::StartEmitting() {
    emitting_ = true;
    clock_ = 0.0;
    rateCarry_ = 0.0;
    lastCycle_ = -1;
}

void ParticleSystem::Play(bool withChildren) {
    auto play = [](ParticleSystem& s) {
        if (s.CanRun() && !s.emitting_) s.StartEmitting();
    };
    if (!withChildren) return play(*this);
    for (ParticleSystem* s : sceneObject().GetComponentsInChildren<ParticleSystem>())
        play(*s);
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
    auto stop = [behavior](ParticleSystem& s) {
        s.emitting_ = false;
        if (behavior == ParticleStopBehavior::StopEmittingAndClear) s.particles_.clear();
    };
    if (!withChildren) return stop(*this);
    for (ParticleSystem* s : sceneObject().GetComponentsInChildren<ParticleSystem>(true))
        stop(*s);
}

void ParticleSystem::Clear(bool withChildren) {
    if (!withChildren) return particles_.clear();
    for (ParticleSystem* s : sceneObject().GetComponentsInChildren<ParticleSystem>(true))
        s->particles_.clear();
}

void ParticleSystem::Emit(int count) {
    if (!CanRun()) return;
    for (int i = 0; i < count && particleCount() < maxParticles; ++i)
        Birth(0.0f);
}

// The clock includes the delay, so that is taken off first: with delay 1, duration 5 and clock
// 7.5, a looping system reports 6.5 mod 5 = 1.5.
float ParticleSystem::time() const {
    if (!emitting_) return 0.0f;
    const double c = clock_ - std::max(0.0f, startDelay);
    if (c <= 0.0) return 0.0f;
    const double cycle = std::max(kMinDuration, duration);
    return static_cast<float>(looping ? std::fmod(c, cycle) : std::min(c, cycle));
}

void ParticleSystem::Birth(float age) {
    if (particleCount() >= maxParticles) return;
    const float lifetime = startLifetime.Evaluate(World::Current().random());
    // Born and gone within the same step: never seen, never counted.
    if (age + kSlack >= lifetime) return;
    particles_.push_back({age, lifetime, transform().position(), births_++});
}

// Treats emission as an amount owed that grows by rate per second, each whole unit crossed being
// one birth. At rate 10, carry 0 and length 0.25 the amount is 2.5: births at 0.1 and 0.2 s, carry
// 0.5. The next 0.25 s reaches 3.0, with its first birth 0.05 s in.
void ParticleSystem::EmitRate(double from, double length, double frameEnd) {
    if (!(rateOverTime > 0.0f)) return;
    const double rate = rateOverTime;
    const double carry = rateCarry_;
    const double reach = carry + rate * (length + kSlack);
    if (!std::isfinite(reach)) return;
    const auto births = static_cast<long long>(std::floor(reach));
    // The carry leaves the slack out, so a birth granted slightly early makes it a little negative
    // and is paid back later. Births dropped by either limit below are subtracted too and do not
    // pile up.
    rateCarry_ = carry + rate * length - static_cast<double>(births);
    // Birth j happens where the owed amount crosses j + 1.
    for (long long j = 0; j < std::min(births, kMaxBirths) && particleCount() < maxParticles; ++j) {
        const double birth = from + (static_cast<double>(j) + 1.0 - carry) / rate;
        Birth(static_cast<float>(std::max(0.0, frameEnd - birth)));
    }
}

// lo and hi are cycle times, with lo excluded and hi included. Neighbouring segments of a cycle
// share that bound, slack included, so a burst on it fires once.
void ParticleSystem::EmitBursts(double cycleStart, double lo, double hi, double frameEnd) {
    const double cycle = std::max(kMinDuration, duration);
    for (const ParticleBurst& burst : bursts) {
        if (burst.count <= 0) continue;
        const double start = std::max(0.0f, burst.time);
        const double interval = std::max(kMinRepeatInterval, static_cast<double>(burst.repeatInterval));
        const long long cycles = burst.cycles <= 0 ? std::numeric_limits<long long>::max() : burst.cycles;
        long long m = 0;
        // Jumps close to the first repeat after lo; the loop below settles the boundary. With
        // start 0.5, interval 0.2 and lo 0.8, m begins at 1 (0.7) and moves to 2 (0.9).
        if (lo > start) m = static_cast<long long>(std::floor((lo - start) / interval));
        while (m < cycles && start + static_cast<double>(m) * interval <= lo)
            ++m;
        for (; m < cycles; ++m) {
            const double at = start + static_cast<double>(m) * interval;
            if (at > hi || at >= cycle) break;
            const auto age = static_cast<float>(std::max(0.0, frameEnd - (cycleStart + at)));
            for (int i = 0; i < burst.count && particleCount() < maxParticles; ++i)
                Birth(age);
        }
    }
}

void ParticleSystem::Simulate(float seconds) {
    if (!(seconds > 0.0f)) return;
    for (Particle& p : particles_)
        p.age += seconds;
    // Removal precedes emission, so the dead free room under maxParticles, and newborns, whose age
    // comes from Birth, are not aged twice.
    std::erase_if(particles_, [](const Particle& p) { return p.age + kSlack >= p.lifetime; });
    if (!emitting_) return;

    const double delay = std::max(0.0f, startDelay);
    const double cycle = std::max(kMinDuration, duration);
    const double frameEnd = clock_ + seconds;
    double s = clock_;
    clock_ = frameEnd;
    // One segment per cycle the step touches. Bursts of a segment are those in (lo, hi] of cycle
    // time; the first segment of a cycle also takes the ones at its very start.
    for (int guard = 0; guard < kMaxSegments; ++guard) {
        // A step that ends inside the delay emits nothing; one that crosses it starts counting at
        // the delay's end.
        if (s + kSlack < delay) {
            if (frameEnd + kSlack < delay) return;
            s = delay;
        }
        // The slack puts a start just short of a boundary into the cycle about to begin.
        const auto k = static_cast<long long>(std::floor((s - delay + kSlack) / cycle));
        if (!looping && k >= 1) {
            emitting_ = false;
            return;
        }
        const double cycleStart = delay + static_cast<double>(k) * cycle;
        const double cycleEnd = cycleStart + cycle;
        // Within the slack, frameEnd may lie just before s; max keeps the segment's length from
        // going negative.
        const double segmentEnd = std::max(s, std::min(frameEnd, cycleEnd));
        const bool opens = k > lastCycle_;
        // Recorded even with emission disabled, so switching it on mid-cycle does not fire the
        // cycle's opening bursts.
        lastCycle_ = std::max(lastCycle_, k);
        if (emissionEnabled) {
            EmitRate(s, segmentEnd - s, frameEnd);
            const double lo = opens ? -std::numeric_limits<double>::infinity() : s - cycleStart + kSlack;
            EmitBursts(cycleStart, lo, segmentEnd - cycleStart + kSlack, frameEnd);
        }
        // A looping step that ends right on the boundary goes round again with an empty segment,
        // which fires the new cycle's bursts at time 0 in this frame.
        if (frameEnd + kSlack < cycleEnd) return;
        if (!looping) {
            emitting_ = false;
            return;
        }
        s = cycleEnd;
    }
}

std::vector<std::string> ParticleSystem::ClampToLimits() {
    std::vector<std::string> changes;
    auto clamp = [&changes](auto& value, auto limit, const std::string& name) {
        // A NaN fails every comparison: it goes to the limit too.
        if (value <= limit) return;
        auto text = [](auto v) {
            if constexpr (std::is_integral_v<decltype(v)>)
                return std::to_string(v);
            else
                return math::ToText(v);
        };
        changes.push_back(name + " " + text(value) + " -> " + text(limit));
        value = limit;
    };
    clamp(maxParticles, kMaxParticlesLimit, "maxParticles");
    clamp(rateOverTime, kMaxRateOverTime, "rateOverTime");
    clamp(duration, kMaxSeconds, "duration");
    clamp(startDelay, kMaxSeconds, "startDelay");
    clamp(startLifetime.max, kMaxSeconds, "startLifetime");
    startLifetime.min = std::min(startLifetime.min, startLifetime.max);
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        const std::string name = "bursts[" + std::to_string(i) + "].";
        clamp(bursts[i].count, kMaxParticlesLimit, name + "count");
        clamp(bursts[i].time, kMaxSeconds, name + "time");
        clamp(bursts[i].repeatInterval, kMaxSeconds, name + "repeatInterval");
    }
    return changes;
}

void ParticleSystem::Awake() {
    const std::vector<std::string> changes = ClampToLimits();
    if (changes.empty()) return;
    std::string text;
    for (const std::string& change : changes)
        text += (text.empty() ? "" : ", ") + change;
    Log::Warning("Particle system on '" + ObjectPathText(&sceneObject()) + "' asks for more than it may (" +
                 text + "); clamped");
}

void ParticleSystem::OnEnable() {
    World::Current().System<EffectsSystem>().Add(*this);
    if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
    emitting_ = false;
    particles_.clear();
    if (auto* system = World::Current().FindSystem<EffectsSystem>()) system->Remove(*this);
}

void ParticleSystem::OnDestroy() {
    if (auto* system = World::Current().FindSystem<EffectsSystem>()) system->Remove(*this);
}

void EffectsSystem::Add(ParticleSystem& system) {
    for (auto& s : systems_)
        if (s == &system) return;
    systems_.emplace_back(&system);
}

void EffectsSystem::Remove(ParticleSystem& system) {
    std::erase_if(systems_, [&](const Ref<ParticleSystem>& s) { return !s || s == &system; });
}

void EffectsSystem::OnAnimationStep() {
    for (std::size_t i = 0; i < systems_.size(); ++i) {
        ParticleSystem* system = systems_[i].get();
        if (!system) continue;
        // Sampled before the step, so the object is destroyed on the change from playing to
        // stopped, and a system that has not played yet is left alone.
        const bool wasPlaying = system->isPlaying();
        system->Simulate(system->useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
        if (wasPlaying && system->isStopped() && system->destroyWhenDone)
            SceneObject::Destroy(&system->sceneObject());
    }
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::ParticleBurst, "ParticleBurst") {
    using engine::ParticleBurst;
    type.Field("time", &ParticleBurst::time);
    type.Field("count", &ParticleBurst::count);
    type.Field("cycles", &ParticleBurst::cycles);
    type.Field("repeatInterval", &ParticleBurst::repeatInterval);
}

REGISTER_TYPE_NAMED(engine::ParticleShape, "ParticleShape") {
    type.Enum({{"Fountain", 0}, {"Sphere", 1}});
}

REGISTER_TYPE_NAMED(engine::ParticleSystem, "ParticleSystem") {
    using engine::ParticleSystem;
    type.Field("duration", &ParticleSystem::duration);
    type.Field("looping", &ParticleSystem::looping);
    type.Field("startDelay", &ParticleSystem::startDelay);
    type.Field("startLifetime", &ParticleSystem::startLifetime);
    type.Field("maxParticles", &ParticleSystem::maxParticles);
    type.Field("playOnAwake", &ParticleSystem::playOnAwake);
    type.Field("useUnscaledTime", &ParticleSystem::useUnscaledTime);
    type.Field("destroyWhenDone", &ParticleSystem::destroyWhenDone);
    type.Field("emissionEnabled", &ParticleSystem::emissionEnabled);
    type.Field("rateOverTime", &ParticleSystem::rateOverTime);
    type.Field("bursts", &ParticleSystem::bursts);
    type.Field("shape", &ParticleSystem::shape);
    type.Property("enabled", [](const ParticleSystem& s) { return s.enabled(); });
    type.Property("isPlaying", [](const ParticleSystem& s) { return s.isPlaying(); });
    type.Property("isEmitting", [](const ParticleSystem& s) { return s.isEmitting(); });
    type.Property("isStopped", [](const ParticleSystem& s) { return s.isStopped(); });
    type.Property("particleCount", [](const ParticleSystem& s) { return s.particleCount(); });
    type.Property("time", [](const ParticleSystem& s) { return s.time(); });
    type.Operation("Play", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Play));
    type.Operation("Stop", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Stop));
    type.Operation("Clear", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Clear));
    type.Operation("Emit", &ParticleSystem::Emit);
}
