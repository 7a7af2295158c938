#pragma once
// Particle systems: emission over time and in bursts, per-particle lifetimes, a cycle of
// `duration` seconds that may loop. A particle is a birth and a lifetime: what users of an
// effect count (births and deaths); a renderer draws them from the emitter's pose.
//
// The effects system steps every playing system once a frame with the animation step (step 6,
// before LateUpdate), by scaled frame time unless `useUnscaledTime`. Boundaries (burst times,
// the cycle's end, a particle's death) use the same 10 µs slack as timed waits, so sums of
// single-precision frame times land on the frame that reaches them.

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/scene/Registry.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// A constant, or a value drawn uniformly from [min, max] for each particle from the world's
// random generator. Scene files write a number or [min, max].
struct MinMaxFloat {
    float min = 0.0f;
    float max = 0.0f;

    MinMaxFloat() = default;
    MinMaxFloat(float constant) : min(constant), max(constant) {}
    MinMaxFloat(float lo, float hi) : min(lo), max(hi) {}
    bool constant() const { return min == max; }
    // Draws only when the range is not a constant, so constant settings leave the generator alone.
    float Evaluate(RandomGenerator& random) const;
};

template <>
struct FieldTraits<MinMaxFloat> {
    static std::string Load(MinMaxFloat& field, const nlohmann::json& value, LoadContext& context);
    static std::string Text(const MinMaxFloat& field);
};

// `count` particles at `time` seconds into each cycle, then `cycles - 1` more times every
// `repeatInterval` seconds (cycles 0: until the cycle ends). Times at or past the duration never fire.
struct ParticleBurst {
    float time = 0.0f;
    int count = 30;
    int cycles = 1;
    float repeatInterval = 0.01f;
};

struct Particle {
    float age = 0.0f; // seconds since birth
    float lifetime = 0.0f;
    // Where the emitter stood when it was born, so a moving emitter leaves its sparks behind.
    glm::vec3 origin{0.0f};
    // Its system's birth count at its birth: a look of its own that stays as others die.
    std::uint32_t serial = 0;
    float remainingLifetime() const { return lifetime - age; }
};

// How a renderer spreads a system's particles: a fountain thrown up over the emitter (splashes,
// sprays, trails), or a ball of sparks filled from its middle out (a firework's burst).
enum class ParticleShape { Fountain, Sphere };

enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

class ParticleSystem final : public Behaviour {
public:
    static constexpr float kMinDuration = 0.05f;
    // What content may ask of one system; Awake clamps settings beyond these, with one warning.
    static constexpr int kMaxParticlesLimit = 10000;
    static constexpr float kMaxRateOverTime = 10000.0f; // particles per second
    static constexpr float kMaxSeconds = 3600.0f;       // lifetimes, cycles, delays, burst times

    // Main settings.
    float duration = 5.0f; // one cycle; below kMinDuration counts as kMinDuration
    bool looping = true;
    float startDelay = 0.0f; // seconds after Play before the first cycle
    MinMaxFloat startLifetime{5.0f};
    int maxParticles = 1000; // births past this many live particles are dropped
    bool playOnAwake = true; // plays each time the system becomes active and enabled
    bool useUnscaledTime = false;
    // One-shot effects remove themselves: the object is destroyed once the system has played
    // and its last particle is gone.
    bool destroyWhenDone = false;
    ParticleShape shape = ParticleShape::Fountain;

    // Emission.
    bool emissionEnabled = true;
    float rateOverTime = 10.0f; // particles per second while emitting
    std::vector<ParticleBurst> bursts;

    // Starts emitting from the start of the cycle; a system that is already emitting goes on.
    // With children, every active system below this object does the same. Does nothing on an
    // inactive or disabled system.
    void Play() { Play(true); }
    void Play(bool withChildren);
    // Stops emitting; the live particles run out their lifetimes unless cleared.
    void Stop() { Stop(true); }
    void Stop(bool withChildren, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    // Removes the live particles at once; emission goes on.
    void Clear() { Clear(true); }
    void Clear(bool withChildren);
    // Births count particles now, whether or not the system is emitting.
    void Emit(int count);

    // Emitting, or particles still alive.
    bool isPlaying() const { return emitting_ || !particles_.empty(); }
    bool isEmitting() const { return emitting_; }
    bool isStopped() const { return !isPlaying(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // Seconds into the current cycle (startDelay not counted); 0 when not emitting.
    float time() const;
    std::span<const Particle> particles() const { return particles_; }

    // Ages the particles and emits by `seconds` of simulation time; the effects system calls it
    // each frame. Does nothing for a zero or negative step.
    void Simulate(float seconds);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override; // stops and clears: an inactive system shows nothing
    void OnDestroy() override;

private:
    // Brings the settings within the limits; each change made, as "field value -> limit".
    std::vector<std::string> ClampToLimits();
    bool CanRun() const;
    void StartEmitting();
    void Birth(float age);
    void EmitRate(double from, double length, double frameEnd);
    void EmitBursts(double cycleStart, double lo, double hi, double frameEnd);

    std::vector<Particle> particles_;
    bool emitting_ = false;
    double clock_ = 0.0;       // seconds since emission started, startDelay included
    double rateCarry_ = 0.0;   // fraction of a particle owed by the rate between steps
    long long lastCycle_ = -1; // the last cycle whose start has been emitted
    std::uint32_t births_ = 0;
};

// Steps the systems that are active and enabled, in the order they were enabled.
class EffectsSystem final : public WorldSystem {
public:
    void OnAnimationStep() override;
    std::size_t systemCount() const { return systems_.size(); }

private:
    friend class ParticleSystem;
    void Add(ParticleSystem& system);
    void Remove(ParticleSystem& system);

    std::vector<Ref<ParticleSystem>> systems_;
};

} // namespace engine
