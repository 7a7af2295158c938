#include "engine/render/Meshes.h"

#include "engine/render/WaveMesh.h"

#include <cmath>
#include <numbers>

namespace engine::render {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The corners are origin, then + u, + u + v and + v, split along the diagonal from the first to
// the third. The normal is stored as given, not worked out from u and v, so the caller has to pass
// one that suits the face.
void AddQuad(MeshData& mesh, glm::vec3 origin, glm::vec3 u, glm::vec3 v, glm::vec3 normal) {
    const auto base = static_cast<std::uint16_t>(mesh.vertices.size());
    mesh.vertices.push_back({origin, normal, {0, 0}});
    mesh.vertices.push_back({origin + u, normal, {1, 0}});
    mesh.vertices.push_back({origin + u + v, normal, {1, 1}});
    mesh.vertices.push_back({origin + v, normal, {0, 1}});
    for (int i : {0, 1, 2, 0, 2, 3})
        mesh.indices.push_back(static_cast<std::uint16_t>(base + i));
}

// A grid of rings around y: ring r at height y(r) with radius radius(r); normals from `normal`.
template <typename Ring>
void AddLathe(MeshData& mesh, int rings, int segments, Ring ring) {
    const auto base = static_cast<std::uint16_t>(mesh.vertices.size());
    for (int r = 0; r <= rings; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rings);
        const auto [y, radius, ny] = ring(t);
        // ny is the normal's vertical part and nr what is left for the horizontal; the max keeps
        // rounding that takes ny just past 1 from giving the root of a negative number.
        const float nr = std::sqrt(std::max(0.0f, 1.0f - ny * ny));
        // The last column repeats the first one's position with u = 1 instead of 0, so a texture
        // closes at the seam.
        for (int s = 0; s <= segments; ++s) {
            const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
            mesh.vertices.push_back({glm::vec3(dir.x * radius, y, dir.z * radius),
                                     glm::normalize(glm::vec3(dir.x * nr, ny, dir.z * nr)),
                                     {static_cast<float>(s) / static_cast<float>(segments), t}});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // a and b are the same column on neighbouring rings: with 24 segments a ring has 25
            // vertices, so r = 1, s = 2 gives a = 27 and b = 52.
            const int a = r * (segments + 1) + s, b = a + segments + 1;
            for (int i : {a, b, a + 1, a + 1, b, b + 1})
                mesh.indices.push_back(static_cast<std::uint16_t>(base + i));
        }
}

// A fan around a centre vertex. The rim has vertices of its own, so a cylinder's edge keeps the
// cap's normal apart from the side's.
void AddDisc(MeshData& mesh, float y, float radius, int segments, float facing) {
    const auto centre = static_cast<std::uint16_t>(mesh.vertices.size());
    const glm::vec3 normal(0, facing, 0);
    mesh.vertices.push_back({{0, y, 0}, normal, {0.5f, 0.5f}});
    for (int s = 0; s <= segments; ++s) {
        const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        mesh.vertices.push_back({{std::cos(a) * radius, y, std::sin(a) * radius},
                                 normal,
                                 {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}});
    }
    for (int s = 0; s < segments; ++s) {
        mesh.indices.push_back(centre);
        mesh.indices.push_back(static_cast<std::uint16_t>(centre + 1 + s));
        mesh.indices.push_back(static_cast<std::uint16_t>(centre + 2 + s));
    }
}

struct RingPoint {
    float y, radius, ny;
};

// t becomes a latitude from -90 to 90 degrees, so the end rings shrink to the poles and ny is the
// latitude's sine.
void AddSphere(MeshData& mesh, float radius, int rings, int segments) {
    AddLathe(mesh, rings, segments, [&](float t) {
        const float phi = kPi * (t - 0.5f);
        return RingPoint{std::sin(phi) * radius, std::cos(phi) * radius, std::sin(phi)};
    });
}

} // namespace

MeshData BuildMesh(MeshShape shape) {
    MeshData mesh;
    switch (shape) {
    case MeshShape::None:
        AddSphere(mesh, 0.1f, 8, 12);
        break;
    case MeshShape::Sphere:
        AddSphere(mesh, 0.5f, 16, 24);
        break;
    case MeshShape::Box: {
        const float h = 0.5f;
        AddQuad(mesh, {-h, -h, -h}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
        AddQuad(mesh, {h, -h, h}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1});
        AddQuad(mesh, {h, -h, -h}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0});
        AddQuad(mesh, {-h, -h, h}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0});
        AddQuad(mesh, {-h, h, -h}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
        AddQuad(mesh, {-h, -h, h}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0});
        break;
    }
    case MeshShape::Capsule:
        // Two hemispheres of radius 0.5 joined by a cylinder: 2 high in all.
        AddLathe(mesh, 16, 24, [](float t) {
            if (t < 0.5f) {
                const float phi = kPi * (t - 0.5f); // -pi/2 .. 0
                return RingPoint{-0.5f + std::sin(phi) * 0.5f, std::cos(phi) * 0.5f, std::sin(phi)};
            }
            const float phi = kPi * (t - 0.5f); // 0 .. pi/2
            return RingPoint{0.5f + std::sin(phi) * 0.5f, std::cos(phi) * 0.5f, std::sin(phi)};
        });
        break;
    case MeshShape::Cylinder:
        AddLathe(mesh, 1, 24, [](float t) { return RingPoint{-1.0f + 2.0f * t, 0.5f, 0.0f}; });
        AddDisc(mesh, 1.0f, 0.5f, 24, 1.0f);
        AddDisc(mesh, -1.0f, 0.5f, 24, -1.0f);
        break;
    case MeshShape::Plane:
        AddQuad(mesh, {-0.5f, 0, -0.5f}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
        break;
    case MeshShape::Quad:
        AddQuad(mesh, {-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
        break;
    case MeshShape::Wave:
        return BuildWaveMesh();
    }
    return mesh;
}

} // namespace engine::render
