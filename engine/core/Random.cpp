/*
 * Derives numbers and random points from one Mersenne Twister and offers the current world's
 * generator through static functions. Results depend on the seed and on how many draws came
 * before, so an added draw changes what follows it.
 */
#include "engine/core/Random.h"

#include "engine/core/World.h"

#include <cmath>

namespace engine {

// Mapped by hand rather than through <random> distributions, whose output differs between
// standard libraries: a seed must replay identically everywhere.
float RandomGenerator::Value() {
    // Dropping 8 of the 32 bits leaves 24, which a float holds exactly. The divisor is the largest
    // such number, so 1 can be reached.
    return static_cast<float>(engine_() >> 8) / static_cast<float>(0xFFFFFF);
}

float RandomGenerator::Range(float min, float max) {
    return min + (max - min) * Value();
}

int RandomGenerator::Range(int min, int max) {
    // An empty range returns without using up a draw.
    if (max <= min) return min;
    // The difference may not fit an int: from -2147483648 to 2147483647 it is 4294967295.
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(engine_() % span));
}

glm::vec3 RandomGenerator::InsideUnitSphere() {
    // Volume grows with the cube of the radius, so the cube root keeps points from crowding at the
    // centre.
    return OnUnitSphere() * std::cbrt(Value());
}

glm::vec3 RandomGenerator::OnUnitSphere() {
    // Slices of equal height have equal area on a sphere, so an even z spreads the points evenly.
    float z = Range(-1.0f, 1.0f);
    float a = Range(0.0f, 6.2831853f);
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

glm::vec2 RandomGenerator::InsideUnitCircle() {
    float a = Range(0.0f, 6.2831853f);
    // The square root does the same for area in a circle.
    float r = std::sqrt(Value());
    return {r * std::cos(a), r * std::sin(a)};
}

RandomGenerator& Random::generator() {
    return World::Current().random();
}
float Random::value() {
    return generator().Value();
}
float Random::Range(float min, float max) {
    return generator().Range(min, max);
}
int Random::Range(int min, int max) {
    return generator().Range(min, max);
}
glm::vec3 Random::insideUnitSphere() {
    return generator().InsideUnitSphere();
}
glm::vec3 Random::onUnitSphere() {
    return generator().OnUnitSphere();
}
glm::vec2 Random::insideUnitCircle() {
    return generator().InsideUnitCircle();
}
void Random::InitState(std::uint32_t seed) {
    generator().Seed(seed);
}

} // namespace engine
