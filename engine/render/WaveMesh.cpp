#include "engine/render/WaveMesh.h"

#include <array>
#include <cmath>

namespace engine::render {

MeshData BuildWaveMesh() {
    // The cross-section from the back's foot over the crest and round the lip into the hollow.
    static constexpr std::array<glm::vec2, 16> kProfile{{
        {-1.00f, 0.00f},
        {-0.78f, 0.16f},
        {-0.55f, 0.40f},
        {-0.32f, 0.67f},
        {-0.12f, 0.88f},
        {0.05f, 0.99f},
        {0.22f, 1.00f},
        {0.36f, 0.93f},
        {0.45f, 0.80f},
        {0.46f, 0.66f}, // the lip's tip, curling down
        {0.40f, 0.58f},
        {0.31f, 0.62f}, // under the lip, into the barrel
        {0.22f, 0.55f},
        {0.17f, 0.38f},
        {0.22f, 0.18f},
        {0.35f, 0.00f},
    }};
    constexpr int kSlices = 4; // along z, so the light varies over a long stretch
    MeshData mesh;
    float along = 0.0f; // distance along the profile, for the texture's v
    for (std::size_t p = 0; p < kProfile.size(); ++p) {
        if (p > 0) along += glm::length(kProfile[p] - kProfile[p - 1]);
        // The normal of the profile at this point, from its neighbours.
        const glm::vec2 before = kProfile[p > 0 ? p - 1 : p],
                        after = kProfile[p + 1 < kProfile.size() ? p + 1 : p];
        const glm::vec2 tangent = glm::normalize(after - before);
        const glm::vec3 normal(-tangent.y, tangent.x, 0.0f);
        for (int s = 0; s <= kSlices; ++s) {
            const float z = -0.5f + static_cast<float>(s) / kSlices;
            mesh.vertices.push_back({glm::vec3(kProfile[p], z), normal, {z + 0.5f, along / 3.2f}});
        }
    }
    const int row = kSlices + 1;
    for (std::size_t p = 0; p + 1 < kProfile.size(); ++p)
        for (int s = 0; s < kSlices; ++s) {
            const int a = static_cast<int>(p) * row + s, b = a + row;
            for (int i : {a, b, a + 1, a + 1, b, b + 1})
                mesh.indices.push_back(static_cast<std::uint16_t>(i));
        }
    return mesh;
}

} // namespace engine::render
