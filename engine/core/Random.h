#pragma once
// The one seeded random generator of the world, so a session replays identically.

#include <glm/glm.hpp>

#include <cstdint>
#include <random>

namespace engine {

class RandomGenerator {
public:
    explicit RandomGenerator(std::uint32_t seed = 1) : engine_(seed) {}
    void Seed(std::uint32_t seed) { engine_.seed(seed); }
    // [0, 1]
    float Value();
    // [min, max] for floats; [min, max) for integers, min when the range is empty.
    float Range(float min, float max);
    int Range(int min, int max);
    glm::vec3 InsideUnitSphere();
    glm::vec3 OnUnitSphere();
    glm::vec2 InsideUnitCircle();

private:
    std::mt19937 engine_;
};

class Random {
public:
    static float value();
    static float Range(float min, float max);
    static int Range(int min, int max);
    static glm::vec3 insideUnitSphere();
    static glm::vec3 onUnitSphere();
    static glm::vec2 insideUnitCircle();
    static void InitState(std::uint32_t seed);
    static RandomGenerator& generator();
};

} // namespace engine
