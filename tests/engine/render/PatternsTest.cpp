// Generated patterns a material can name: the volleyball's bands painted on a sphere's map.

#include "engine/render/Textures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace engine::render {
namespace {

struct Texel {
    int r, g, b;
};

Texel At(const TextureImage& image, float u, float v) {
    const int x = std::min(image.width - 1, static_cast<int>(u * static_cast<float>(image.width)));
    const int y = std::min(image.height - 1, static_cast<int>(v * static_cast<float>(image.height)));
    const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2]};
}

bool Blue(const Texel& t) {
    return t.b > 180 && t.r < 100;
}
bool Yellow(const Texel& t) {
    return t.r > 200 && t.g > 150 && t.b < 60;
}
bool Cream(const Texel& t) {
    return t.r > 240 && t.b > 180 && t.b < 220;
}

TEST(Patterns, TheVolleyballsBandsRunRoundItsGreatCirclesAtOneWidth) {
    ASSERT_TRUE(IsPatternName("VolleyballBands"));
    const TextureImage image = GeneratePattern("VolleyballBands");
    ASSERT_GT(image.width, 0);
    struct Case {
        float u, v;
        bool (*is)(const Texel&);
        const char* what;
    };
    const Case cases[] = {
        {0.1f, 0.5f, Blue, "the equator"},         {0.25f, 0.3f, Blue, "the band through +z"},
        {0.75f, 0.8f, Blue, "and through -z"},     {0.0f, 0.3f, Yellow, "the band through +x"},
        {0.5f, 0.7f, Yellow, "and through -x"},    {0.125f, 0.3f, Cream, "between the bands"},
        {0.62f, 0.65f, Cream, "between the bands"}};
    for (const Case& c : cases) {
        const Texel t = At(image, c.u, c.v);
        EXPECT_TRUE(c.is(t)) << c.what << " at " << c.u << ", " << c.v << ": " << t.r << " " << t.g << " "
                             << t.b;
    }
    // The band through +z as wide on the ball (its span in u times the parallel's size) at the
    // equator's edge as two thirds of the way to the pole.
    const auto widthOnTheBall = [&](float v) {
        int texels = 0;
        for (int x = 0; x < image.width / 2; ++x)
            texels += Blue(At(image, (static_cast<float>(x) + 0.5f) / static_cast<float>(image.width), v));
        const float latitude = std::numbers::pi_v<float> * (v - 0.5f);
        return static_cast<float>(texels) * std::cos(latitude);
    };
    EXPECT_NEAR(widthOnTheBall(0.4f), widthOnTheBall(0.83f), 0.25f * widthOnTheBall(0.4f));
}

} // namespace
} // namespace engine::render
